// The engine's window over an SDL window that it owns.
#pragma once

#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Platform/IWindow.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace Tarnex
{
class SDL2Window final : public AbstractWindow
{
public:
    // Takes ownership of the handle, applies the flag mask and starts text input for the
    // window's whole life.
    SDL2Window(SDL_Window* handle, uint32_t flags, std::shared_ptr<ILogger> logger);
    ~SDL2Window() override;
    SDL2Window(const SDL2Window&) = delete;
    SDL2Window& operator=(const SDL2Window&) = delete;

    // The SDL window itself: the render system draws into it through SDL.
    void* GetHandle() override;
    uint16_t GetWidth() override;
    uint16_t GetHeight() override;
    using AbstractWindow::SetSize;
    void SetSize(uint16_t width, uint16_t height) override;
    void SetTitle(const std::u32string& title) override;
    const std::u32string& GetTitle() override { return m_title; }
    void SetFlags(uint32_t mask) override;
    uint32_t GetFlags() override;
    void SetFlag(uint32_t flag, bool on) override;
    bool GetFlag(uint32_t flag) override;
    int GetRefreshRate() override;
    bool ReachesDisplay() override;

    // The window object attached to an SDL window, or null.
    static SDL2Window* FromHandle(SDL_Window* handle);

private:
    std::shared_ptr<ILogger> m_logger;
    std::u32string m_title;
    SDL_Window* m_handle = nullptr;
};
} // namespace Tarnex
