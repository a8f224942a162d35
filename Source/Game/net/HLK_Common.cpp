// The messages both sides of the second network layer apply.
#include "Source/Game/net/HLK_Common.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/objects/GameBehaviourNetworkTools.h"
#include "core/NetNotifyFlag.h"

#include <cmath>

namespace
{
// The offset of the object id in each object message (0: not one).
uint32_t ObjectIdOffset(uint8_t id)
{
    switch (id)
    {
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
constexpr uint32_t kParamMessageSize = 35;
constexpr uint32_t kParamTargetOffset = 31;

struct CommonQuiet
{
    CommonQuiet() { PushNetworkSendSwitch(); }
    ~CommonQuiet() { PopNetworkSendSwitch(); }
    CommonQuiet(const CommonQuiet&) = delete;
    CommonQuiet& operator=(const CommonQuiet&) = delete;
};
} // namespace

void HLK_Common::Dispatch(uint8_t id, const uint8_t* data, uint32_t size, uint64_t sender)
{
    (void)sender;
    if (m_hostApplies || !data || size == 0 || data[0] != id)
        return;
    if (id >= 105 && id <= 108)
    {
        GameBehaviourNetworkTools::OnMessage(id, data, size);
        return;
    }
    if (const uint32_t at = ObjectIdOffset(id); at != 0)
    {
        if (size < at + 8)
            return;
        RouteToObject(NetMessages::GetU64(data + at), data, size, id == 37 || id == 46);
        return;
    }
    switch (id)
    {
    case 22: ApplyBlockBreak(data, size); break;
    case 24: ApplyDroppedMotion(data, size); break;
    case 26: ApplyCellFlags(data, size); break;
    case 51: ApplyEntityState(data, size); break;
    case kParamMessage:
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
    constexpr uint32_t kMotionSize = 27;
    IHLK_ClientWorld* world = IHLK_ClientHost::Get().GetWorld();
    if (!world || size < 1 + kMotionSize)
        return;
    const float x = NetMessages::GetF32(data + 9);
    const float y = NetMessages::GetF32(data + 13);
    const float vx = NetMessages::GetF32(data + 17);
    const float vy = NetMessages::GetF32(data + 21);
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
    const WorldCell* cell = world->CellAt(y * world->GetWidth() + x);
    if (!cell)
        return;
    // The receiver's own hidden bit stays: what one player has uncovered is its own.
    const uint16_t sent = static_cast<uint16_t>(data[9] | data[10] << 8);
    const uint16_t flags = static_cast<uint16_t>((sent & ~CellFlags::kHidden) | (cell->flags & CellFlags::kHidden));
    CommonQuiet quiet;
    world->AssignCellFlags(x, y, flags);
}
