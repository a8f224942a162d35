// The engine's window: size, title, on/off properties addressed by flag bits, native handle.
#pragma once

#include <cstdint>
#include <string>

namespace Tarnex
{
enum WindowFlag : uint32_t
{
    kWindowVisible = 1,
    kWindowResizable = 2,
    kWindowCursorShown = 4,
    kWindowInputFocus = 8,
    kWindowFullscreen = 16,
    // Can be read, never set.
    kWindowMinimized = 32,
};

struct WindowSize
{
    uint16_t width = 0, height = 0;
    constexpr bool operator==(const WindowSize&) const = default;
};

class IWindow
{
public:
    virtual ~IWindow() = default;
    // The platform library's window (an SDL_Window on this platform), for the render system.
    virtual void* GetHandle() = 0;
    // A graphics context; windows of this platform have none.
    virtual void* GetContext() = 0;
    virtual uint16_t GetWidth() = 0;
    virtual uint16_t GetHeight() = 0;
    virtual void SetSize(uint16_t width, uint16_t height) = 0;
    virtual void SetSize(WindowSize size) = 0;
    virtual void SetTitle(const std::u32string& title) = 0;
    virtual const std::u32string& GetTitle() = 0;
    // Applies bits 1, 2, 4, 8 and 16 of the mask, each on or off.
    virtual void SetFlags(uint32_t mask) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual void SetFlag(uint32_t flag, bool on) = 0;
    virtual bool GetFlag(uint32_t flag) = 0;
    // The refresh rate of the display the window shows on, in hertz; 0 when unknown.
    virtual int GetRefreshRate() = 0;
    // Whether what the window shows reaches a display; false for a window of a video driver
    // that draws off screen, where nothing waits for a refresh.
    virtual bool ReachesDisplay() = 0;
};

class AbstractWindow : public IWindow
{
public:
    using IWindow::SetSize;
    void* GetContext() override { return nullptr; }
    int GetRefreshRate() override { return 0; }
    bool ReachesDisplay() override { return true; }
    void SetSize(WindowSize size) override { SetSize(size.width, size.height); }
};
} // namespace Tarnex
