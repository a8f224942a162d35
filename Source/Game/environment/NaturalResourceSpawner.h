// Crystals and mushrooms that grow in the ground below the surface over time, and pumpkins on
// the surface in the Halloween season: process-wide state that the block registry resets when it
// is made and runs first in each of its frame updates.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class NaturalResourceSpawner
{
public:
    // The resources, in the order the random draw picks them.
    static constexpr std::array<const char*, 5> kResourceNames = {"quartz", "pink_crystal", "grey_mushroom",
                                                                  "pink_mushroom", "needle_crystal"};
    // The seconds a new resource takes to show in its cell.
    static constexpr float kGrowSeconds = 2.0f;

    // A half-width per row offset of a ring.
    using Span = std::pair<int32_t, int32_t>;

    // The timer from the level's "params/crystalAndMushroomsTimer"; resources on their way are
    // dropped.
    static void Reset();
    // One attempt when the timer runs out; resources on their way show once their time is up.
    static void Update(float dt);
    // The cells of ring r around the centre: the centre alone for r = 1, otherwise the cells of
    // the disc of radius r that the previous ring's disc (its spans) did not cover; cells above the
    // centre only below the horizon. spans becomes this ring's list.
    static void RingCells(const CellPos& centre, int32_t r, int32_t horizon, std::vector<CellPos>& out,
                          std::vector<Span>& spans);

    static float GetTimer();
    static void SetTimer(float seconds);
    static const CellPos& GetLastPoint();
    // A resource on its way: its cell, block type and seconds left.
    struct Growing
    {
        CellPos cell;
        int32_t blockIndex = -1;
        float timeLeft = 0.0f;
    };
    static const std::vector<Growing>& GetGrowing();
};
