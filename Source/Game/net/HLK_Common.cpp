// The messages both sides of the second network layer apply.
#include "Source/Game/net/HLK_Common.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/objects/GameBehaviourNetworkTools.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace
{
// The offset of the object id in each object message (0: not one).
uint32_t ObjectIdOffset(uint8_t id)
{
    // Zero can stand for "not one" because byte 0 of a packet holds the message id, so no object
    // id can start there.
    switch (id)
    {
    // The object id of this message starts 9 bytes in, so Dispatch wants at least 9 + 8 = 17 bytes
    // before reading it.
    case 27: return 9;
    case 28: return 5;
    case 29:
    case 30:
    case 36:
    case 37:
    case 41:
    case 42:
    case 46:
    case 49:
    case 50:
    case 63:
    case 82:
    case 104: return 1;
    default: return 0;
    }
}

// The network parameter message's target kind (bytes 31-34): 0 an attackable object.
constexpr uint8_t kParamMessage = 58;
// The target word is the last field read here: 31 + 4 = 35.
constexpr uint32_t kParamMessageSize = 35;
constexpr uint32_t kParamTargetOffset = 31;

// The shortest records of the messages read here.
constexpr uint32_t kBlockPlacedSize = 20;
constexpr uint32_t kDroppedStateSize = 96;
// The record is counted from byte 1, so it covers bytes 1-91; with the id byte before it and the
// four bytes at 92-95 the message comes to 96.
constexpr uint32_t kDroppedRecordSize = 91;
constexpr uint32_t kDwarfSize = 129;
constexpr uint32_t kItemEntitySize = 83;
// The state runs from here to the end of the 83 bytes, which makes it 83 - 33 = 50 bytes long.
constexpr uint32_t kItemEntityStateAt = 33;
constexpr uint32_t kPositionSampleSize = 21;
constexpr uint32_t kCreatureSize = 54;
constexpr uint32_t kCreatureNameAt = 9;
// The field covers bytes 9-38; the create and remove flags follow at 39 and 40.
constexpr uint32_t kCreatureNameField = 30;
// A front tile variant is one nibble of the cell's variant byte.
constexpr int32_t kTileVariants = 16;

// The word is read unsigned and taken as two's complement, so 0xFFFFFFFF arrives as -1, a block
// index that ApplyBlockPlaced accepts.
int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(NetMessages::GetU32(at)); }

bool InGrid(const IHLK_ClientWorld& world, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < world.GetWidth() && y < world.GetHeight();
}

// The packet's length is not known here: the caller must already have checked that it reaches four
// bytes past the largest offset. For the dropped state that is 88 + 4 = 92 of 96 bytes, for a
// creature 49 + 4 = 53 of 54.
bool FiniteAt(const uint8_t* data, std::initializer_list<uint32_t> offsets)
{
    for (uint32_t at : offsets)
        if (!std::isfinite(NetMessages::GetF32(data + at)))
            return false;
    return true;
}

// Null covers three cases alike: no registry yet, the id 0, which counts as no object, and an id
// the registry does not hold.
IEnemyBase* FindAttackable(uint64_t id)
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    return registry && id != 0 ? registry->FindById(id) : nullptr;
}

// Runs once a new dwarf or creature has its network id and its first message, so the sort sees the
// object with both in place.
void SortAttackables()
{
    if (const EnemyManager* registry = EnemyManager::InstanceIfExists())
        registry->SortRegistry();
}

// Holds the send switch off for a scope, so that applying a received change does not send it out
// again. The destructor restores it on every way out, early returns included. Copying is deleted
// because a copy would pop a second time for a single push.
struct CommonQuiet
{
    CommonQuiet() { PushNetworkSendSwitch(); }
    ~CommonQuiet() { PopNetworkSendSwitch(); }
    CommonQuiet(const CommonQuiet&) = delete;
    CommonQuiet& operator=(const CommonQuiet&) = delete;
};
} // namespace

// Tries three routes in turn: the behaviour messages, then the messages addressed to one object,
// then the switch for those that act on the world or choose their target by content. Each handler
// checks its own length and drops a packet that is too short. An id that no route knows is
// ignored.
void HLK_Common::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    (void)sender;
    // The size is tested before data[0] is read. The id must match the first byte because the
    // handlers read fixed offsets that belong to that id.
    if (m_hostApplies || !data || size == 0 || data[0] != id)
        return;
    if (id >= 105 && id <= 108)
    {
        GameBehaviourNetworkTools::OnMessage(id, data, size);
        return;
    }
    if (const uint32_t at = ObjectIdOffset(id); at != 0)
    {
        // The eight bytes of the id must fit: message 28 needs 5 + 8 = 13. The rest of the packet
        // is for the object itself to check.
        if (size < at + 8)
            return;
        // For 37 and 46 a missing object is no news, so the hook stays silent.
        RouteToObject(NetMessages::GetU64(data + at), data, size, id == 37 || id == 46);
        return;
    }
    switch (id)
    {
    case 22: ApplyBlockBreak(data, size); break;
    case 23: ApplyBlockPlaced(data, size); break;
    case 24: ApplyDroppedMotion(data, size); break;
    case 25: ApplyDroppedState(data, size); break;
    case 26: ApplyCellFlags(data, size); break;
    case 31: ApplyDwarf(data, size); break;
    case 34: ApplyItemEntity(data, size); break;
    case 35: ApplyPositionSample(data, size); break;
    case 43: ApplyCreature(data, size); break;
    case 51: ApplyEntityState(data, size); break;
    case kParamMessage:
        // Message 58 is not in ObjectIdOffset because its id may name either an attackable object
        // or a placed entity, and only the target word tells which. Target values other than 0 and
        // 1 are dropped.
        if (size < kParamMessageSize)
            return;
        if (const uint32_t target = NetMessages::GetU32(data + kParamTargetOffset); target == 0)
            RouteToObject(NetMessages::GetU64(data + 1), data, size, false);
        else if (target == 1)
        {
            IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
            CommonQuiet quiet;
            if (world)
                world->ApplyEntityParam(NetMessages::GetU64(data + 1), data, size);
        }
        break;
    default: break;
    }
}

void HLK_Common::ApplyBlockBreak(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    // The last field is the flag at byte 29, hence 30 bytes. The two 64-bit values before it fill
    // bytes 13-20 and 21-28.
    if (!world || size < 30)
        return;
    const int32_t x = static_cast<int32_t>(NetMessages::GetU32(data + 1));
    const int32_t y = static_cast<int32_t>(NetMessages::GetU32(data + 5));
    if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
        return;
    const int32_t blockIndex = static_cast<int32_t>(NetMessages::GetU32(data + 9));
    CommonQuiet quiet;
    world->CrashBlock(x, y, blockIndex, NetMessages::GetU64(data + 13), NetMessages::GetU64(data + 21), data[29] != 0);
}

void HLK_Common::ApplyDroppedMotion(const uint8_t* data, uint32_t size)
{
    // The motion record without the message id byte. The four floats end at byte 24; bytes 25-27
    // are only passed on inside the record.
    constexpr uint32_t kMotionSize = 27;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < 1 + kMotionSize)
        return;
    const float x = NetMessages::GetF32(data + 9);
    const float y = NetMessages::GetF32(data + 13);
    const float vx = NetMessages::GetF32(data + 17);
    const float vy = NetMessages::GetF32(data + 21);
    // One bad number drops the whole message, so no half of a motion reaches the entity.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(vx) || !std::isfinite(vy))
        return;
    CommonQuiet quiet;
    world->ApplyDroppedMotion(NetMessages::GetU64(data + 1), x, y, data + 1, kMotionSize);
}

void HLK_Common::ApplyEntityState(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < 13)
        return;
    CommonQuiet quiet;
    world->ApplyEntityState(NetMessages::GetU64(data + 1), NetMessages::GetU32(data + 9));
}

// The object gets the whole packet, message id included, and reads its own fields from it. The
// hook is called with the id as it was sent, so an override may also see 0. It runs without
// CommonQuiet, which is set only around the object's own handling.
void HLK_Common::RouteToObject(uint64_t id, const uint8_t* data, uint32_t size, bool missingIgnored)
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    IEnemyBase* object = registry && id != 0 ? registry->FindById(id) : nullptr;
    if (!object)
    {
        if (!missingIgnored)
            OnMissingObject(id);
        return;
    }
    CommonQuiet quiet;
    object->HandleNetMessage(data, size);
}

void HLK_Common::ApplyCellFlags(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < 12)
        return;
    const int32_t x = static_cast<int32_t>(NetMessages::GetU32(data + 1));
    const int32_t y = static_cast<int32_t>(NetMessages::GetU32(data + 5));
    if (x < 0 || y < 0 || x >= world->GetWidth() || y >= world->GetHeight())
        return;
    // Cells are stored row by row: in a world 100 cells wide, x 3 and y 2 give index 203.
    const WorldCell* cell = world->CellAt(y * world->GetWidth() + x);
    if (!cell)
        return;
    // The receiver's own hidden bit stays: what one player has uncovered is its own.
    const uint16_t sent = static_cast<uint16_t>(data[9] | data[10] << 8);
    // The sent hidden bit is masked out before the local one is added, so a message can neither
    // hide nor uncover a cell here. All other bits are taken from the message.
    const uint16_t flags = static_cast<uint16_t>((sent & ~CellFlags::kHidden) | (cell->flags & CellFlags::kHidden));
    CommonQuiet quiet;
    world->AssignCellFlags(x, y, flags);
}

void HLK_Common::ApplyBlockPlaced(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < kBlockPlacedSize)
        return;
    HLK_BlockPlacement placement;
    placement.x = GetI32(data + 1);
    placement.y = GetI32(data + 5);
    placement.blockIndex = GetI32(data + 9);
    placement.front = data[13] != 0;
    placement.instanceOnly = data[14] != 0;
    placement.variant = GetI32(data + 16);
    // A cell outside the grid or a block this table does not hold would write past the grid or
    // leave an index no lookup answers; a variant beyond the nibble would spill into the back
    // layer's variant and is left out.
    if (!InGrid(*world, placement.x, placement.y) || placement.blockIndex < -1 ||
        placement.blockIndex >= world->GetBlockTypeCount())
        return;
    // Variants 0-15 fit, so 15 passes and 16 becomes -1. A negative variant goes on unchanged.
    if (placement.variant >= kTileVariants)
        placement.variant = -1;
    CommonQuiet quiet;
    world->PlaceBlock(placement);
}

void HLK_Common::ApplyDroppedState(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    // The full 96 bytes are required under both rule sets, though only the older layer reads the
    // slot at the end.
    if (!world || size < kDroppedStateSize)
        return;
    const uint64_t id = NetMessages::GetU64(data + 1);
    // Every float of the record is a number (the position, speed, sizes, second vector, life and
    // fade times, spin and owner time), and the resource is one this game knows.
    if (id == 0 || !FiniteAt(data, {9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 67, 71, 79, 88}) ||
        !VoduvResource::Get(GetI32(data + 59)))
        return;
    // The record handed on starts at byte 1, so it repeats the id, and x and y, that are also
    // passed as arguments.
    CommonQuiet quiet;
    const float x = NetMessages::GetF32(data + 9);
    const float y = NetMessages::GetF32(data + 13);
    // The older layer's sender puts its slot at bytes 92-95: the owner of an entity made here.
    if (m_olderLayer)
        world->ApplyOwnedDroppedState(id, x, y, data + 1, kDroppedRecordSize, data[75] != 0, GetI32(data + 92));
    else
        world->ApplyDroppedState(id, x, y, data + 1, kDroppedRecordSize, data[75] != 0);
}

void HLK_Common::ApplyDwarf(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < kDwarfSize)
        return;
    const uint64_t id = NetMessages::GetU64(data + 1);
    if (id == 0)
        return;
    // Byte 9 asks for a dwarf to be made and byte 10 for one to be removed. With both set only the
    // making counts, since this branch returns.
    if (data[9] != 0)
    {
        // A dwarf already known here is not made twice (a repeated announcement).
        if (FindAttackable(id))
            return;
        CommonQuiet quiet;
        IEnemyBase* dwarf = world->SpawnNetDwarf(data[125] == 1, GetI32(data + 121), data[126] != 0, id);
        if (!dwarf)
            return;
        // The order matters: the dwarf carries the sender's id while it reads its first message,
        // and the registry is sorted only after that.
        dwarf->SetNetworkId(id);
        dwarf->HandleNetMessage(data, size);
        SortAttackables();
        return;
    }
    // Removing an id that is not found does nothing and does not call OnMissingObject.
    if (data[10] != 0)
        if (IEnemyBase* dwarf = FindAttackable(id))
        {
            CommonQuiet quiet;
            dwarf->Remove();
        }
}

void HLK_Common::ApplyItemEntity(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < kItemEntitySize)
        return;
    // The owner comes first in this message, so the entity's id sits at byte 5 and not at byte 1
    // as in the other messages handled here.
    const uint64_t id = NetMessages::GetU64(data + 5);
    const float x = NetMessages::GetF32(data + 17);
    const float y = NetMessages::GetF32(data + 21);
    const uint8_t* state = data + kItemEntityStateAt;
    const uint32_t stateSize = kItemEntitySize - kItemEntityStateAt;
    if (id == 0)
        return;
    // The action word: 0 makes the entity, 1 removes it, 2 changes it, anything else is ignored.
    // Removal uses no position, so it skips the test of x and y that the other two make.
    switch (GetI32(data + 29))
    {
    case 0:
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        HLK_ItemEntitySpawn spawn;
        spawn.templateHash = NetMessages::GetU32(data + 13);
        spawn.owner = GetI32(data + 1);
        spawn.id = id;
        spawn.x = x;
        spawn.y = y;
        spawn.value = GetI32(data + 25);
        // This points into the packet, so it holds only as long as the packet's memory does.
        spawn.state = state;
        spawn.stateSize = stateSize;
        spawn.alwaysRemote = m_olderLayer;
        CommonQuiet quiet;
        world->CreateNetItemEntity(spawn);
        break;
    }
    case 1:
    {
        CommonQuiet quiet;
        world->RemoveNetItemEntity(id);
        break;
    }
    case 2:
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        CommonQuiet quiet;
        world->ChangeNetItemEntity(id, x, y, state, stateSize);
        break;
    }
    default: break;
    }
}

void HLK_Common::ApplyPositionSample(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < kPositionSampleSize)
        return;
    const uint64_t id = NetMessages::GetU64(data + 1);
    if (id == 0)
        return;
    // The position sync reads and checks the sample itself.
    CommonQuiet quiet;
    // The packet goes on whole, so offsets in it count from the message id, unlike the dropped
    // entity's records, which start one byte later.
    world->ApplyPositionSample(id, data, size);
}

void HLK_Common::ApplyCreature(const uint8_t* data, uint32_t size)
{
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < kCreatureSize)
        return;
    const uint64_t id = NetMessages::GetU64(data + 1);
    if (id == 0)
        return;
    // Works as ApplyDwarf does, with the make flag at byte 39 and the remove flag at byte 40, and
    // making again wins when both are set.
    if (data[39] != 0)
    {
        // A second creature under the same id would leave lookups by id ambiguous, so the repeat
        // is logged and dropped.
        if (FindAttackable(id))
        {
            CoreServices::Log(CoreServices::kInfo, "Attemt to create creature with exist guid.");
            return;
        }
        // The kind's name ends inside its field, and the point is a number.
        const auto* name = reinterpret_cast<const char*>(data + kCreatureNameAt);
        // A terminator within the 30 bytes limits the name to 29 characters; without one, reading
        // it as a string would run on into the flags and beyond.
        if (!std::memchr(name, 0, kCreatureNameField) || name[0] == 0 || !FiniteAt(data, {45, 49}))
            return;
        HLK_CreatureSpawn spawn;
        spawn.kind = name;
        spawn.argument = data[53];
        spawn.owner = GetI32(data + 41);
        spawn.x = NetMessages::GetF32(data + 45);
        spawn.y = NetMessages::GetF32(data + 49);
        CommonQuiet quiet;
        IEnemyBase* creature = world->CreateNetCreature(spawn);
        if (!creature)
            return;
        // Same order as for a dwarf: id, first message, then the sort.
        creature->SetNetworkId(id);
        creature->HandleNetMessage(data, size);
        SortAttackables();
        return;
    }
    if (data[40] != 0)
        if (IEnemyBase* creature = FindAttackable(id))
        {
            CommonQuiet quiet;
            creature->Remove();
        }
}
