// Building blocks into the grid and the cell marks of dig and work orders: where a built block
// goes (front, back, an entity, water), what building it changes around the cell, and the block
// changes that peers send, checked before they are applied.
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldQuestEvents.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"

#include <algorithm>

namespace
{
// Devices the colony must build before the manufacturer's reward.
constexpr int32_t kManufacturerDevices = 9;
// Water of this many fifths puts a light out.
constexpr int32_t kQuenchingFifths = 3;
// First byte of a block change message; ApplyBlockChange refuses a message that starts with
// another value.
constexpr uint8_t kBlockChangeMessage = 23;
// One type byte, three 4-byte integers at offsets 1, 5 and 9, three single bytes at 13 to 15 and a
// last integer at 16, which ends at byte 20.
constexpr size_t kBlockChangeSize = 20;
// Seconds after a strike during which the shown strength of a dug block does not fall.
constexpr float kStrikeDelay = 0.5f;

// Shared by all worlds of the process. BuildBlock sets it and nothing clears it again, so it tells
// whether a block was ever built since the start.
bool s_blockBuilt = false;

// Reads four bytes, lowest first, whatever the byte order of the machine: 2C 01 00 00 gives 300
// and FF FF FF FF gives -1. There is no bounds check, so the caller must know that data holds at +
// 4 bytes.
int32_t ReadInt(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// A platform block built beside a warehouse's door on both sides (two cells away from its column,
// in the row below it) closes the three cells between them.
void BridgeBesideWarehouses(World& world, const std::vector<Ref<ItemEntity>>& warehouses, const BlockType& type,
                            const CellPos& cell, int32_t blockIndex)
{
    if (type.through || type.drawLayer <= BlockType::kDrawNormal)
        return;
    const auto holds = [&](int32_t x, int32_t y) {
        const BlockType* front = world.GetFrontBlock(x, y);
        // LoadBlocks numbers the types in the order it appends them to the table, so a type's id
        // is also its index and the two can be compared.
        return front && front->id == blockIndex;
    };
    for (const Ref<ItemEntity>& warehouse : warehouses)
    {
        if (!warehouse || warehouse->IsDestroyed())
            continue;
        const vec2i& at = warehouse->GetCellPos();
        if (at.y + 1 != cell.y)
            continue;
        // With a warehouse at column 10, row 5, a block built at (12, 6) needs the same block at
        // (8, 6), or the other way round; then columns 9 to 11 of row 6 are filled.
        if ((cell.x == at.x + 2 && holds(at.x - 2, cell.y)) || (cell.x == at.x - 2 && holds(at.x + 2, cell.y)))
            for (int32_t x = at.x - 1; x <= at.x + 1; ++x)
                world.SetFrontBlock(x, cell.y, blockIndex, true);
    }
}
} // namespace

bool World::HasBlockBeenBuilt() { return s_blockBuilt; }

// Puts the block where its properties send it, then updates what depends on the cell: flags,
// lights, rooms, mirroring, water, counters and timed removal. The later steps read the grid as
// the placement left it, so they must stay after it. With colonyWork false, the furniture, device
// count, experience and quest steps are left out; force puts a block in front even where the cell
// is not back only.
void World::BuildBlock(int32_t x, int32_t y, int32_t blockIndex, bool colonyWork, bool force)
{
    BlockType* type = GetBlockType(blockIndex);
    if (!type || !IsInside(x, y))
        return;
    // Set after the checks above, so a call with an unknown block or an outside cell does not
    // count as building.
    s_blockBuilt = true;
    const CellPos cell{x, y};
    const bool staging = type->HasProperty(Prop_staging);
    if (!staging)
        SetCellFlags(x, y, CellFlags::kBuilt);

    // The first matching branch wins, so a type with an item becomes an entity even if it also has
    // the seed or water property. What matches none of the special cases goes in front or, without
    // force, "ontop" or a back-only cell, into the back.
    if (type->item)
    {
        // A static portal joins the static portals' register when it is made.
        CreateItemEntity(type->item.Get(), cell, nullptr, blockIndex);
        // The list is collected again right after the entity is made, because
        // BridgeBesideWarehouses reads it at the end of this call.
        if (type->item->HasProperty(Prop_warehouse))
            m_entities->SetWarehouses(CollectItemEntities(Prop_warehouse));
    }
    else if (type->HasProperty(Prop_seed))
        SetFrontBlock(x, y, blockIndex, true);
    else if (type->HasProperty(Prop_water))
    {
        // A remote client does not raise the water itself but sends the request as a game event.
        if (NetworkHelper::IsRemoteClient())
            NetworkHelper::SendGameEvent(10, static_cast<float>(x), static_cast<float>(y), 0);
        else
            IWorldEnvironment::Get().RaiseCellWater(*this, cell);
    }
    else if (type->HasProperty(Prop_crash_back) && HasBackOnly(x, y))
    {
        // The old back block is crashed first, while its index can still be read from the cell;
        // the new one then takes its place.
        CrashBlock(x, y, GetBackBlockIndex(x, y), 0, 0, false, true);
        SetBackBlockMatched(x, y, blockIndex);
    }
    else if (force || type->ontop || HasBackOnly(x, y))
    {
        if (!type->through)
            ReturnStagingEntities(cell);
        // By its shape: columns, rows and walls join the pieces built beside them.
        PlaceBlock(x, y, blockIndex, true);
        // In the bottom row there is no cell below to take the effect.
        if (type->HasProperty(Prop_can_fall) && IsInside(x, y + 1))
            AddCellEffect(CellToIndex(x, y + 1), 1, 0, 0);
    }
    else
        SetBackBlockMatched(x, y, blockIndex);

    if (!type->through)
    {
        StampCellTime(CellToIndex(x, y), WorldClock);
        ClearCellFlags(x, y + 1, CellFlags::kGrass | CellFlags::kGenerated);
    }
    if (type->HasProperty(Prop_door))
        SetCellFlags(x, y, CellFlags::kAlternate);
    else if (type->HasProperty(Prop_light))
    {
        AddBlockLight(cell, *type);
        RebuildStaticLightsTree();
        // A light built into water that is already deep enough starts in its alternate state.
        if (IWorldEnvironment::Get().HasWater(*this, cell, kQuenchingFifths))
            SetCellFlags(x, y, CellFlags::kAlternate);
    }
    else if (type->HasProperty(Prop_window))
    {
        AddStaticLight(cell, StaticLight::kDaylight,
                       static_cast<int32_t>(type->properties.GetFloat(Prop_window, 0.0f, 4.0f)), Color3i(255, 255, 255),
                       type->properties.GetFloat(Prop_intensity, 0.0f, 1.0f));
        RebuildStaticLightsTree();
    }
    // A type that is both bed and table is entered once, as a bed.
    if (colonyWork && (type->HasProperty(Prop_bed) || type->HasProperty(Prop_table)))
        if (IRoomRegistry* rooms = GetRoomRegistry())
            rooms->AddFurniture(cell, type->HasProperty(Prop_bed));
    // A new block can change which way its neighbours face, since IsPassageMirrored looks at the
    // cells beside, above and below. All nine cells are worked out again, the built one included;
    // cells with the player orientation flag keep their side.
    if (!staging)
        for (int32_t j = y - 1; j <= y + 1; ++j)
            for (int32_t i = x - 1; i <= x + 1; ++i)
            {
                if (!IsInside(i, j) || TestCellFlags(i, j, CellFlags::kPlayerOrientation) || !HasFrontBlock(i, j))
                    continue;
                if (IsPassageMirrored(nullptr, CellPos{i, j}))
                    SetCellFlags(i, j, CellFlags::kMirrored);
                else
                    ClearCellFlags(i, j, CellFlags::kMirrored);
            }
    if (!type->item)
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnBlockPlaced(cell, blockIndex, false);
    // Asked after the placement, so a block that closes the cell also removes the water standing
    // in it.
    if (IsCellBlocked(x, y, false, false, InvalidCellPosition))
        IWorldEnvironment::Get().SetCellWater(*this, cell, 0);
    if (colonyWork && type->HasProperty(Prop_device))
    {
        SetBuiltDeviceCount(GetBuiltDeviceCount() + 1);
        // The count is raised before the test, so the tenth device is the first to pass: 9 becomes
        // 10, and 10 is more than 9. Later devices make the call again.
        if (GetBuiltDeviceCount() > kManufacturerDevices)
            StoreAchievements::SetAchievement("ACH_MANUFACTURER");
    }
    // A staging block, or one whose first yield is staging, earns nothing.
    if (colonyWork && !staging && !VoduvResource::HasProperty(type->firstDropResourceIndex, Prop_staging))
        IColonyExperience::Report("build_block");
    // Unlike the experience above, quests also hear of staging blocks.
    if (colonyWork)
        WorldQuestEvents::Report(WorldQuestEvents::kBuildBlock, {blockIndex, x, y});
    BridgeBesideWarehouses(*this, m_entities->warehouses, *type, cell, blockIndex);
    const float crashTime = type->properties.GetFloat(Prop_crash_time, 1.0f, 0.0f);
    // The removal is kept as a point on the world clock, not as a remaining time: built at 120
    // with a crash time of 5, the block is due at 125.
    if (crashTime > 0.0f)
    {
        // A record already kept for the cell is replaced.
        m_level.running.timedRemovals.Insert(
            WorldTimedRemoval{blockIndex, CellToIndex(x, y), 0, WorldClock + crashTime});
    }
}

// Takes the colony's scaffolds standing at the cell out of the world and puts one unit of
// their block's resource back into stock.
void World::ReturnStagingEntities(const CellPos& cell)
{
    for (ItemEntity* entity : FindEntitiesAtCell(cell))
    {
        const Item* item = entity->GetItem();
        if (!item || !item->HasProperty(Prop_staging))
            continue;
        GameObject::Destroy(entity);
        // The first drop is the one LinkBlockType found first in the block's drop list; further
        // drops are not given back.
        if (const BlockType* block = GetBlockType(entity->GetBlockIndex()))
            ChangeResourceStock(block->firstDropResourceIndex, 1, true);
    }
}

// Builds the block type linked to the resource. An unknown resource, or one that builds no block,
// changes nothing.
void World::BuildResourceBlock(int32_t x, int32_t y, int32_t resourceIndex, bool colonyWork, bool force)
{
    const VoduvResource* resource = GetResource(resourceIndex);
    if (!resource)
        return;
    const BlockType* type = GetBlockTypeOfResource(resourceIndex);
    if (type)
        BuildBlock(x, y, type->id, colonyWork, force);
}

// Tells which way a block at the cell should face, without changing the flag. A null type means
// the front block already there. Where the rules give no answer, the present flag is returned, so
// a caller that writes the result back leaves the cell as it was.
bool World::IsPassageMirrored(const BlockType* type, const CellPos& cell) const
{
    if (!type)
        type = GetFrontBlock(cell.x, cell.y);
    if (!type)
        return false;
    const bool current = TestCellFlags(cell.x, cell.y, CellFlags::kMirrored);
    if (type->HasProperty(Prop_align))
    {
        // The flags are compared as a whole, so a value combining several directions keeps the
        // present side. A right-aligned block looks at its left neighbour, a left-aligned one at
        // its right.
        const int flags = type->properties.GetFlags(Prop_align);
        CellPos neighbour;
        if (flags == PropertyValue::DirRight)
            neighbour = CellPos{cell.x - 1, cell.y};
        else if (flags == PropertyValue::DirLeft)
            neighbour = CellPos{cell.x + 1, cell.y};
        else
            return current;
        const BlockType* other = GetFrontBlock(neighbour.x, neighbour.y);
        // With a "prop" value, only a neighbour that has the first property listed there mirrors
        // the block; whether the neighbour is blocked no longer matters.
        if (type->HasProperty(Prop_prop))
        {
            const std::vector<PropertyEnum>& props = type->properties.FindValue(Prop_prop).props;
            return other && other->HasProperty(props.empty() ? 0 : props.front());
        }
        if (other && (other->HasProperty(Prop_predator_plant) || other->HasProperty(Prop_creep_plant)))
            return false;
        return IsCellBlocked(neighbour.x, neighbour.y, false, false, cell);
    }
    if (!type->HasProperty(Prop_door))
        return current;
    const int door = type->properties.GetFlags(Prop_door);
    const int above = GetFrontBlockValue(CellPos{cell.x, cell.y - 1}, Prop_collide).bits;
    const int below = GetFrontBlockValue(CellPos{cell.x, cell.y + 1}, Prop_collide).bits;
    // A right-hand door is mirrored when the block above or below it collides on the left, and a
    // left-hand door the other way round; one of the two is enough.
    if (door == PropertyValue::DirRight)
        return (above & PropertyValue::DirLeft) != 0 || (below & PropertyValue::DirLeft) != 0;
    if (door == PropertyValue::DirLeft)
        return (above & PropertyValue::DirRight) != 0 || (below & PropertyValue::DirRight) != 0;
    return current;
}

// Marks the cell for an order and stores the owner in the mark's duration field, where 0 stands
// for a mark not yet claimed this way.
void World::MarkCell(const CellPos& cell, int32_t owner)
{
    if (!IsInside(cell))
        return;
    const int32_t index = CellToIndex(cell.x, cell.y);
    // An unclaimed mark is only claimed, so the strength already struck off it is kept. A mark
    // with another duration is replaced below by a fresh one.
    if (CellMark* existing = m_level.cellMarks.Find(index); existing && existing->duration == 0)
    {
        existing->startTime = WorldClock;
        existing->duration = owner;
        return;
    }
    CellMark mark;
    mark.index = index;
    mark.startTime = WorldClock;
    mark.duration = owner;
    m_level.cellMarks[index] = mark;
    SetCellFlags(cell.x, cell.y, CellFlags::kMarked);
}

// Prepares the cell for StrikeBlock, which does nothing on a cell without a mark.
void World::MarkCellForStrike(const CellPos& cell, float strength)
{
    if (!IsInside(cell))
        return;
    const int32_t index = CellToIndex(cell.x, cell.y);
    // An unfinished mark stays as it is, so the damage of earlier strikes adds up; only a missing
    // or done mark starts again at full strength.
    if (const CellMark* existing = m_level.cellMarks.Find(index); !existing || existing->done)
    {
        CellMark mark;
        mark.index = index;
        mark.strength = strength;
        mark.initialStrength = strength;
        mark.shownStrength = strength;
        m_level.cellMarks[index] = mark;
    }
    SetCellFlags(cell.x, cell.y, CellFlags::kMarked);
}

// Frees the mark from its worker but keeps the mark itself, so the next worker goes on with the
// strength that is left.
void World::ReleaseCellMark(const CellPos& cell)
{
    if (!IsInside(cell))
        return;
    if (CellMark* mark = m_level.cellMarks.Find(CellToIndex(cell.x, cell.y)))
        mark->worker = 0;
}

void World::NotifyResourceFound(const CellPos& cell, int32_t resourceIndex, const String& argument)
{
    // In a network game the find is passed on only while the notify flag is set.
    if (GameSession::IsNetworkGame() && !NetNotifyFlag)
        return;
    // An index of -1 skips the mining test and is reported as it is; any other index must name a
    // mining resource.
    if (resourceIndex != -1)
    {
        const VoduvResource* resource = GetResource(resourceIndex);
        if (!resource || resource->application != VoduvResource::kAppMining)
            return;
    }
    (void)argument;
    if (Reciper* book = Reciper::InstanceIfExists())
        book->OnResourceDug(cell.x, cell.y, resourceIndex);
}

// Takes the strike off the mark's strength and returns true once none is left. The block itself is
// not removed here; that is up to the caller.
bool World::StrikeBlock(const CellPos& cell, float strength)
{
    if (!IsInside(cell))
        return false;
    CellMark* mark = m_level.cellMarks.Find(CellToIndex(cell.x, cell.y));
    if (!mark)
        return false;
    // Weak means that more than two such strikes are needed from full strength: for a block of 10,
    // a strike of 4 gives 2.5 and is weak, one of 5 gives 2 and is not. The first test keeps a
    // zero strength out of the division.
    if (strength > 0.0f && mark->initialStrength / strength > 2.0f)
        mark->weakStrike = 1;
    SetCellFlags(cell.x, cell.y, CellFlags::kMarked);
    mark->strikeDelay = kStrikeDelay;
    mark->strength -= strength;
    mark->sinceStrike = 0.0f;
    if (mark->strength < 0.0f)
        mark->strength = 0.0f;
    // Set one strike ahead, when another equal strike would finish the block. With 10 and strikes
    // of 4, the strength goes 6, 2, 0: the second strike sets the effect and the third returns
    // true.
    if (mark->strength - strength <= 0.0f)
        mark->breakEffect = 1;
    return !(mark->strength > 0.0f);
}

bool World::ApplyBlockChange(const uint8_t* data, size_t size)
{
    // A peer's message is outside data: its cell and block index are checked before anything
    // is changed, so that a damaged or hostile message cannot write outside the grid or name a
    // block the table does not hold.
    if (!data || size != kBlockChangeSize || data[0] != kBlockChangeMessage)
        return false;
    const int32_t x = ReadInt(data, 1);
    const int32_t y = ReadInt(data, 5);
    const int32_t blockIndex = ReadInt(data, 9);
    // An index of -1 is let through, as it stands for no block.
    if (!IsInside(x, y) || (blockIndex != -1 && !GetBlockType(blockIndex)))
        return false;
    const bool front = data[13] != 0;
    const uint8_t value = data[14];
    const bool unowned = data[15] != 0;
    const int32_t player = ReadInt(data, 16);
    // The switch is pushed around the grid changes and must be popped again, so no return may come
    // between the two calls.
    PushNetworkSendSwitch();
    if (front)
    {
        SetFrontBlock(x, y, blockIndex, value != 0);
        // The player is set only for a front block, and only when the unowned byte is zero;
        // otherwise the last integer is ignored.
        if (!unowned)
            SetCellPlayer(x, y, player);
    }
    else
        SetBackBlock(x, y, blockIndex);
    PopNetworkSendSwitch();
    UpdateNeighbourMasks(x, y);
    return true;
}
