// The trolley's run along its segment, its stop points, its network parameters and its record.
#include "Source/Game/buildings/TrolleyEntity.h"

#include "Source/Game/buildings/RailManager.h"
#include "Source/Game/buildings/Rails.h"
#include "Source/Game/buildings/TrolleySwitchEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "core/HashString.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"

#include <algorithm>
#include <cmath>

// Rolls a trolley along its rail segment to a target cell. MoveTo stores the target and direction;
// Update then waits out a start delay, picks a free stop point, moves a bounded step and, on
// reaching the stop, centres the trolley and resets the segment's turnouts. In a network game the
// machine whose flag is 0 does this and sends positions, while the others only apply them.
// Direction, busy state and target travel as separate parameters. Changes of cell and removal make
// the segment rescan.
REGISTER_GAME_OBJECT(TrolleyEntity)

namespace
{
constexpr uint32_t kParamTrolleyState = HashName("TrolleyEntityState");
constexpr uint32_t kParamTrolleyBusy = HashName("TrolleyEntityBusy");
constexpr uint32_t kParamTrolleyGoto = HashName("TrolleyEntityGoto");
constexpr float kTrolleyCell = 60.0f;

// Cell 2 has its centre at 2 * 60 + 30 = 150. FindStopPoint divides by the same 60 to get the cell
// back, so both must use one size.
vec2i TrolleyCellCentre(const vec2i& cell)
{
    return vec2i(static_cast<int32_t>(std::lround(static_cast<float>(cell.x) * kTrolleyCell + kTrolleyCell / 2.0f)),
                 static_cast<int32_t>(std::lround(static_cast<float>(cell.y) * kTrolleyCell + kTrolleyCell / 2.0f)));
}

bool TrolleySending() { return GameSession::IsNetworkGame() && NetNotifyFlag; }
} // namespace

TrolleyEntity::TrolleyEntity() { SetDrawLayer(kDrawLayer); }

TrolleyEntity::~TrolleyEntity()
{
    StopSparks();
    if (m_sound)
        m_sound->Stop(0.0f);
}

void TrolleyEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    m_speed = item ? item->properties.GetFloat(Prop_speed, kDefaultSpeed, kDefaultSpeed) : kDefaultSpeed;
}

// Only the column decides the direction: from x 5 a target at x 9 means right, and a target in the
// same column means stopped, whatever its row.
void TrolleyEntity::MoveTo(const vec2i& cell, float factor)
{
    m_speedFactor = factor;
    m_target = cell;
    const int32_t x = GetCellPos().x;
    SetMoveDirection(x < cell.x ? kRight : (cell.x < x ? kLeft : kStopped));
    if (TrolleySending())
        SetIntPair(kParamTrolleyGoto, cell.x, cell.y);
}

void TrolleyEntity::SetMoveDirection(int32_t direction)
{
    // Compared before the field is overwritten, so the parameter goes out only on a real change.
    if (TrolleySending() && direction != m_direction)
        SetIntParam(kParamTrolleyState, direction, false);
    m_direction = direction;
    if (direction != kStopped)
    {
        if (GetFlag() == 0)
            SetBusy(true);
        return;
    }
    // Stopping pulls x to the centre of the current cell and keeps y: x 137 in cell 2 becomes 150.
    // This happens even if the trolley was already stopped.
    StopSparks();
    const vec2f at = GetTransform()->GetPosition();
    GetTransform()->SetPosition(vec2f(static_cast<float>(GetCellPos().x) * kTrolleyCell + kTrolleyCell / 2.0f, at.y));
}

void TrolleyEntity::SetBusy(bool busy)
{
    // A flagged copy changes only its own busy value; the machine with flag 0 is the one that
    // publishes it.
    if (GetFlag() == 0 && GameSession::IsNetworkGame())
        SetBool(kParamTrolleyBusy, busy);
    m_busy = busy ? 1 : 0;
}

void TrolleyEntity::StopSparks()
{
    Effecter* effects = Effecter::InstanceIfExists();
    for (int32_t& spark : m_sparks)
    {
        if (spark >= 0 && effects)
            effects->Stop(spark);
        // The handle is cleared even when the effecter is gone, since new sparks start only while
        // both handles are negative.
        spark = -1;
    }
}

void TrolleyEntity::SetCellXY(int32_t x, int32_t y)
{
    // The base call comes first so that the trolley is already at its new cell when the segment
    // rescans.
    ItemEntity::SetCellXY(x, y);
    if (RailManager* rails = RailManager::InstanceIfExists())
        if (Rails* segment = rails->Find(vec2i(x, y)))
            segment->Rescan();
}

void TrolleyEntity::OnFirstUpdate(float dt)
{
    ItemEntity::OnFirstUpdate(dt);
    // A trolley that still has no segment at its first update gets another chance through a rescan
    // at its cell.
    if (!m_segment)
        if (RailManager* rails = RailManager::InstanceIfExists())
            if (Rails* segment = rails->Find(GetCellPos()))
                segment->Rescan();
}

// A value of an unexpected kind is ignored. The busy state and target are written straight to the
// fields, which publishes nothing; a received target does not start a run, because the direction
// arrives as its own parameter.
void TrolleyEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash == kParamTrolleyState && value.kind == NetParamValue::kInt)
    {
        // SetMoveDirection can itself publish the direction, hence the send switch around it. Keep
        // push and pop paired, or the switch stays changed for later code.
        PushNetworkSendSwitch();
        SetMoveDirection(value.a);
        PopNetworkSendSwitch();
    }
    else if (nameHash == kParamTrolleyBusy && (value.kind == NetParamValue::kBool || value.kind == NetParamValue::kInt))
        m_busy = value.a != 0 ? 1 : 0;
    else if (nameHash == kParamTrolleyGoto && value.kind == NetParamValue::kIntPair)
        m_target = vec2i(value.a, value.b);
}

void TrolleyEntity::UpdateSparksAndSound()
{
    const Item* item = GetItem();
    Effecter* effects = Effecter::InstanceIfExists();
    const vec2f at = GetTransform()->GetPosition();
    const BBox& box = GetTransform()->GetSize();
    // The sparks sit 35 percent of the width to either side: a trolley 100 wide at x 200 has them
    // at 165 and 235. Both points are worked out each time so the effects follow the trolley.
    const vec2f left(at.x - 0.35f * box.GetWidth(), at.y + 0.6f * box.GetHeight());
    const vec2f right(at.x + 0.35f * box.GetWidth(), at.y + 0.6f * box.GetHeight());
    if (item && effects && m_sparks[0] < 0 && m_sparks[1] < 0)
    {
        const String name = item->GetParam(HashString("wheelspark"));
        m_sparks[0] =
            effects->Play(name.c_str(), &left, true, false, -1.0f, kSparkLayer, 0.0f, false, false, 0.0f, 0.0f);
        m_sparks[1] =
            effects->Play(name.c_str(), &right, true, false, -1.0f, kSparkLayer, 0.0f, false, false, 0.0f, 0.0f);
    }
    if (effects)
    {
        if (m_sparks[0] >= 0)
            effects->SetPosition(m_sparks[0], left);
        if (m_sparks[1] >= 0)
            effects->SetPosition(m_sparks[1], right);
    }
    // The sound is started once and then moved along; if no sound came back, the next moving frame
    // tries again.
    if (!m_sound)
    {
        if (Sounds* sounds = Sounds::InstanceIfExists())
            m_sound = sounds->Play(String("trolley"), at, vec2f(0.0f, 0.0f));
    }
    else
        m_sound->SetPosition(at);
}

// Finds the free cell nearest the target by walking back towards the trolley. Going from x 2 to x
// 8, with one trolley standing at 8 and another rolling to 7, the stop is 6. It needs a segment
// and runs every moving frame, so the stop follows changes in what the other trolleys occupy.
void TrolleyEntity::FindStopPoint()
{
    // The target's centre is the fallback: it stands when the trolley is already in that column,
    // when the target lies off the segment or when no free cell is found.
    m_stopPoint = TrolleyCellCentre(m_target);
    const int32_t x = GetCellPos().x;
    if (m_target.x == x)
        return;
    std::vector<vec2i> occupied;
    for (const Ref<TrolleyEntity>& other : m_segment->GetTrolleys())
    {
        if (other.Get() == this)
            continue;
        // A rolling trolley reserves the cell where it will stop, not the one it is passing; a
        // stop at 450 gives cell 7.
        if (other->m_direction != kStopped)
            occupied.push_back(vec2i(other->m_stopPoint.x / static_cast<int32_t>(kTrolleyCell),
                                     other->m_stopPoint.y / static_cast<int32_t>(kTrolleyCell)));
        else
            occupied.push_back(other->GetCellPos());
    }
    const int32_t back = m_target.x < x ? 1 : -1;
    for (vec2i candidate = m_target; m_segment->Contains(candidate); candidate.x += back)
    {
        if (std::find(occupied.begin(), occupied.end(), candidate) == occupied.end())
        {
            m_stopPoint = TrolleyCellCentre(candidate);
            return;
        }
    }
}

void TrolleyEntity::Update(float dt)
{
    if (GameSession::IsNetworkGame())
    {
        SendDirtyParams();
        // The sync object is made on the first network update and kept, as it carries its own
        // state between frames.
        if (!m_positionSync)
        {
            const BaseIdentifierItem* identity = GetIdentity();
            m_positionSync = std::make_unique<NetPositionSync>(
                identity ? identity->GetIdentifier() : 0, 5, 100, kSyncInterval, kSyncMessage,
                [this](const vec2f& position) { Entity::SetPosition(position); });
        }
        // A copy takes its position from the network and leaves here, so the base update, the
        // sparks and the movement below do not run on it.
        if (GetFlag() != 0)
        {
            m_positionSync->Apply(dt);
            return;
        }
        // The position sent is the one from before this frame's step.
        m_positionSync->SetPosition(GetTransform()->GetPosition());
        m_positionSync->Send(dt);
    }
    ItemEntity::Update(dt);
    if (IsRemoveMarked() && m_segment)
        m_segment->Rescan();
    // Once removal is ordered the trolley is held still and busy on every update.
    if (IsRemovalOrdered())
    {
        SetMoveDirection(kStopped);
        SetBusy(true);
        return;
    }
    if (m_direction == kStopped)
    {
        SetBusy(false);
        if (m_sound)
        {
            m_sound->Stop(0.0f);
            m_sound = nullptr;
        }
        return;
    }
    SetBusy(true);
    // The delay runs down only while a direction is set, so it holds back the start of each run
    // and is not used up while standing.
    m_startDelay -= dt;
    if (m_startDelay > 0.0f)
        return;
    UpdateSparksAndSound();
    if (m_segment)
        FindStopPoint();
    const float oldX = GetTransform()->GetPosition().x;
    const float stopX = static_cast<float>(m_stopPoint.x);
    // The stop point may lie on the other side of the trolley once occupied cells are skipped, so
    // the direction is taken anew from it. Writing the field directly avoids publishing this.
    m_direction = oldX <= stopX ? kRight : kLeft;
    // The cap keeps a long frame from making a big jump, and the lower bound turns a negative
    // factor into no movement, not a reversal.
    float step = std::clamp(m_speed * dt * m_speedFactor, 0.0f, kMaxStep);
    if (m_direction == kLeft)
        step = -step;
    GetTransform()->Translate(vec2f(step, 0.0f));
    const float newX = GetTransform()->GetPosition().x;
    // Arrival means reaching or crossing the stop within this step: from 148 to 152 with a stop at
    // 150 counts, and the trolley is put back to 150.
    if ((stopX > oldX && newX >= stopX) || (stopX < oldX && newX <= stopX))
    {
        // Placed before stopping, because SetMoveDirection centres x on the current cell.
        Entity::SetPosition(vec2f(stopX, static_cast<float>(m_stopPoint.y)));
        SetMoveDirection(kStopped);
    }
    if (m_direction == kStopped)
    {
        // Reached only in the frame a run ends, so the turnouts are reset once per arrival and the
        // next run waits again.
        m_startDelay = kStartDelay;
        if (m_segment)
            for (const Ref<TrolleySwitchEntity>& turnout : m_segment->GetSwitches())
                turnout->SetDirection(TrolleySwitchEntity::kNone);
    }
}

// Jumps straight to the target without looking for a free cell and without resetting the turnouts.
void TrolleyEntity::Arrive()
{
    m_stopPoint = TrolleyCellCentre(m_target);
    Entity::SetPosition(vec2f(static_cast<float>(m_stopPoint.x), static_cast<float>(m_stopPoint.y)));
    SetMoveDirection(kStopped);
    m_startDelay = kStartDelay;
}

// The field order is the file format and must match LoadState. The two reserved values are written
// back as they were read, so loading and saving keeps them. The speed factor is not part of the
// record.
void TrolleyEntity::SaveState(IByteStream& stream)
{
    int32_t marker = kRecordMarker;
    RecordIo io = RecordIo::Writer(stream);
    io.Byte(m_busy).Int(m_target.x).Int(m_target.y).Int(m_direction).Int(m_reserved[0]).Int(m_reserved[1]);
    io.Float(m_startDelay).Int(marker);
    ItemEntity::SaveState(stream);
}

// The fields are read into locals first, so a record that breaks off among them leaves the trolley
// unchanged.
bool TrolleyEntity::LoadState(IByteStream& stream)
{
    uint8_t busy = 0;
    vec2i target;
    int32_t direction = 0;
    int32_t reserved[2] = {0, 0};
    float delay = 0.0f;
    RecordIo io = RecordIo::Reader(stream);
    io.Byte(busy).Int(target.x).Int(target.y).Int(direction).Int(reserved[0]).Int(reserved[1]).Float(delay);
    if (!io.Ok())
        return false;
    // The end marker's read is not checked: the placed entity's record decides.
    int32_t marker = 0;
    RecordIo::Reader(stream).Int(marker);
    m_busy = busy;
    m_target = target;
    m_reserved[0] = reserved[0];
    m_reserved[1] = reserved[1];
    m_startDelay = delay;
    const bool ok = ItemEntity::LoadState(stream);
    // Applied after the placed entity's record, since a stopped direction centres the trolley
    // using its cell and position, and any direction can change the busy state read above.
    SetMoveDirection(direction);
    return ok;
}
