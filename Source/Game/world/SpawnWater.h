// The instance of a spring block ("spawn_water"): a drip effect under the block that adds water
// to the cell below a unit at a time until its amount is spent, waiting while the cell below is
// full or blocked; a broken spring becomes a water source of what it had left.
#pragma once

#include "Source/Game/world/BlockInstance.h"

class SpawnWater : public BlockInstance
{
public:
    static constexpr const char* kDripEffect = "rain_drop";
    static constexpr int32_t kDripLayer = 9;
    // A spring without a "spawn_water" value holds this many units; one without "time" drips
    // every this many seconds.
    static constexpr int32_t kDefaultAmount = 100;
    static constexpr float kDefaultDripTime = 30.0f;

    SpawnWater(const CellPos& cell, int32_t blockType);
    // A playing drip stops with a fade.
    ~SpawnWater() override;

    // Counts the wait down while no drip plays.
    void Update(float dt) override;
    // Starts the drip once the wait is over; stops it (and waits 3 to 7 s) while the cell below
    // holds more than four fifths or is blocked; else adds a unit every drip time while water is
    // left.
    void Tick(float elapsed) override;
    // The rest of the water becomes a source in the cell; the block may go.
    bool OnCrash(const CellPos& cell) override;
    // Claims its own cell, so that the block's destruction asks it first.
    bool OccupiesCell(const CellPos& cell, int32_t typeIndex) const override
    {
        (void)typeIndex;
        return cell == m_cell;
    }

    int32_t GetEffectIndex() const { return m_effect; }
    float GetWaitTimer() const { return m_waitTimer; }
    void SetWaitTimer(float seconds) { m_waitTimer = seconds; }
    float GetDripTimer() const { return m_dripTimer; }
    int32_t GetAmount() const { return m_amount; }
    void SetAmount(int32_t amount) { m_amount = amount; }

private:
    int32_t m_effect = -1;
    float m_waitTimer = 0.0f;
    float m_dripTimer = -1.0f;
    int32_t m_amount = kDefaultAmount;
};
