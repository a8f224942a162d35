// The view of a world (WorldViewState.h) with its plain accessors: the screen size, the pending
// and total scroll, the pointer, the zoomed camera and whether a game runs in the world. World
// derives from it; the view's operations that clamp or refresh stay World's own.
#pragma once

#include "Source/Game/world/WorldViewState.h"
#include "core/Vec2.h"

#include <cstdint>

class WorldViewValues
{
public:
    // The screen size in pixels, set by the game's window handling (the engine reports no logical
    // size yet).
    void SetScreenSize(int32_t width, int32_t height)
    {
        m_view.screenWidth = width;
        m_view.screenHeight = height;
    }
    // A camera offset no real camera takes: the previous offset until the first view refresh.
    static constexpr float kUnsetOffset = WorldViewState::kUnsetOffset;
    const vec2f& GetPendingScroll() const { return m_view.pendingScroll; }
    void ClearPendingScroll() { m_view.pendingScroll = vec2f(0.0f, 0.0f); }
    const vec2f& GetScrollTotal() const { return m_view.scrollTotal; }
    void SetPointerPosition(int32_t x, int32_t y) { m_view.pointerPosition = vec2i(x, y); }
    const vec2i& GetPointerPosition() const { return m_view.pointerPosition; }
    const vec2f& GetPreviousCameraOffset() const { return m_view.previousCameraOffset; }
    const vec2f& GetCameraOffsetZoomed() const { return m_view.cameraOffsetZoomed; }
    float GetCellSizeZoomed() const { return m_view.cellSizeZoomed; }
    // Set for the world of a running game (the camera is clamped to its edges), clear in the
    // world editor and in a world that no game runs.
    bool IsGameWorld() const { return m_view.gameWorldFlag != 0; }
    void SetGameWorld(bool on) { m_view.gameWorldFlag = on ? 1 : 0; }

protected:
    WorldViewValues() = default;
    ~WorldViewValues() = default;

    WorldViewState m_view;
};
