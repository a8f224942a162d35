// What the base of the game (the component framework and the drawing) reads of a world. The
// World class lives in world/, above the base: the base names it only by declaration, reaches
// its values through this interface, and keeps the world in use as an opaque pointer.
#pragma once

#include "core/Vec2.h"

#include <cstdint>

class World;

class IGameWorld
{
public:
    // Cells across and down, and the pixels per cell side.
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual int32_t GetCellSize() const = 0;
    // The view: the screen size in pixels and the camera offset (world to screen).
    virtual int32_t GetScreenWidth() const = 0;
    virtual int32_t GetScreenHeight() const = 0;
    virtual const vec2f& GetCameraOffset() const = 0;
    // The world point under a screen point.
    virtual vec2f ScreenToWorld(float x, float y) const = 0;

    // The world's interface; null for null. The world folder installs the conversion before the
    // program's entry runs (a World is an IGameWorld, which only code that knows the class can say).
    static const IGameWorld* Of(const World* world) { return world && s_of ? s_of(world) : nullptr; }
    using OfFn = const IGameWorld* (*)(const World* world);
    static void SetConversion(OfFn fn) { s_of = fn; }

protected:
    ~IGameWorld() = default;

private:
    static inline OfFn s_of = nullptr;
};

// The world in use: set when a level is generated or loaded, cleared when the running game ends.
// Every new game object remembers it.
inline World* CurrentWorld = nullptr;
