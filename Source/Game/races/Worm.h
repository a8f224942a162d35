// The giant worm: the answer to dense deep digging. It bursts out of the rock near the digger in a
// sequence of timed phases (cracks, burst, sink, reappear), then crosses the underground
// horizontally for a drawn number of cells, breaking the hidden or flooded cells in its way and
// striking the dwarves it overruns, and vanishes. Driven by its own phase timer, not by paths.
// Its spawner (WormSpawner.h) is a spawn hook of the creature registry that the world calls after
// every dig.
// Stand-in: the health bar is the creature's own.
#pragma once

#include "Source/Game/creatures/Monster.h"
#include "core/Vec2.h"

#include <cstdint>

class Worm : public Monster
{
public:
    static constexpr int32_t kTypeWorm = 0x8C0D;
    static constexpr const char* kAi = "worm";
    static constexpr const char* kKind = "worm";
    static constexpr const char* kAchievement = "ACH_GIANT_WORM_KILER";
    // The movement state of the crossing.
    static constexpr int32_t kStateTravel = 4;
    // The animations of the emergence and of the crossing.
    static constexpr int32_t kAnimAction = 8;
    static constexpr int32_t kAnimMoveWorm = 1;
    // The cell flags a worm reads and clears.
    static constexpr uint16_t kCellHidden = 0x2;
    // Seconds between two strikes while it travels.
    static constexpr float kStrikeInterval = 0.7f;
    // Cells past the distance after which a worm dies.
    static constexpr int32_t kFadeCells = 4;
    // Columns ahead of it where the sea stops its count.
    static constexpr int32_t kSeaLookAhead = 4;
    static constexpr int32_t kRecordMarker = 0x7FFFFFFF;

    explicit Worm(const String& kindName = String(), World* world = nullptr);
    ~Worm() override;

    // The monster's keys, then "params/distance" (two floats, (10, 20)) and "params/dirtChance"
    // (0); the distance of this worm is drawn between the two.
    TiXmlElement* LoadParams() override;

    // ---- The frame ----
    // The emergence phases, the crossing, then the monster's step; the cell it entered counts
    // while it travels; dies at health 0 or once it is kFadeCells past its distance.
    void Update(float dt) override;
    // Every animation but the current one stops; the current one plays looping and takes its
    // colours from the world light.
    void SettleAnimations();
    // Its position or the point five cells behind it is in view; while it shakes, each call also
    // starts a view shake unless the view already shakes.
    bool IsOnScreen();

    // ---- Blocks ----
    // Breaks the block of the cell when it is still hidden or flooded, by the "dirt" rules:
    // dirtChance percent of dirt blocks drop normally, the others drop nothing of their dirt.
    void BreakCell(int32_t x, int32_t y);

    // ---- Fighting ----
    // Every live dwarf in its column or the next one, its row or the one above, takes its damage;
    // after a hit it idles 2 to 3 s (back to travelling) and stops.
    void Strike() override;
    // A killed worm sets the spawner's cooldown to the kill delay and unlocks the achievement.
    void Die() override;
    // Worms take no messages.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // ---- Saving ----
    // lastCell, direction, distance, travelled, the marker, then the creature's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // ---- Fields ----
    int32_t GetDirection() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction < 0 ? -1 : 1; }
    int32_t GetDistance() const { return m_distance; }
    void SetDistance(int32_t cells) { m_distance = cells; }
    int32_t GetDistanceMin() const { return m_distanceMin; }
    int32_t GetDistanceMax() const { return m_distanceMax; }
    int32_t GetTravelled() const { return m_travelled; }
    void SetTravelled(int32_t cells) { m_travelled = cells; }
    const vec2i& GetLastCell() const { return m_lastCell; }
    float GetDirtChance() const { return m_dirtChance; }
    void SetDirtChance(float percent) { m_dirtChance = percent; }
    bool IsShaking() const { return m_shaking; }
    // The cell of its position (the base's occupied cell lags behind a body that moves through
    // rock).
    vec2i PositionCell() const;
    int32_t GetPhase() const { return m_phase; }
    float GetPhaseTimer() const { return m_phaseTimer; }

private:
    void RunPhase();
    void Travel(float dt);
    bool IsBlockedAt(int32_t x, int32_t y) const;
    void StartViewShake(float delay) const;

    int32_t m_direction = 1;
    int32_t m_distanceMin = 10;
    int32_t m_distanceMax = 20;
    int32_t m_distance = 10;
    int32_t m_travelled = 0;
    vec2i m_lastCell{0, 0};
    float m_dirtChance = 20.0f;
    bool m_shaking = false;
    int32_t m_phase = 0;
    float m_phaseTimer = -1.0f;
    float m_strikeTimer = 0.0f;
    // The last frame entered a new cell.
    bool m_enteredCell = false;
};
