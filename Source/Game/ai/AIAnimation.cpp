// The creature's animation choice of every frame: the landing and fall stun, death, then the
// animation of its movement state, and which animations play.
#include "Source/Game/ai/AI.h"

#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/world/World.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Animation numbers of the global table.
constexpr int32_t kMove = 1;
constexpr int32_t kStop = 2;
constexpr int32_t kCantDo = 3;
constexpr int32_t kClimb = 4;
constexpr int32_t kClimbDown = 5;
constexpr int32_t kClimbLadder = 6;
constexpr int32_t kClimbLadderDown = 7;
constexpr int32_t kAction = 8;
constexpr int32_t kJump = AI::kAnimJump;
constexpr int32_t kJumpEnd = 12;
constexpr int32_t kDies = 13;
constexpr int32_t kDiesEnd = 14;
constexpr int32_t kEat = 15;
constexpr int32_t kIdle = 16;
constexpr int32_t kIdle1 = 17;
constexpr int32_t kIdle2 = 18;
constexpr int32_t kSleep = 19;
constexpr int32_t kFall = 20;
constexpr int32_t kEscape = 24;
constexpr int32_t kRun = 25;
constexpr int32_t kVoduv = 28;
constexpr int32_t kSwim = 30;
// Animations numbered from here on are a kind's own; the state choice leaves them alone.
constexpr int32_t kFirstOwnAnimation = 40;
// Seconds of standing between idle variants, and before the idle animation starts.
constexpr int32_t kIdleVariantPeriod = 15;
constexpr float kStopBeforeIdle = 5.0f;

// A range test, so the jump states have to stay consecutive, with kStateJumpUp the lowest and
// kStateLongJump the highest.
bool IsJumpState(int32_t state) { return state >= AI::kStateJumpUp && state <= AI::kStateLongJump; }
} // namespace

bool AI::HasAnimationAt(int32_t index) const { return GetAnimation(index) != nullptr; }

// A missing animation counts as finished, so a state that waits for an animation the creature
// lacks moves on instead of hanging.
bool AI::IsAnimationFinished(int32_t index) const
{
    const IAnimation* animation = GetAnimation(index);
    return !animation || animation->IsFinished();
}

// Unlike ShowLooping this has no test for the animation already showing, so the callers compare
// m_animationIndex first; without that a one-shot would be set again every frame.
void AI::ShowOnce(int32_t index)
{
    SetAnimation(index);
    PlayCurrentAnimation(false);
}

void AI::ShowLooping(int32_t index)
{
    // The early return makes this cheap to call every frame and keeps a running loop from being
    // reset. It also means that a one-shot already showing under this number is not turned into a
    // loop.
    if (m_animationIndex == index)
        return;
    SetAnimation(index);
    PlayCurrentAnimation(true);
}

// The margin is measured in half screens from the screen centre, and 1 is the screen edge. On a
// screen 800 wide a margin of 1.5 accepts sx from -200 to 1000. Only the position point is tested,
// not the body's box.
bool AI::IsNearView(float margin, bool zoomTest) const
{
    // With the zoom test on, a far zoom answers false wherever the creature is.
    if (zoomTest)
        if (const Scale* scale = Scale::InstanceIfExists(); scale && scale->IsFarZoom())
            return false;
    // The creature's own world comes first, then the current one; with neither there is no view to
    // measure against and the answer is true.
    const World* world = GetWorld() ? GetWorld() : CurrentWorld;
    if (!world)
        return true;
    const IRenderWorld::View view = world->GetRenderView();
    const float zoom = Scale::GetZoom();
    const vec2f half(0.5f * static_cast<float>(view.screenSize.x), 0.5f * static_cast<float>(view.screenSize.y));
    const float sx = (m_position.x + view.cameraOffset.x) * zoom;
    const float sy = (m_position.y + view.cameraOffset.y) * zoom;
    return std::fabs(sx - half.x) <= margin * half.x && std::fabs(sy - half.y) <= margin * half.y;
}

// Runs each frame while m_fallStunned is set. UpdatePhysics leaves the walk velocity out of the
// step during that time, so every way out of here has to clear the flag or the creature stays
// rooted.
void AI::PickFallStunAnimation()
{
    if (!HasAnimationAt(kAnimFallEnd))
    {
        m_fallStunned = false;
        return;
    }
    // Only the fast fall leads into the end animation. The falling sound is stopped here, at the
    // moment of impact, and the switch to kAnimFallEnd keeps this branch from running again on the
    // next frame.
    if (m_animationIndex == kAnimFallFast)
    {
        if (SoundInstance* scary = GetSound(kSoundScary))
            scary->Stop(0.0f);
        PlaySoundSlot(kSoundExtremeFall);
        ShowOnce(kAnimFallEnd);
    }
    else if (m_animationIndex != kAnimFallEnd)
        m_fallStunned = false;
    if (m_animationIndex == kAnimFallEnd && IsAnimationFinished(kAnimFallEnd))
        m_fallStunned = false;
}

// Ends m_landing, which holds back walking just as the stun does. A creature with a kJumpEnd
// animation plays that; one without it plays out the rest of the jump that OnAnimationEvent
// paused.
void AI::PickLandingAnimation()
{
    if (HasAnimationAt(kJumpEnd))
    {
        // kStop and kFall are what the falling state shows for drops of up to two cells, so the
        // landing starts from them. Any other animation except kJumpEnd itself ends the landing at
        // once.
        if (m_animationIndex == kStop || m_animationIndex == kFall)
            ShowOnce(kJumpEnd);
        else if (m_animationIndex == kJumpEnd)
        {
            if (IsAnimationFinished(kJumpEnd))
                m_landing = false;
        }
        else
            m_landing = false;
        return;
    }
    // Releasing the pause lets the tail of the jump serve as the landing, and the flag falls on a
    // later frame when the jump is finished.
    IAnimation* jump = GetAnimation(kJump);
    if (!jump || m_animationIndex != kJump)
        m_landing = false;
    else if (jump->IsPaused())
        jump->SetPaused(false);
    else if (jump->IsFinished())
        m_landing = false;
}

// Steps through kDies, then kDiesEnd, one stage per call, using the current animation number as
// its only memory. The body becomes removable after the last stage the creature has, unless
// KeepsBodyWhenDead says otherwise.
void AI::PickDeathAnimation()
{
    if (m_animationIndex == kDies)
    {
        if (IsAnimationFinished(kDies) && HasAnimationAt(kDiesEnd))
            ShowOnce(kDiesEnd);
        else if (!HasAnimationAt(kDiesEnd) && IsAnimationFinished(kDies) && !KeepsBodyWhenDead())
            m_removable = true;
    }
    else if (m_animationIndex == kDiesEnd)
    {
        if (IsAnimationFinished(kDiesEnd) && !KeepsBodyWhenDead())
            m_removable = true;
    }
    else
        ShowOnce(HasAnimationAt(kDies) ? kDies : kDiesEnd);
}

void AI::PickStandingAnimation()
{
    const int32_t seconds = static_cast<int32_t>(m_standingTime);
    const bool onVariant = m_animationIndex == kIdle1 || m_animationIndex == kIdle2;
    // True during the last second of each period: with 15 seconds that is 14 to 15, 29 to 30 and
    // so on. The onVariant test keeps a variant from being replaced on the following frames of
    // that same second.
    if (seconds % kIdleVariantPeriod == kIdleVariantPeriod - 1 && !onVariant)
    {
        const bool first = HasAnimationAt(kIdle1), second = HasAnimationAt(kIdle2);
        if (first || second)
        {
            const int32_t picked = first && second ? (std::rand() % 2 == 0 ? kIdle1 : kIdle2) : first ? kIdle1 : kIdle2;
            ShowOnce(picked);
        }
        else
            ShowLooping(HasAnimationAt(kIdle) ? kIdle : kStop);
        return;
    }
    // The first five seconds show the plain stop. After that a variant plays to its end before the
    // idle loop returns, and a creature without an idle animation keeps what it shows.
    if (m_standingTime < kStopBeforeIdle)
        ShowLooping(kStop);
    else if (onVariant)
    {
        if (IsAnimationFinished(m_animationIndex))
            ShowLooping(kIdle);
    }
    else if (HasAnimationAt(kIdle))
        ShowLooping(kIdle);
}

void AI::PickClimbingAnimation()
{
    // Rows grow downwards, so a target in row 3 seen from row 5 gives -2, which means up. Without
    // a target the offset is 0 and the animation stays as it is.
    const int32_t offset = m_targetCell == kNoCell ? 0 : m_targetCell.y - m_positionCell.y;
    // Ladder and plain climbing count as the same direction, so stepping on or off a ladder midway
    // does not switch the animation; only a change of direction does.
    const bool up = m_animationIndex == kClimb || m_animationIndex == kClimbLadder;
    const bool down = m_animationIndex == kClimbDown || m_animationIndex == kClimbLadderDown;
    if (!up && offset < 0)
        ShowLooping(m_onLadder && HasAnimationAt(kClimbLadder) ? kClimbLadder : kClimb);
    else if (offset > 0 && !down)
        ShowLooping(m_onLadder && HasAnimationAt(kClimbLadderDown) ? kClimbLadderDown : kClimbDown);
    else if (offset != 0 && !up && !down)
        PlayCurrentAnimation(true);
}

void AI::PickStateAnimation()
{
    const bool moving = m_walkVelocity.x != 0.0f;
    // Liquid goes before the state. Depth is counted in fifths of a cell, so a body off the ground
    // in three fifths or more swims, unless it is jumping.
    if (m_swimming || (IsActiveMovementState(m_state) && m_liquidDepth > 2 && !m_onGround && !IsJumpState(m_state)))
    {
        ShowLooping(HasAnimationAt(kSwim) ? kSwim : kClimb);
        return;
    }
    switch (m_state)
    {
    case kStateStanding:
    case kStateWaitingForPath: PickStandingAnimation(); return;
    case kStateWorking:
    case kStateAttacking:
        // The action is replayed as a one-shot each time it finishes, so each pass runs to its
        // end.
        if (m_animationIndex != kAction)
            ShowOnce(kAction);
        else if (IsAnimationFinished(kAction))
            PlayCurrentAnimation(false);
        return;
    case kStateCrafting: ShowLooping(HasAnimationAt(kVoduv) ? kVoduv : kAction); return;
    case kStateWalking:
    case kStateCentring:
    case kStateToLeftSide:
    case kStateToRightSide:
    case 48:
        // The gait is chosen only when none of the three moving animations shows. A creature that
        // starts to flee or speeds up while walking therefore keeps its present gait until another
        // animation has come between.
        if (!moving)
            ShowLooping(kStop);
        else if (m_animationIndex != kMove && m_animationIndex != kEscape && m_animationIndex != kRun)
        {
            if (m_activity == kActivityFleeing && HasAnimationAt(kEscape))
                ShowLooping(kEscape);
            else if (m_speedFactor > 1.1f && HasAnimationAt(kRun))
                ShowLooping(kRun);
            else
                ShowLooping(kMove);
        }
        return;
    case kStateSleeping: ShowLooping(kSleep); return;
    case kStateJumpUp:
    case kStateJumpAcross:
    case kStateLongJump:
        if (m_animationIndex != kJump)
            ShowOnce(kJump);
        return;
    case kStateClimbing:
    case kStateHanging: PickClimbingAnimation(); return;
    case kStateFalling:
        // A fall with sideways movement, or in water of level 2 or more, leaves the switch for the
        // common ending below.
        if (!moving && m_waterLevel < 2)
        {
            const float cell = CellSize();
            // With cells of 40, a fall of 30 shows the stop, 60 the fall and 90 the fast fall,
            // which PickFallStunAnimation needs to find on impact.
            if (m_fallDistance > 2.0f * cell)
            {
                // ShowLooping would ignore the repeat by itself, but the sound would start again
                // every frame without this test.
                if (m_animationIndex != kAnimFallFast)
                {
                    PlaySoundSlot(kSoundScary);
                    ShowLooping(kAnimFallFast);
                }
            }
            else if (m_fallDistance > cell)
                ShowLooping(kFall);
            else
                ShowLooping(kStop);
            return;
        }
        break;
    case kStateRefusing:
        // The animation decides how long this state lasts: it goes back to standing when the
        // animation ends, or at once if the creature has none. Eating works the same way.
        if (m_animationIndex != kCantDo && HasAnimationAt(kCantDo))
            ShowOnce(kCantDo);
        else if (m_animationIndex != kCantDo || IsAnimationFinished(kCantDo))
            ChangeState(kStateStanding);
        return;
    case kStateEating:
        if (m_animationIndex != kEat && HasAnimationAt(kEat))
            ShowOnce(kEat);
        else if (m_animationIndex != kEat || IsAnimationFinished(kEat))
            ChangeState(kStateStanding);
        return;
    case kStateMoveAnimation: ShowLooping(kMove); return;
    case 35:
    // The animation is left untouched. A timed idle gets here only with m_idleFreezesAnimation
    // set, since OnAnimationEvent handles the plain one itself.
    case kStateTimedIdle: return;
    default: break;
    }
    // Every other state stands, unless an idle or an unfinished jump still shows.
    const int32_t current = m_animationIndex;
    if (current == kIdle1 || current == kIdle2)
    {
        if (IsAnimationFinished(current))
            ShowLooping(kIdle);
        return;
    }
    // An unfinished jump is left to play out; cutting to the stop here would break it off in the
    // air.
    if (current == kStop || current == kIdle || (current == kJump && !IsAnimationFinished(kJump)))
        return;
    ShowLooping(kStop);
}

void AI::OnAnimationEvent(float dt)
{
    (void)dt;
    // 1
    m_previousAnimation = m_animationIndex;
    // Stun and landing are chosen ahead of death below, so they have to be cleared first or they
    // would hold back the death animation.
    if (m_dead)
    {
        StopAllSounds();
        m_fallStunned = false;
        m_landing = false;
    }
    // 2: the ambient sound plays on while the creature is there.
    if (SoundInstance* ambient = m_sounds[static_cast<size_t>(kSoundAmbient)].Get(); ambient && !ambient->IsPlaying())
        ambient->Start(m_position, -1.0f, false);
    // 3: a jump held at its end lands once the creature stands again.
    if (m_onGround && !m_landing && IsJumpState(m_state) && m_walkVelocity.y >= 0.0f)
        if (const IAnimation* jump = GetAnimation(kJump); jump && jump->IsPaused())
            m_landing = true;
    // 4
    const bool plainTimedIdle = m_state == kStateTimedIdle && !m_idleFreezesAnimation;
    // The order is the priority: stun, landing, death, then the state.
    if (m_fallStunned)
        PickFallStunAnimation();
    else if (m_landing)
        PickLandingAnimation();
    else if (m_state == kStateDead)
        PickDeathAnimation();
    else if (!plainTimedIdle)
    {
        // Only the state choice respects a kind's own animation; the stun, the landing, death and
        // a plain timed idle still replace it.
        if (m_animationIndex < kFirstOwnAnimation)
            PickStateAnimation();
    }
    else
        ShowLooping(kStop);
    // 5: the jump holds at its end, its last marker.
    if (m_animationIndex == kJump)
        if (IAnimation* jump = GetAnimation(kJump);
            jump && (jump->GetEvent() == "jump" || jump->GetEvent() == "jump_end"))
        {
            // The marker has to be cleared with the pause, or the next frame would pause the jump
            // again right after the landing released it.
            jump->ClearEvent();
            jump->SetPaused(true);
        }
    // 6: only the current animation plays; it starts again when it never ran or a loop stopped.
    for (size_t index = 0; index < m_animations.size(); ++index)
        if (IAnimation* animation = m_animations[index].Get();
            animation && static_cast<int32_t>(index) != m_animationIndex && animation->IsPlaying())
            animation->Stop();
    if (IAnimation* current = GetCurrentAnimation())
    {
        // A paused animation is left out of both tests so that the held jump stays held, and a
        // finished one-shot is not started again.
        const bool neverStarted = !current->IsPlaying() && !current->IsFinished() && !current->IsPaused();
        if (neverStarted || (current->IsLooping() && !current->IsPlaying() && !current->IsPaused()))
            PlayCurrentAnimation(true);
    }
    // 7
    for (Ref<SoundInstance>& sound : m_sounds)
        if (sound)
            sound->SetPosition(m_position);
}
