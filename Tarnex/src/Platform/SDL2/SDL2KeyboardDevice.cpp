// Keyboard: mapped keys with the modifier state, and typed text one UTF-16 unit at a time.
#include "Tarnex/src/Platform/SDL2/SDL2KeyboardDevice.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Platform/SDL2/SDL2KeyMaps.h"

#include <SDL.h>

namespace Tarnex
{
bool SDL2KeyboardDevice::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        auto found = KeyCodeMap.find(event.key.keysym.sym);
        if (found == KeyCodeMap.end())
            return false;
        // The modifiers as they are now, not as the event recorded them.
        SDL_Keymod mods = SDL_GetModState();
        uint32_t flags = event.type == SDL_KEYDOWN ? uint32_t(kKeyDown) : 0u;
        if (mods & KMOD_SHIFT)
            flags |= kKeyShift;
        if (mods & KMOD_CTRL)
            flags |= kKeyCtrl;
        if (mods & KMOD_ALT)
            flags |= kKeyAlt;
        m_queue->PostKey(uint32_t(found->second), 0, flags);
        return true;
    }
    case SDL_TEXTINPUT:
    {
        // The text field is zero-terminated inside its fixed buffer.
        const char* text = event.text.text;
        size_t length = 0;
        while (length < sizeof(event.text.text) && text[length] != 0)
            ++length;
        std::u16string units = Utf8ToWideString(std::string_view(text, length));
        for (char16_t unit : units)
            m_queue->PostKey(0, unit, kKeyDown);
        return true;
    }
    default: return false;
    }
}
} // namespace Tarnex
