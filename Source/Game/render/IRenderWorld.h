// What drawing needs of the world it shows: its view, its light, the conversions from the screen
// and its dropped resources' draw pass. The world implements it, so the drawing code never needs
// the world's own headers; tests give a small world of their own.
#pragma once

#include "core/BaseString.h"
#include "core/Color3i.h"
#include "core/Vec2.h"

#include <cstdint>

class IRenderWorld
{
public:
    // The view of the last refresh: screen point = (world point + camera offset) x zoom.
    struct View
    {
        vec2f cameraOffset;
        // Pixels.
        vec2i screenSize;
        // World units: screen size / zoom.
        vec2f viewSize;
        // World units.
        int32_t cellSize = 0;
    };

    virtual ~IRenderWorld() = default;

    virtual View GetRenderView() const = 0;
    // The light at a world point for things that are not cells, opaque.
    virtual Color3i GetRenderLight(const vec2f& worldPoint) = 0;
    // The light of a cell as the cell passes see it (with the cell's own flags); by default the
    // light at the cell's centre.
    virtual Color3i GetRenderCellLight(const vec2i& cell)
    {
        const float size = static_cast<float>(GetRenderView().cellSize);
        return GetRenderLight(
            vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size));
    }
    // The world point, and the cell, under a screen point.
    virtual vec2f RenderScreenToWorld(const vec2f& screen) const = 0;
    virtual vec2i RenderScreenToCell(const vec2f& screen) const = 0;
    // The built-in pass of the dropped resources of a layer (76, 79 and 83).
    virtual void DrawDroppedEntities(int32_t layer) { (void)layer; }

    // What the sky's scenery asks: the grid's width and height in cells and the horizon row; the
    // name of the world's planet type; and the background name of a planet type (its own
    // background entry, else its name; empty for a planet type nobody knows).
    virtual vec2i GetRenderGridSize() const { return vec2i(0, 0); }
    virtual int32_t GetRenderHorizonRow() const { return 0; }
    virtual String GetRenderPlanetName() const { return String(); }
    virtual String GetPlanetBackgroundName(const String& planetName) const
    {
        (void)planetName;
        return String();
    }

    // The world the game shows now, or null. The world's folder names the source at start, since
    // the drawing code cannot see the game's current world itself.
    static IRenderWorld* Current() { return s_currentSource ? s_currentSource() : nullptr; }
    static void SetCurrentSource(IRenderWorld* (*source)()) { s_currentSource = source; }
    static IRenderWorld* (*GetCurrentSource())() { return s_currentSource; }

private:
    static inline IRenderWorld* (*s_currentSource)() = nullptr;
};
