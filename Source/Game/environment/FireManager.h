// The burning cells of the world: fires lit on burnable blocks, their effect and light, the check
// that water or a lost block puts them out, the spread to burnable neighbours, the burn-out that
// turns a block to dust, and the fire events the peers of a networked game exchange.
//
// One manager a ready world (World::OnWorldReady makes a new, empty one); fires are not saved.
// Removals inside the update are compacted once at the end of the update, so that a mass burn-out
// stays linear; outside the update StopFire removes at once and the later records move down.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class DLightCell;
class World;

class FireManager : public IInstance<FireManager>
{
public:
    // Game-event codes of message 40.
    static constexpr int32_t kEventStart = 11;
    static constexpr int32_t kEventExtinguish = 12;
    static constexpr int32_t kEventBurnOut = 13;
    static constexpr int32_t kEventSteam = 14;
    // Message 40: id, int32 code, float x, float y, float value.
    static constexpr uint8_t kGameEventMessage = 40;
    static constexpr size_t kGameEventMessageSize = 17;
    // The draw layer of the fire's effects.
    static constexpr int32_t kEffectLayer = 76;
    // The log entry kind of a fire, and the seconds between two of them.
    static constexpr int32_t kNotificationKind = 23;
    static constexpr float kNotifyCooldown = 60.0f;
    // Seconds between two checks for water and lost blocks.
    static constexpr float kCheckInterval = 2.0f;
    static constexpr float kDefaultSpreadingSpeed = 1.0f;
    static constexpr float kDefaultBurnTime = 180.0f;

    struct FireRecord
    {
        vec2i cell;
        float timeLeft = 0.0f;
        int32_t effect = -1;
        // A spread step found no neighbour to light: the fire spreads no more.
        bool spreadDone = false;
        std::unique_ptr<DLightCell> light;
        bool dustShown = false;
        // Put out during the update; compacted away at its end.
        bool removed = false;
    };
    struct FireCell
    {
        int32_t recordIndex = -1;
        bool burning = false;
    };
    // One game event of message 40 as received.
    struct GameEvent
    {
        int32_t code = 0;
        float x = 0.0f;
        float y = 0.0f;
        float value = 0.0f;
    };

    // An empty manager for the current world (CurrentWorld); replaces any previous instance.
    FireManager();
    ~FireManager() override;
    FireManager(const FireManager&) = delete;
    FireManager& operator=(const FireManager&) = delete;

    // Sets the cell on fire when it lies in the grid, does not burn yet, holds less than three
    // fifths of water and its block (front, else back wall) is burnable or the fire is forced.
    void StartFire(const vec2i& cell, bool forced);
    // Puts the cell's fire out (if any) and tells the peers.
    void Extinguish(const vec2i& cell);
    // Stages a fire at a cell of the grid whatever its block, without effect or light, or puts the
    // cell's fire out: for tools and tests that need a burning cell. The check step ends a staged
    // fire whose front block does not burn, as any other.
    void SetBurning(const CellPos& cell, bool burning);
    bool IsBurning(const vec2i& cell) const;
    bool IsBurning(const CellPos& cell) const { return IsBurning(vec2i(cell.x, cell.y)); }
    // Ends one fire: its cell entry, light and effect go and the record is removed (at the end of
    // the update while one runs). The new number of fires; an index below 0 does nothing and gives
    // 0, an index at or past the end does nothing and gives the count.
    int32_t StopFire(int32_t index);
    // Destroys the burnt block of the cell: dust where the cell below carries it, else an empty
    // front layer; a table drops what lies on it, a bed leaves its room and its sleepers.
    void BurnOut(const vec2i& cell);
    // One frame: the notification cooldown, then (not on a joined player) the check step every
    // 2 s, the burn step and the spread step every 60 / speed seconds (never with a speed of 0 or
    // below: such a level's fires still burn out and go out by water).
    void Update(float dt);

    // ---- The peers ----
    // Reads message 40; false for a short message, another id or a coordinate or value that is not
    // a finite number.
    static bool ReadGameEvent(const uint8_t* data, size_t size, GameEvent& out);
    static void WriteGameEvent(const GameEvent& event, uint8_t* out);
    // A joined player's handling of the host's fire event (codes 11 to 14), with the network send
    // switch off; a cell outside the grid is ignored. False for a code that is not the fire's.
    bool ApplyGameEvent(const GameEvent& event);
    // A received message 40; false (nothing changed) for a bad message or another code.
    bool ApplyGameEventMessage(const uint8_t* data, size_t size);
    // The host's world transfer to a joining player: one event 11 for every burning cell, with
    // 1 (forced), so that the joined player shows whatever the host burns.
    void AppendWorldEvents(std::vector<GameEvent>& out) const;

    // ---- State ----
    // The number of fires (those put out during a running update no longer count).
    int32_t GetFireCount() const { return static_cast<int32_t>(m_fires.size()) - m_removedCount; }
    size_t GetBurningCount() const { return static_cast<size_t>(GetFireCount()); }
    const std::vector<FireRecord>& GetFires() const { return m_fires; }
    // The cell's entry; an empty one outside the grid.
    FireCell GetCell(const vec2i& cell) const;
    float GetCheckTimer() const { return m_checkTimer; }
    float GetSpreadTimer() const { return m_spreadTimer; }
    float GetNotifyCooldown() const { return m_notifyCooldown; }
    float GetSpreadingSpeed() const { return m_spreadingSpeed; }
    float GetBurnTime() const { return m_burnTime; }
    // The record's seconds left, for the tests and the tools that stage a fire.
    void SetTimeLeft(int32_t index, float seconds);

private:
    // The manager's world while it is the current one; null otherwise.
    World* GetWorld() const;
    bool InGrid(const vec2i& cell) const { return cell.x >= 0 && cell.y >= 0 && cell.x < m_width && cell.y < m_height; }
    size_t CellIndex(const vec2i& cell) const
    {
        return static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.x);
    }
    vec2f CellCentre(const vec2i& cell) const;
    // Marks the cell burning for the record just added, and widens the burning cells' rectangle.
    void MarkBurning(const vec2i& cell);
    // Once no record is left no cell burns: the rectangle starts empty again.
    void ResetBurningRectWhenEmpty();
    void CheckStep(World& world);
    void BurnStep(World& world, float dt);
    void SpreadStep(World& world);
    // The burnable neighbours of the cell that do not burn and hold less than three fifths of
    // water, left, right, above, below; their number.
    int32_t CollectSpreadTargets(World& world, const vec2i& cell, vec2i (&out)[4]) const;
    // Removes the records put out during the update, keeping the order of the others.
    void Compact();
    // Sends a fire event to the peers: any peer's (through the network send) or only the host's.
    static void SendEvent(int32_t code, const vec2i& cell, float value, bool hostOnly);
    void PlayAt(const char* name, const vec2i& cell, float lifeTime, float endTime) const;
    int32_t DustIndex(World& world);

    World* m_world = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_cellSize = 0;
    float m_spreadingSpeed = kDefaultSpreadingSpeed;
    float m_burnTime = kDefaultBurnTime;

    std::vector<FireRecord> m_fires;
    float m_checkTimer = 0.0f;
    float m_spreadTimer = 0.0f;
    float m_notifyCooldown = 0.0f;
    std::vector<FireCell> m_cells;
    // Holds every burning cell, so that the many cells far from any fire (every creature asks of
    // its own each frame) are answered without reading the grid. Empty while min > max.
    vec2i m_burningMin{1, 1};
    vec2i m_burningMax{0, 0};
    // Records marked removed and not yet compacted, and whether an update's walks run.
    int32_t m_removedCount = 0;
    int32_t m_updating = 0;
    int32_t m_dustIndex = -1;
};
