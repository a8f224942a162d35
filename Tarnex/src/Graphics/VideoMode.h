// The picture's sizes: the logic size the application draws in, the window's size and flags,
// the viewport that letterboxes the one into the other in full screen, the display's modes, and
// the transform that the render system and the event queue get from them.
#pragma once

#include "Tarnex/portable/Viewport.h"
#include "Tarnex/src/Platform/IPlatform.h"
#include "Tarnex/src/Render/RenderTypes.h"

#include <cstdint>
#include <vector>

namespace Tarnex
{
struct GraphicsContext;

class VideoMode
{
public:
    // Bits of the video flags: the render system's resolution flags, passed to it as they are.
    static constexpr uint16_t kFullscreen = RenderResolution::kFullscreen;
    static constexpr uint16_t kVsync = RenderResolution::kVSync;

    explicit VideoMode(GraphicsContext& context) : m_context(context) {}

    // Start-up: the primary display's modes, by colour depth and then by area.
    void ReadDisplayModes();
    // Fits the logic size to the window and gives the render system and the event queue the
    // resulting transform.
    void UpdateRenderMatrix();
    void ApplyVideoMode(uint16_t windowWidth, uint16_t windowHeight, uint16_t logicWidth, uint16_t logicHeight,
                        uint16_t flags);
    // Per update step: follows a window resized by the user; true when the size changed.
    bool FollowWindowSize();

    // Engine operations, as the engine interface names them.
    void SetGraphicsScale(float scale);
    void SetVideoMode(int logicWidth, int logicHeight, int windowWidth, int windowHeight, bool windowed);
    void SetVideoModeFlags(int width, int height, bool windowed);
    void GetVideoMode(int* width, int* height, int* windowed) const;
    void GetWindowSize(int* width, int* height, int* windowed) const;
    void GetDesktopSize(int* width, int* height) const;
    int GetDisplayModeCount() const { return int(m_displayModes.size()); }
    bool GetDisplayMode(int index, int* width, int* height, int* bitsPerPixel) const;

    uint16_t LogicWidth() const { return m_logicWidth; }
    uint16_t LogicHeight() const { return m_logicHeight; }
    uint16_t WindowWidth() const { return m_windowWidth; }
    uint16_t WindowHeight() const { return m_windowHeight; }
    uint16_t VideoFlags() const { return m_videoFlags; }
    const Viewport& GetViewport() const { return m_viewport; }
    bool IsViewportActive() const { return m_viewportActive; }

    // On this platform neither the window nor the resolution is forced.
    static constexpr bool IsFullscreenOnly() { return false; }
    static constexpr bool UsesDesktopResolution() { return false; }

private:
    GraphicsContext& m_context;
    uint16_t m_logicWidth = 800;
    uint16_t m_logicHeight = 600;
    uint16_t m_windowWidth = 800;
    uint16_t m_windowHeight = 600;
    uint16_t m_videoFlags = kVsync;
    Viewport m_viewport{0, 0, 800, 600, 1.0f};
    bool m_viewportActive = false;
    std::vector<DisplayMode> m_displayModes;
};
} // namespace Tarnex
