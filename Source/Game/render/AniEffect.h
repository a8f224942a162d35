// A particle effect of the effect registry that tweens can move: moving it moves the point where
// its particles are born. Made playing, looping and drawn by its owner; it stops when released.
#pragma once

#include "Source/Game/render/AnimationContainer.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class AniEffect : public ReferenceCount, public AnimationContainer
{
public:
    // Starts the named effect at the origin in the layer; an effect the catalogue does not know
    // (or no registry) leaves the index at -1, and the tweens still run.
    AniEffect(const char* name, int32_t layer);
    ~AniEffect() override;
    AniEffect(const AniEffect&) = delete;
    AniEffect& operator=(const AniEffect&) = delete;

    void SetPosition(const vec2f& position) override;
    // Draws the effect now (the owner's turn).
    void Draw() const;
    int32_t GetIndex() const { return m_index; }

private:
    int32_t m_index = -1;
};
