// The platform object over SDL: display modes, power state, windows and cursors.
#include "Tarnex/src/Platform/SDL2/SDL2Platform.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/SDL2/SDL2Cursor.h"
#include "Tarnex/src/Platform/SDL2/SDL2Error.h"
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"
#include "Tarnex/src/Platform/SDL2/SDL2Window.h"

#include <SDL.h>

#include <algorithm>

namespace Tarnex
{
// Answers the engine's platform requests through SDL: it reads display and power state, and wraps
// new SDL windows and cursors in shared engine objects. Failures come back as empty results, most
// of them logged with SDL's own error text. The current cursor is the one piece of state that
// changes after construction: SetCursor replaces it and HasCursor reports it. SDL's video must
// already be running when these methods are called, since nothing here starts it.
SDL2Platform::SDL2Platform(std::shared_ptr<ILogger> logger) : m_logger(std::move(logger))
{
    if (m_logger)
        m_logger->Info(u"Created " + Utf8ToWideString(SDL_GetPlatform()) + u" platform");
}

SDL2Platform::~SDL2Platform()
{
    // SDL itself is stopped by the module that started it: the engine keeps SDL-based services
    // (the looper, the audio system) after the platform is released at shutdown.
    m_cursor.reset();
}

DisplaySize SDL2Platform::GetPrimaryDisplay()
{
    SDL_DisplayMode mode{};
    // Display 0 is asked for its desktop mode, which stays the desktop's own even while a
    // full-screen window has switched the resolution.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
    {
        LogSDLError(m_logger.get(), "GetPrimaryDisplay");
        return {};
    }
    return {mode.w, mode.h};
}

void SDL2Platform::AddDisplayMode(std::vector<DisplayMode>& modes, int width, int height, int bitsPerPixel)
{
    if (bitsPerPixel != 32)
        return;
    // The entry carries no refresh rate, so 1920x1080 at 60 Hz and at 144 Hz collapse into one.
    DisplayMode entry{width, height, 32};
    if (std::find(modes.begin(), modes.end(), entry) == modes.end())
        modes.push_back(entry);
}

void SDL2Platform::GetDisplayModes(std::vector<DisplayMode>& modes)
{
    // New modes are appended: the list is not cleared, and entries the caller already put there
    // take part in the duplicate test.
    int count = SDL_GetNumDisplayModes(0);
    if (count <= 0)
    {
        LogSDLError(m_logger.get(), "GetDisplayModes");
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0)
        {
            LogSDLError(m_logger.get(), "GetDisplayModes");
            // One unreadable mode is skipped and the rest are still listed.
            continue;
        }
        int bpp = 0;
        Uint32 r, g, b, a;
        // SDL counts storage bits for formats wider than two bytes, so a format with 24 colour
        // bits in four bytes gives 32 and passes the filter. An unconvertible format is set to 0,
        // which AddDisplayMode drops.
        if (SDL_PixelFormatEnumToMasks(mode.format, &bpp, &r, &g, &b, &a) != SDL_TRUE)
            bpp = 0;
        AddDisplayMode(modes, mode.w, mode.h, bpp);
    }
}

std::optional<PowerInfo> SDL2Platform::GetPowerInfo()
{
    // SDL reports -1 when it cannot tell the charge, so a returned PowerInfo can carry -1 as its
    // percentage.
    int percent = -1;
    switch (SDL_GetPowerInfo(nullptr, &percent))
    {
    case SDL_POWERSTATE_ON_BATTERY: return PowerInfo{kPowerOnBattery, percent};
    // A machine without a battery counts as running on mains, the same as one that is charging.
    case SDL_POWERSTATE_NO_BATTERY:
    case SDL_POWERSTATE_CHARGING: return PowerInfo{kPowerOnMains, percent};
    case SDL_POWERSTATE_CHARGED: return PowerInfo{kPowerCharged, percent};
    // An unknown power state gives no value at all, unlike a known state with an unknown charge.
    default: return std::nullopt;
    }
}

std::shared_ptr<IWindow> SDL2Platform::NewWindow(const std::u32string& title, WindowSize size, uint32_t flags)
{
    if (RunsHeadlessWithoutAsking())
    {
        // Without a display SDL runs on a driver that shows nothing: the game would run unseen.
        LogOperation(m_logger.get(), kLogError, "NewWindow",
                     u"No display found (neither X11 nor Wayland answered); set "
                     u"SDL_VIDEODRIVER=dummy to run the game without a window");
        return {};
    }
    std::string utf8 = U32ToUtf8(title);
    // This flag matters just for creation. The SDL2Window constructor then applies the whole mask
    // and moves a full-screen window to the borderless desktop kind.
    Uint32 sdlFlags = (flags & kWindowFullscreen) ? SDL_WINDOW_FULLSCREEN : 0;
    SDL_Window* handle = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                          size.height, sdlFlags);
    if (!handle)
    {
        LogSDLError(m_logger.get(), "NewWindow");
        return {};
    }
    auto logger = std::make_shared<ProxyLogger>(u"[SDLWindow] ", m_logger);
    return std::make_shared<SDL2Window>(handle, flags, std::move(logger));
}

void SDL2Platform::SetCursor(const std::shared_ptr<ICursor>& cursor)
{
    if (cursor == m_cursor)
        return;
    if (!cursor)
    {
        SDL_SetCursor(nullptr);
        m_cursor.reset();
        return;
    }
    // SDL needs the native handle, which this cursor type provides; an object of another type is
    // ignored and the current cursor stays.
    auto* sdlCursor = dynamic_cast<SDL2Cursor*>(cursor.get());
    if (!sdlCursor)
        return;
    // SDL switches to the new cursor before the assignment drops this object's reference to the
    // old one, which may be the last.
    SDL_SetCursor(sdlCursor->GetHandle());
    m_cursor = cursor;
}

bool SDL2Platform::HasCursor() { return m_cursor != nullptr; }

std::shared_ptr<ICursor> SDL2Platform::CreateCursor(const CursorPixels& image, int hotX, int hotY)
{
    if (!image.pixels || image.width <= 0 || image.height <= 0)
        return {};
    // The surface borrows the caller's pixels without copying them, and the pitch of 4 * width
    // requires rows without padding: a 32-pixel row takes 128 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(image.pixels, image.width, image.height, 32, 4 * image.width,
                                                    image.redMask, image.greenMask, image.blueMask, image.alphaMask);
    if (!surface)
    {
        LogSDLError(m_logger.get(), "CreateCursor");
        return {};
    }
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // SDL has made its own cursor from the surface by now, so the surface can go whether or not
    // that succeeded.
    SDL_FreeSurface(surface);
    if (!cursor)
    {
        LogSDLError(m_logger.get(), "CreateCursor");
        return {};
    }
    return std::make_shared<SDL2Cursor>(cursor);
}

std::shared_ptr<ICursor> SDL2Platform::CreateSystemCursor(int kind)
{
    // The position in this table is the kind callers pass, from 0 for the arrow to 5 for the
    // vertical resize shape; reordering it changes what existing kinds mean.
    static constexpr SDL_SystemCursor kShapes[] = {SDL_SYSTEM_CURSOR_ARROW,     SDL_SYSTEM_CURSOR_IBEAM,
                                                   SDL_SYSTEM_CURSOR_CROSSHAIR, SDL_SYSTEM_CURSOR_HAND,
                                                   SDL_SYSTEM_CURSOR_SIZEWE,    SDL_SYSTEM_CURSOR_SIZENS};
    if (kind < 0 || kind >= int(std::size(kShapes)))
        return {};
    SDL_Cursor* cursor = SDL_CreateSystemCursor(kShapes[kind]);
    if (!cursor)
        return {};
    return std::make_shared<SDL2Cursor>(cursor);
}
} // namespace Tarnex
