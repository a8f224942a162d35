// The running game's answers to the fire: the level's fire settings, the world's changes at a
// burnt-out cell, its furniture and dwarves, and the event log's "fire" entry.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/environment/IFireHost.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/LevelConfig.h"

#include <vector>

namespace
{
// Turns each request of the fire into calls on the world passed in, or on the level, job, block
// and event singletons. Those singletons are looked up anew at each call and may be absent: the
// settings then fall back to defaults and the other steps that need one are skipped. The only
// state kept between calls is the scratch list of dropped items, so the methods need no set order
// among themselves.
class GameFireHost final : public IFireHost
{
public:
    float GetSpreadingSpeed() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        // A missing level and a level without the key both give 1.0, so the key is tested before
        // it is read.
        return level && level->Has(kSpeedKey) ? level->GetFloat(kSpeedKey) : 1.0f;
    }
    float GetBurnTime() const override
    {
        const LevelConfig* level = LevelConfig::InstanceIfExists();
        // The level keeps whole numbers here: an entry of 90 gives 90.0f, no entry gives 180.0f.
        return static_cast<float>(level && level->Has(kTimeKey) ? level->GetInt(kTimeKey) : 180);
    }
    int32_t FindBlockTypeIndex(World& world, const char* name) const override
    {
        return world.FindBlockTypeIndex(HashString(name));
    }
    void ReleaseTable(World& world, const CellPos& cell) override
    {
        // The member still holds the pointers of the previous table, which may be gone by now, so
        // it is emptied before the search.
        m_dropped.clear();
        for (DynamicEntity* entity : world.FindDroppedAt(cell, kResting, m_dropped))
        {
            entity->SetRestState(0);
            entity->SetRandomSpeed();
        }
        if (IRoomRegistry* rooms = world.GetRoomRegistry())
            rooms->RemoveFurniture(cell);
    }
    void ReleaseBed(World& world, const CellPos& cell) override
    {
        if (IRoomRegistry* rooms = world.GetRoomRegistry())
            rooms->RemoveFurniture(cell);
        // A bed is known to the job system as well as to the rooms, so both are told; either may
        // be missing without stopping the other.
        if (AIManager* jobs = AIManager::InstanceIfExists())
            jobs->OnBedRemoved(cell);
    }
    void PlaceBlock(World& world, const CellPos& cell, int32_t blockIndex) override
    {
        world.PlaceBlock(cell.x, cell.y, blockIndex, true);
    }
    // Index -1 stands for no block.
    void ClearFrontBlock(World& world, const CellPos& cell) override { world.SetFrontBlock(cell.x, cell.y, -1, false); }
    void WakeWaterAround(World& world, const CellPos& cell) override { world.WakeWaterAround(cell.x, cell.y); }
    void UpdateNeighbourMasks(World& world, const CellPos& cell) override
    {
        world.UpdateNeighbourMasks(cell.x, cell.y);
    }
    void AddFallCheck(World& world, const CellPos& cell) override
    {
        // Cell effects are keyed by the cell's index in the grid, not by its coordinates.
        world.AddCellEffect(world.CellToIndex(cell.x, cell.y), 1, 0, 0);
    }
    void RemoveBlockInstance(World& world, const CellPos& cell) override
    {
        (void)world;
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnBlockRemoved(cell, false);
    }
    bool FindItemEntityAt(World& world, const CellPos& cell, uint64_t& identity) const override
    {
        // The first entity in list order that covers the cell wins, whichever of its cells is
        // asked for. Without a match, identity keeps the caller's value, so only a true result
        // makes it usable.
        for (const Ref<ItemEntity>& entity : world.GetItemEntities())
            if (entity && entity->ContainsCell(vec2i(cell.x, cell.y)))
            {
                identity = entity->GetIdentifier();
                return true;
            }
        return false;
    }
    void CrashBlock(World& world, const CellPos& cell, uint64_t breaker) override
    {
        world.CrashBlock(cell.x, cell.y, -1, breaker, 0, false, true);
    }
    void NotifyFire(const CellPos& cell) override
    {
        // The entry is allocated only when there is a log to take it.
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new InfoEvent(kFireEventKind, vec2i(cell.x, cell.y)));
    }

private:
    static constexpr const char* kSpeedKey = "params/fireSpreadingSpeed";
    static constexpr const char* kTimeKey = "params/fireTime";
    static constexpr int32_t kResting = 1;
    static constexpr int32_t kFireEventKind = 23;
    // Kept, so that a burnt table allocates nothing once it has seen as many items.
    std::vector<DynamicEntity*> m_dropped;
};

GameFireHost s_fireHost;
// The comma expression runs the installation during static initialisation; the host is defined
// above it, so it is constructed before its address is handed out.
const bool s_fireHostInstalled = (IFireHost::Set(&s_fireHost), true);
} // namespace
