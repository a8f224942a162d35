// The rat nest: a placed, attackable entity in a colony room that keeps its rats and breeds new
// ones up to its limit. Every nest is also in one list (in creation order), to find a nest by its
// cell and to count the nests around a room. Destroyed, it throws out its contents and its room
// starts waiting for rats again.
#pragma once

#include "Source/Game/combat/BattleEntity.h"
#include "core/BBox.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class Rat;

class RatNestEntity : public BattleEntity
{
public:
    static constexpr int32_t kTypeCode = 0x1831;
    static constexpr float kDefaultHealth = 50.0f;
    static constexpr int32_t kPlacedLimit = 7;
    // Seconds per step of the breeding wait: (rats / limit + 1) steps.
    static constexpr float kBreedStep = 30.0f;

    // Joins the list of nests.
    RatNestEntity();
    // Leaves the list; the room at its cell (while a world exists) waits anew.
    ~RatNestEntity() override;

    // The attackable entity's set-up, then the health and maximum from "healt" (50 without).
    void SetItem(Item* item) override;

    // ---- The list of nests ----
    static const std::vector<RatNestEntity*>& GetAll();
    // The first nest of the list on the cell; null without one.
    static RatNestEntity* FindByCell(int32_t x, int32_t y);
    // 3 to the power of the nests whose room box meets the box (touching counts), times the rats'
    // "params/wait_time_for_comfort".
    static float NestWaitTime(const BBox& box);

    // ---- The frame ----
    // The entity's frame and its missiles; a broken nest leaves the list; a copy of another
    // machine's nest stops there; else the breeding.
    void Update(float dt) override;
    // Throws its contents out (not on a copy), leaves the list and its room waits anew. True.
    bool OnCrash() override;

    // ---- Rats ----
    // Makes one rat of the kind "rat" at the nest's cell that belongs to it; null when none was
    // made or the creature made is no rat.
    Rat* SpawnRat();
    // The rat joins the list (once).
    void AddRat(Rat* rat);
    // The rat leaves the list.
    void RemoveRat(const Rat* rat);
    bool HoldsRat(const Rat* rat) const;
    // The living rats the list holds; a rat removed without dying leaves it by itself.
    int32_t CountRats() const;
    // The breeding wait from the count of rats: (rats / limit + 1) * 30 s in whole numbers.
    float BreedWait() const;

    int32_t GetType() const override { return kTypeCode; }
    int32_t GetHostility() const override { return kHarmless; }
    int32_t GetClan() const override { return kHostile; }
    vec2i GetTargetSize() const override { return vec2i(60, 60); }

    const BBox& GetRoomBox() const { return m_roomBox; }
    void SetRoomBox(const BBox& box) { m_roomBox = box; }
    float GetSpawnTimer() const { return m_spawnTimer; }
    void SetSpawnTimer(float seconds) { m_spawnTimer = seconds; }
    int32_t GetRatLimit() const { return m_ratLimit; }
    void SetRatLimit(int32_t limit) { m_ratLimit = limit; }

    // The room box (BBox record), the spawn timer (float32), the rat limit (int32), then the
    // attackable entity's record. The rats are not saved: a loaded rat rejoins by its nest cell.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

private:
    void LeaveList();
    // The room at the nest's cell waits for its rats anew.
    void DisarmRoom();
    void PruneRats();

    BBox m_roomBox;
    // Safe references: a rat removed without dying (the registry drops its monsters, a level
    // ends) clears its own entry, so the list never points at a freed rat.
    std::vector<std::unique_ptr<SafeRef<Rat>>> m_rats;
    float m_spawnTimer = 0.0f;
    int32_t m_ratLimit = 0;
    bool m_listed = false;
};
