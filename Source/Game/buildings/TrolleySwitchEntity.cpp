// The trolley switch: its direction, its picture, its network parameter and its record.
#include "Source/Game/buildings/TrolleySwitchEntity.h"

#include "Source/Game/buildings/RailManager.h"
#include "Source/Game/buildings/Rails.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/RecordIo.h"

// Holds which way a trolley switch points and carries that direction to its picture, its peers and
// its save record. Locally it changes through SetDirection, which offers the new value to the
// network; a received value or a loaded record writes it directly. Placement and the first update
// both ask the rail segment under the cell to rescan, while the segment pointer itself is only
// read here.
REGISTER_GAME_OBJECT(TrolleySwitchEntity)

namespace
{
constexpr uint32_t kParamSwitchState = HashName("TrolleySwitchEntityState");
} // namespace

TrolleySwitchEntity::~TrolleySwitchEntity() = default;

void TrolleySwitchEntity::SetDirection(int32_t direction)
{
    // The comparison needs the old direction, so it comes before the assignment; setting the same
    // direction again offers nothing to the peers.
    if (GameSession::IsNetworkGame() && NetNotifyFlag && direction != m_direction)
        SetIntParam(kParamSwitchState, direction, false);
    m_direction = direction;
}

void TrolleySwitchEntity::Update(float dt)
{
    (void)dt;
    if (!m_joined)
    {
        // Set before the lookup, so the join is tried once even when no rail lies under the
        // switch.
        m_joined = true;
        if (RailManager* rails = RailManager::InstanceIfExists(); rails && !m_segment)
            if (Rails* segment = rails->Find(GetCellPos()))
                segment->Rescan();
    }
    if (GameSession::IsNetworkGame())
        SendDirtyParams();
}

void TrolleySwitchEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    // Written straight to the field, since SetDirection could offer the received value to the
    // network again.
    if (nameHash == kParamSwitchState && value.kind == NetParamValue::kInt)
        m_direction = value.a;
}

void TrolleySwitchEntity::SetCellXY(int32_t x, int32_t y)
{
    ItemEntity::SetCellXY(x, y);
    if (RailManager* rails = RailManager::InstanceIfExists())
        if (Rails* segment = rails->Find(vec2i(x, y)))
            segment->Rescan();
}

void TrolleySwitchEntity::DrawImage(float dx, float dy, int32_t index)
{
    (void)index;
    // Loaded and received directions are not range-checked, so a value such as 7 draws picture 0.
    ItemEntity::DrawImage(dx, dy, m_direction == kLeft || m_direction == kRight ? m_direction : 0);
}

bool TrolleySwitchEntity::OnCrash()
{
    MarkRemoved();
    if (m_segment)
        m_segment->Rescan();
    return true;
}

void TrolleySwitchEntity::SaveState(IByteStream& stream)
{
    int32_t marker = kRecordMarker;
    RecordIo::Writer(stream).Int(m_direction).Int(marker);
    ItemEntity::SaveState(stream);
}

bool TrolleySwitchEntity::LoadState(IByteStream& stream)
{
    int32_t direction = 0;
    if (!RecordIo::Reader(stream).Int(direction).Ok())
        return false;
    // Reached only after a good read; a failed one leaves the old direction in place.
    m_direction = direction;
    // The end marker's read is not checked: the placed entity's record decides.
    int32_t marker = 0;
    RecordIo::Reader(stream).Int(marker);
    return ItemEntity::LoadState(stream);
}
