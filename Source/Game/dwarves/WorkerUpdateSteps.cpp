// Steps of the dwarf's frame around the movement base: the jetpack's flying flag, the carried
// count told to the peers, what follows the dwarf (the rising text of a skill gain, attached auras, the dust of a climber, the
// speech bubble), the body's clean-ups before it moves (the reached shelter cell, the extra
// skeleton, a block the dwarf is stuck inside), the ladders a dwarf with autoladders plants, the
// climbing speed, and after the move the panting of a long climb and the stuck check.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <cstddef>

namespace
{
constexpr int32_t kFollowEffectLayer = 97;
// Climbing steps after which a dwarf pants: on a wall, on a ladder.
constexpr int32_t kWallStepsToPant = 4;
constexpr int32_t kLadderStepsToPant = 9;
// Growth of the climbing skill when the panting starts.
constexpr float kPantingClimbGrowth = 3.0f;
constexpr float kPantingFade = 1.0f;
// Frames without progress after which a walker or climber counts as stuck.
constexpr int32_t kStuckFrames = 7;
// The deepest water in which a climber still raises dust.
constexpr int32_t kDustWaterLevel = 2;
constexpr float kMaxClimbSpeed = 3.0f;
// The placed item a dwarf with autoladders leaves where it climbs.
constexpr const char* kWorkerLadder = "worker_ladder";

bool HasWorkerLadderAt(const World& world, const vec2i& cell)
{
    const uint32_t ladder = HashName(kWorkerLadder);
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->GetItem() && entity->GetItem()->name.Hash() == ladder &&
            entity->GetCellPos() == cell)
            return true;
    return false;
}
} // namespace

// Attaches an extra skeleton that the frame steps with the dwarf (none of the dwarf's own
// operations attaches one); null detaches it.
void Worker::SetExtraSkeleton(SpineAnimationEntity* skeleton)
{
    m_record.extraSkeleton = Ref<SpineAnimationEntity>(skeleton);
}

void Worker::UpdateFlyingFlag()
{
    const int32_t state = GetState();
    const vec2i& at = GetOccupiedCell();
    const bool movingWay = state == kStateWalking || IsMovementState6To8(state) || state == kStateClimbing;
    SetFlying(HasJetpack() && state != kStateAttacking && !IsSteered() &&
              (movingWay || !CanEnterCell(at.x, at.y, true, true)));
}

void Worker::SyncCarriedCount()
{
    if (IsRemoteReplica() || !GameSession::IsNetworkGame())
        return;
    const auto carried = static_cast<int32_t>(m_record.carried.size());
    if (carried == m_record.syncedCarried)
        return;
    m_record.syncedCarried = carried;
    SendAppearance(0, 0, 1);
}

void Worker::UpdateFloatingText()
{
    if (!m_floatingText)
        return;
    // The text rises from beside the dwarf's middle wherever the dwarf goes, until it has finished.
    const vec2f at = GetExactPosition();
    const vec2f beside(at.x - static_cast<float>(GetWidth()), at.y - static_cast<float>(GetHeight()) * 0.5f);
    IWorkerTexts* texts = IWorkerTexts::Get();
    if (!texts || !texts->FollowText(*m_floatingText, beside))
        m_floatingText = nullptr;
}

void Worker::UpdateAttachedEffects(float dt)
{
    Effecter* effects = Effecter::InstanceIfExists();
    const vec2f at = GetExactPosition();
    for (size_t i = 0; i < m_record.timedEffects.size();)
    {
        TimedEffectRecord& record = m_record.timedEffects[i];
        record.remaining -= dt;
        const bool timed = record.active != 0;
        const bool over = timed ? record.remaining <= 0.0f : (!effects || effects->IsFinished(record.effectIndex));
        if (over)
        {
            if (effects && record.effectIndex != -1)
                effects->Stop(record.effectIndex);
            m_record.timedEffects.erase(m_record.timedEffects.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (effects && record.effectIndex != -1)
            effects->SetPosition(record.effectIndex, vec2f(at.x + record.offsetX, at.y + record.offsetY));
        ++i;
    }
}

void Worker::UpdateGroundEffect()
{
    Effecter* effects = Effecter::InstanceIfExists();
    const bool dusty = GetState() == kStateClimbing && m_record.moveMode != kMoveWall &&
                       m_record.moveMode != kMoveSideEdge && GetWaterLevel() <= kDustWaterLevel;
    const vec2f at = GetExactPosition();
    if (!dusty)
    {
        if (effects && m_record.groundEffect != -1)
            effects->Stop(m_record.groundEffect);
        m_record.groundEffect = -1;
        return;
    }
    if (!effects)
        return;
    if (m_record.groundEffect == -1)
        m_record.groundEffect =
            effects->Play("ground", &at, true, false, 0.0f, kFollowEffectLayer, 0.0f, false, false, 0.0f, 0.0f);
    else
        effects->SetPosition(m_record.groundEffect, at);
}

void Worker::UpdateSpeechBubble()
{
    if (m_record.speechBubble == -1)
        return;
    // The bubble points at the dwarf while it can be seen; a dwarf off screen drops it.
    if (IsCellOnScreen())
        DwarfNotices::MoveBubble(m_record.speechBubble, GetExactPosition());
    else
    {
        DwarfNotices::RemoveBubble(m_record.speechBubble);
        m_record.speechBubble = -1;
    }
}

void Worker::UpdateBeforeMovement(float dt)
{
    // A dwarf that moved on has left the shelter cell it reached.
    if (IsCellChanged())
        m_record.reachedCell = CellPos{0, 0};
    if (SpineAnimationEntity* extra = m_record.extraSkeleton.Get())
        extra->Update(dt, false);
    // A dwarf standing inside a block (sand fell on it, a block was built over it) breaks it,
    // unless the block is a resource spring. A door counts as open here: the dwarf passes it.
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const vec2i& at = GetOccupiedCell();
    if (m_frame.solidCell && world && world->IsInside(at.x, at.y) &&
        world->IsCellBlocked(at.x, at.y, true, false, InvalidCellPosition) &&
        !world->FrontBlockHasProperty(at.x, at.y, Prop_spawn_resource))
        world->CrashBlock(at.x, at.y, -1, 0, 0, false, true);
}

// The cell the ladder goes in: the dwarf's own cell or the one above; false for none.
bool Worker::FindAutoladderCell(const World& world, vec2i& out) const
{
    const vec2i c = GetOccupiedCell();
    if (!world.IsInside(c.x, c.y))
        return false;
    if (CanClimbAt(c.x, c.y))
    {
        // The next cell of the path (the goal once no point is left) is one the dwarf cannot
        // enter: the ladder goes where it hangs now.
        const vec2i& target = GetTargetCell();
        const vec2i next = target == kNoCell ? GetPathGoal() : target;
        if (world.IsInside(next.x, next.y) && !CanEnterCell(next.x, next.y, false, true))
        {
            out = c;
            return true;
        }
    }
    // In the open air without a hold or a floor.
    else if (!CanEnterCell(c.x, c.y, false, true) && !world.HasFrontBlock(c.x, c.y))
    {
        out = c;
        return true;
    }
    // Standing in a block (a plank, a platform) below free air: the ladder goes above.
    if (world.HasFrontBlock(c.x, c.y) && world.IsInside(c.x, c.y - 1) && !world.HasFrontBlock(c.x, c.y - 1))
    {
        out = vec2i(c.x, c.y - 1);
        return true;
    }
    return false;
}

// Plants a ladder where a dwarf wearing autoladders climbs a planned ladder point.
void Worker::UpdateAutoladders()
{
    const int32_t state = GetState();
    if (!(state == kStateWalking || (state == kStateClimbing && m_record.moveMode == 0)) || !HasAutoladders() ||
        !MayClimbUp() || !MayClimbDown())
        return;
    World* world = GetWorld() ? GetWorld() : CurrentWorld;
    const PathContainer* path = GetPath();
    if (!world || !path || path->points.empty())
        return;
    // Only a path planned over ladder points (the search's autoladder mark) gets ladders.
    const PathPoint* first = path->GetPointAt(0);
    const PathPoint* last = path->GetLastPoint();
    if (!(last && last->hold) && !(first && first->hold))
        return;
    vec2i cell;
    if (!FindAutoladderCell(*world, cell) || HasWorkerLadderAt(*world, cell))
        return;
    if (Item* ladder = world->FindItem(HashString(kWorkerLadder)))
        world->CreateItemEntity(ladder, CellPos{cell.x, cell.y}, nullptr, -1);
}

void Worker::ApplyClimbingSpeed()
{
    if (GetState() != kStateClimbing)
        return;
    // The skill makes the climb faster by its share: f / v = 1 + s.
    const float skill = GetSkillEfficiency(Prop_climber);
    SetSpeedFactor(std::clamp(skill == 0.0f ? 1.0f : skill + 1.0f, 0.0f, kMaxClimbSpeed));
}

void Worker::UpdateAfterMovement()
{
    Sounds* sounds = Sounds::InstanceIfExists();
    auto* panting = static_cast<SoundInstance*>(m_frame.breathSoundInstance.Get());
    if (GetState() == kStateClimbing)
    {
        if (IsCellChanged() && GetVelocity().y != 0.0f)
            ++m_record.breathCounters[IsOnLadder() ? 0 : 1];
        if ((m_record.breathCounters[1] > kWallStepsToPant || m_record.breathCounters[0] > kLadderStepsToPant) &&
            !m_record.breathSound)
        {
            m_record.breathSound = 1;
            if (sounds)
                m_frame.breathSoundInstance =
                    Ref<ReferenceCount>(sounds
                                            ->Play(String(m_record.gender == 1 ? "female_tired" : "dwarf_breath"),
                                                   GetExactPosition(), vec2f(0.0f, 0.0f))
                                            .Get());
            GrowSkill(Prop_climber, kPantingClimbGrowth);
        }
        else if (panting)
            panting->SetPosition(GetExactPosition());
    }
    else
    {
        m_record.breathCounters = {0, 0};
        if (panting && sounds)
            sounds->FadeOutInstance(panting, kPantingFade);
        m_frame.breathSoundInstance = nullptr;
        m_record.breathSound = 0;
    }

    if (!IsSteered() && ((GetState() == kStateWalking && GetStuckFramesX() > kStuckFrames) ||
                         (GetState() == kStateClimbing && GetStuckFramesY() > kStuckFrames)))
        OnStuck();
}
