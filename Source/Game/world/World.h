// The block world of a running game.
// Stand-in: holds the grid size in cells and the cell size that the object framework reads; the
// grid of cells, block types, entities, lighting, saving and every query come with the world.
#pragma once

#include "Source/Game/render/Scale.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class World : public ReferenceCount
{
public:
    static constexpr int32_t kMaxSize = 500;
    // The cell size a world has until Reset reads the configured one.
    static constexpr int32_t kInitialCellSize = 40;

    // An empty world: no grid, width and height 0.
    World() = default;

    // Takes the cell size from the configuration's "blocksize" (kept when it is not positive).
    void Reset();
    // The grid size in cells, each clamped to 0..kMaxSize.
    void Resize(int32_t width, int32_t height);

    // The view: the screen size in pixels and the camera offset (world to screen). Stand-in: set
    // directly; the engine's screen size at reset and the camera's moves come with the world.
    void SetScreenSize(int32_t width, int32_t height)
    {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    int32_t GetScreenWidth() const { return m_screenWidth; }
    int32_t GetScreenHeight() const { return m_screenHeight; }
    const vec2f& GetCameraOffset() const { return m_cameraOffset; }
    void SetCameraOffset(const vec2f& offset) { m_cameraOffset = offset; }
    // The world point under a screen point: screen / zoom - camera offset, per axis.
    vec2f ScreenToWorld(float x, float y) const
    {
        const float zoom = Scale::GetZoom();
        return vec2f(x / zoom - m_cameraOffset.x, y / zoom - m_cameraOffset.y);
    }

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetCellSize() const { return m_cellSize; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_cellSize = kInitialCellSize;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    vec2f m_cameraOffset;
};

// The world in use: set when a level is generated or loaded, cleared when the running game ends.
// Every new game object remembers it.
inline World* CurrentWorld = nullptr;
