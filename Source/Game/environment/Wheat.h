// The block instance of a crop (a block type with "plant"): it grows one stage each morning up to
// stage 3, is set at once to its final stage 4 when precipitation falls on it under the open sky
// on a cold level, and dies when its ground goes or something foreign stands on it. The stage
// lives in bits 5 to 7 of the cell's extra-flags byte, so that it survives saving and loading.
#pragma once

#include "Source/Game/world/BlockInstance.h"

#include <cstdint>

class SpineAnimationEntity;
class World;

class Wheat : public BlockInstance
{
public:
    // The stage bits of the cell's extra-flags byte and their shift.
    static constexpr uint8_t kStageMask = 0xE0;
    static constexpr int32_t kStageShift = 5;
    // The stage growth reaches, and the final stage of a cold shower.
    static constexpr int32_t kGrownStage = 3;
    static constexpr int32_t kFrozenStage = 4;

    // A fresh cell (no stage stored) stores stage 1 and plays the planting; a stored stage
    // resumes as it is.
    Wheat(World* world, const CellPos& cell, int32_t blockIndex);
    ~Wheat() override;

    // Plays the stage's animation ("param2" .. "param6" for stages 0 .. 4).
    void SetStage(int32_t stage);
    // Advances the skeleton in close zoom while the cell is in view; the planting ends in stage 1.
    void Update(float dt) override;
    // Death, morning growth and a cold shower (see the header comment).
    void Tick(float elapsed) override;
    void Draw(float x, float y, int32_t pass) override;
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }

    int32_t GetStage() const { return m_stage; }
    float GetBarHeight() const { return m_barHeight; }
    float GetDrawX() const { return m_drawX; }
    float GetDrawY() const { return m_drawY; }
    SpineAnimationEntity* GetSkeleton() const { return m_entity.Get(); }

private:
    uint8_t StoredByte() const;
    void Store(uint8_t value);
    // Whether rain or snow falls on the crop now on a cold level, from row 0 down unblocked.
    bool IsUnderColdShower() const;

    World* m_world = nullptr;
    int32_t m_stage = 1;
    float m_barHeight = 0.0f;
    float m_drawX = 0.0f;
    float m_drawY = 0.0f;
    uint8_t m_sawNight = 0;
    Ref<SpineAnimationEntity> m_entity;
};
