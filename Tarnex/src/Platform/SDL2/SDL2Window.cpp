// The engine's window over an SDL window that it owns.
#include "Tarnex/src/Platform/SDL2/SDL2Window.h"
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"

#include "Tarnex/portable/Portable.h"

#include <SDL.h>

namespace Tarnex
{
namespace
{
// Wraps one SDL window for its whole life and translates between the engine's flag bits and SDL's
// calls. The constructor stores the object under this key in the SDL window's data, where
// FromHandle finds it again, and the destructor clears the entry before destroying the window.
// SetFlags and GetFlags walk the table below and leave each bit to SetFlag and GetFlag. Flags and
// size are read from SDL on request, while the title is kept as a copy.
constexpr const char* kWindowDataName = "ptr";
// SetFlags applies the bits in this order, so full screen comes last, after the window is shown.
// Minimized is absent: GetFlag can report it, but GetFlags leaves it out.
constexpr uint32_t kSettableFlags[] = {kWindowVisible, kWindowResizable, kWindowCursorShown, kWindowInputFocus,
                                       kWindowFullscreen};
} // namespace

SDL2Window::SDL2Window(SDL_Window* handle, uint32_t flags, std::shared_ptr<ILogger> logger)
    : m_logger(std::move(logger)), m_handle(handle)
{
    // The window was created with its title already set, so the copy is taken from SDL.
    m_title = Utf8ToU32(SDL_GetWindowTitle(m_handle));
    SetFlags(flags);
    SDL_StartTextInput();
    SDL_SetWindowData(m_handle, kWindowDataName, this);
}

SDL2Window::~SDL2Window()
{
    SDL_StopTextInput();
    // From here FromHandle gives null for this window rather than an object being destroyed.
    SDL_SetWindowData(m_handle, kWindowDataName, nullptr);
    SDL_DestroyWindow(m_handle);
}

SDL2Window* SDL2Window::FromHandle(SDL_Window* handle)
{
    return handle ? static_cast<SDL2Window*>(SDL_GetWindowData(handle, kWindowDataName)) : nullptr;
}

void* SDL2Window::GetHandle() { return m_handle; }

uint16_t SDL2Window::GetWidth()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_handle, &w, &h);
    return uint16_t(w);
}

uint16_t SDL2Window::GetHeight()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_handle, &w, &h);
    return uint16_t(h);
}

void SDL2Window::SetSize(uint16_t width, uint16_t height) { SDL_SetWindowSize(m_handle, width, height); }

void SDL2Window::SetTitle(const std::u32string& title)
{
    m_title = title;
    SDL_SetWindowTitle(m_handle, U32ToUtf8(m_title).c_str());
}

void SDL2Window::SetFlags(uint32_t mask)
{
    // Clear bits are applied too: a mask without kWindowVisible hides the window.
    for (uint32_t flag : kSettableFlags)
        SetFlag(flag, (mask & flag) != 0);
}

uint32_t SDL2Window::GetFlags()
{
    uint32_t mask = 0;
    for (uint32_t flag : kSettableFlags)
        if (GetFlag(flag))
            mask |= flag;
    return mask;
}

void SDL2Window::SetFlag(uint32_t flag, bool on)
{
    switch (flag)
    {
    case kWindowVisible:
        if (on)
            SDL_ShowWindow(m_handle);
        else
            SDL_HideWindow(m_handle);
        break;
    case kWindowResizable: SDL_SetWindowResizable(m_handle, on ? SDL_TRUE : SDL_FALSE); break;
    // SDL keeps cursor visibility for the whole program, so this affects other windows as well.
    case kWindowCursorShown: SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); break;
    case kWindowInputFocus:
        // Focus can be requested but not given up; switching the flag off does nothing.
        if (on)
            SDL_SetWindowInputFocus(m_handle);
        break;
    case kWindowFullscreen:
        // Full screen is the borderless desktop kind; either way the window is restored and
        // centred.
        SDL_RestoreWindow(m_handle);
        SDL_SetWindowFullscreen(m_handle, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_SetWindowBordered(m_handle, SDL_TRUE);
        SDL_SetWindowPosition(m_handle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        break;
    default: break;
    }
}

bool SDL2Window::GetFlag(uint32_t flag)
{
    Uint32 sdl = SDL_GetWindowFlags(m_handle);
    switch (flag)
    {
    case kWindowVisible: return (sdl & SDL_WINDOW_SHOWN) != 0;
    case kWindowResizable: return (sdl & SDL_WINDOW_RESIZABLE) != 0;
    case kWindowCursorShown: return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
    case kWindowInputFocus: return (sdl & SDL_WINDOW_INPUT_FOCUS) != 0;
    // The desktop kind includes this bit, so both kinds of full screen test true.
    case kWindowFullscreen: return (sdl & SDL_WINDOW_FULLSCREEN) != 0;
    case kWindowMinimized: return (sdl & SDL_WINDOW_MINIMIZED) != 0;
    default: return false;
    }
}

int SDL2Window::GetRefreshRate()
{
    // The display's current mode: a window that is not full screen runs at the desktop's rate.
    const int display = SDL_GetWindowDisplayIndex(m_handle);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0;
    // Zero stands for an unknown rate, as it does when the display cannot be found or read.
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

bool SDL2Window::ReachesDisplay() { return !IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()); }
} // namespace Tarnex
