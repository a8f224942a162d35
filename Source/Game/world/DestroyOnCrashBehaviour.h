// Removes its object when the block it watches changes or goes.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>

class DestroyOnCrashBehaviour : public GameBehaviour
{
public:
    // Reads "offset" (each component rounded to the nearest whole cell) and remembers the front
    // block of the owner's cell plus the offset.
    void Awake() override;
    // Destroys the owner when the front block of its current cell plus the offset differs from
    // the remembered one, or when nothing was there to remember.
    void Update(float dt) override;

    const vec2i& GetOffset() const { return m_offset; }
    int32_t GetWatchedBlock() const { return m_block; }

private:
    // -1 for an empty cell, a cell outside the world or an owner without a world.
    int32_t WatchedIndex() const;

    vec2i m_offset{0, 0};
    int32_t m_block = -1;
};
