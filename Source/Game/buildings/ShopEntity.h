// The world's shop building: its skeletal picture follows the time of day and the water at its
// cell; as the water rises the cat leaves, and then the orc.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <cstdint>

class ShopEntity : public ItemEntity
{
public:
    // Seconds between two looks at the day and the water.
    static constexpr float kCheckPeriod = 3.0f;
    // Water in fifths of a cell at which the cat, then the orc, leave.
    static constexpr int32_t kCatLeaves = 4;
    static constexpr int32_t kOrcLeaves = 5;

    ShopEntity() = default;

    // After the placed entity's frame, only while the entity has no behaviours: a finished
    // animation plays again, looping; every three seconds the layout's "spine" element takes the
    // animation of the day and the water (when it changed) and is set looping and played.
    void Update(float dt) override;

    // The code of the day phase (0, 1 and 5 count as day) and the water in fifths.
    static int32_t PictureCode(int32_t dayPhase, int32_t waterLevel);
    // The animation of a code; null outside 0..5.
    static const char* AnimationOf(int32_t code);

    int32_t GetPictureCode() const { return m_pictureCode; }
    float GetTimer() const { return m_timer; }

private:
    int32_t m_pictureCode = -1;
    float m_timer = kCheckPeriod;
};
