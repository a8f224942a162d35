// The creeping plants of the world: the groups that plants of one block type form where they
// touch, each spreading one cell at a time onto free wall cells, slower the bigger it gets; the
// cooldowns of cells that recently got a plant; and the seeding of harmless plants in dark, empty
// wall cells near the surface. The block registry runs it once a second; a new registry makes a
// new manager, whose groups fill again from the plants as their instances are made.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class BasePlant;
class IByteStream;

class CreepPlantsManager : public IInstance<CreepPlantsManager>
{
public:
    // The plants of one block type that touch, their box in cells (grown by one cell on each
    // side), the seconds until they next spread and their block type.
    struct PlantGroup
    {
        std::vector<BasePlant*> plants;
        int32_t minX = 0;
        int32_t minY = 0;
        int32_t maxX = 0;
        int32_t maxY = 0;
        float timer = 0.0f;
        int32_t kind = -1;
    };
    // A cell that recently got a plant, with the seconds left.
    struct SpreadCooldown
    {
        int32_t x = 0;
        int32_t y = 0;
        float timer = 0.0f;
    };

    // The end of the saved record.
    static constexpr int32_t kEndMarker = 0x7FFFFFFF;
    // The seconds before the first seeding after the program starts, and before a retry of a
    // placement that was refused.
    static constexpr float kFirstSeedSeconds = 100.0f;
    static constexpr float kSeedRetrySeconds = 2.0f;

    // The cooldowns: their count, each cell and its seconds, then the end marker. False when a
    // write failed.
    bool SaveState(IByteStream& stream) const;
    // Empties the cooldowns and reads them back; false on a failed read or a count that does not
    // fit what remains.
    bool LoadState(IByteStream& stream);
    // A loaded world's plants: every cell whose front block is a creeping or predator plant gets
    // its block instance again (the grid is read back without them), and so joins a group at the
    // next update.
    void RestorePlants();
    // Once a second with the seconds since the last call: the new plants join their groups, the
    // cooldowns run down, the groups spread, and the seeding runs.
    void Update(float elapsed);

    // A plant made since the last update; it joins a group at the next one.
    void AddPending(BasePlant* plant) { m_pending.push_back(plant); }
    // Puts the plant into the group of its kind it touches (merging the groups it joins), or a new
    // group while its kind has fewer than the level's most; otherwise into none.
    void AddPlant(BasePlant* plant);
    // The plant leaves the pending list and its group; its neighbours in the group look again
    // for free cells.
    void RemovePlant(BasePlant* plant);
    // The group's next spreading waits the seconds (a plant of it went); nothing for an index
    // outside the list.
    void HoldGroup(int32_t groupIndex, float seconds);
    // Whether a cooldown lies within "grownnewplantdistance" of the cell.
    bool IsNearCooldown(const CellPos& cell) const;
    // Whether a new plant may grow in the cell.
    bool CanPlaceAt(const CellPos& cell) const;

    const std::vector<PlantGroup>& GetGroups() const { return m_groups; }
    std::vector<PlantGroup>& GetGroups() { return m_groups; }
    const std::vector<SpreadCooldown>& GetCooldowns() const { return m_cooldowns; }
    const std::vector<BasePlant*>& GetPending() const { return m_pending; }
    bool IsFirstUpdate() const { return m_firstUpdate != 0; }
    // The process-wide seeding timer (it outlives the managers of each world).
    static float GetSeedTimer();
    static void SetSeedTimer(float seconds);
    // The predator plants' sprouting, which the creature code installs at program start; the update
    // runs it with its seconds after the groups spread, before the harmless seeding.
    using PredatorSeeder = void (*)(float elapsed);
    static void SetPredatorSeeder(PredatorSeeder seeder) { s_predatorSeeder = seeder; }

private:
    // The cells of the first few rows of walls that are dark, empty and away from rooms and
    // boosts.
    void CollectSeedCells(std::vector<CellPos>& out) const;
    void Seed(float elapsed);
    // Whether the group spread; false when none of its plants found a free cell.
    bool Spread(PlantGroup& group);

    std::vector<PlantGroup> m_groups;
    uint8_t m_firstUpdate = 1;
    std::vector<SpreadCooldown> m_cooldowns;
    std::vector<BasePlant*> m_pending;
    // Scratch lists, kept so that the once-a-second update allocates little once warm.
    std::vector<CellPos> m_cells;
    static inline PredatorSeeder s_predatorSeeder = nullptr;
};
