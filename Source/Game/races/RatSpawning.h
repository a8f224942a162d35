// The rats' spawning hooks: every 30 s the first room whose rat timer ran out gets a nest on its
// oldest trodden floor cell with five rats, and waits again. The two parameters of the "rat"
// definition also drive the rooms' rat timers.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BBox;
class TiXmlElement;

class RatSpawning
{
public:
    static constexpr float kCheckInterval = 30.0f;
    static constexpr float kDefaultMinComfort = 0.0f;
    static constexpr float kDefaultWaitTime = 600.0f;
    static constexpr int32_t kPlacedRats = 5;

    // With a definition: "params/min_spawn_comfort" (0) and "params/wait_time_for_comfort" (600);
    // in every case the check timer becomes 30 s.
    static void LoadParams(const TiXmlElement* definition);
    // Nothing on a joined client; else the check every 30 s (see above).
    static void Update(float dt);
    // A nest on the room's best cell with its rats; the number of rats made (0 without a nest).
    static int32_t PlaceNest(const std::vector<CellPos>& cells, const BBox& box);
    // The candidate cell of the room with the oldest dwarf footstep; false without one.
    static bool FindNestCell(const std::vector<CellPos>& cells, CellPos& out);

    static float GetMinSpawnComfort() { return s_minComfort; }
    static float GetWaitTimeForComfort() { return s_waitTime; }
    static float GetCheckTimer() { return s_checkTimer; }
    // Back to the defaults (a new level, tests).
    static void Reset();

private:
    static inline float s_minComfort = kDefaultMinComfort;
    static inline float s_waitTime = kDefaultWaitTime;
    static inline float s_checkTimer = 0.0f;
};
