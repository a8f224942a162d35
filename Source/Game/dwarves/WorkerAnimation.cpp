// The dwarf's animations: the choice of the frame's animation from its state, activity, weapon,
// load and health, the dwarf's own animation change and restart, and its reactions to the markers
// the playing animation passed (footsteps by the ground, the paused shield jump, the helmet).
// The "attack" marker is left to the work and attack routines.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/Activities.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace
{
// The slots of the animation names this file chooses among, looked up once.
struct Slots
{
    // Each lookup compares names one by one over the name tables, so it is done when the struct is
    // built and not for each frame.
    static int32_t Of(const char* name) { return Worker::AnimationSlot(name); }
    int32_t move = Of("move"), stop = Of("stop"), idle = Of("idle"), action = Of("action"), escape = Of("escape");
    int32_t run = Of("run"), swim = Of("swim"), climb = Of("climb"), fallFast = Of("fall_fast");
    int32_t diesEnd = Of("dies_end"), voduv = Of("voduv"), voduvShort = Of("voduv_short");
    int32_t voduvBack = Of("voduv_back"), voduvBack2 = Of("voduv_back2"), voduvBack3 = Of("voduv_back3");
    int32_t dance = Of("dance"), dance1 = Of("dance1"), pleasure = Of("pleasure"), bow = Of("bow");
    int32_t walkCarry = Of("walk_carry"), walkHappy = Of("walk_happy"), walkCarryShield = Of("walk_carry_shield");
    int32_t walkHappyShield = Of("walk_happy_shield"), walkShield = Of("walk_shield"), walkSad = Of("walk_sad");
    int32_t walkPistol = Of("walk_pistol"), walkRifle = Of("walk_rifle");
    int32_t runAttackPistol = Of("run_attack_pistol"), runAttackRifle = Of("run_attack_rifle");
    int32_t escapePistol = Of("escape_pistol"), escapeRifle = Of("escape_rifle"), escapeShield = Of("escape_shield");
    int32_t runAttack = Of("run_attack"), runAttackShield = Of("run_attack_shield");
    int32_t waterGather = Of("water_gather"), sitting = Of("sitting"), magicAttack = Of("magic_attack");
    int32_t climbDownSkill = Of("climb_down_skill"), rockClimbDownSkill = Of("rock_climb_down_skill");
    int32_t attackPistol = Of("attack_pistol"), attackPistolUp = Of("attack_pistol_up");
    int32_t attackPistolDown = Of("attack_pistol_down"), attackRifle = Of("attack_rifle");
    int32_t attackRifleUp = Of("attack_rifle_up"), attackRifleDown = Of("attack_rifle_down");
    int32_t stopPistol = Of("stop_pistol"), stopRifle = Of("stop_rifle"), idlePistol = Of("idle_pistol");
    int32_t idleRifle = Of("idle_rifle"), dialog = Of("dialog"), dialog5 = Of("dialog5"),
            dialogIdle = Of("dialog_idle");
    int32_t slideOff = Of("slide_off"), rockClimbIdle = Of("rock_climb_idle"), climbIdle = Of("climb_idle");
    int32_t attackSpear = Of("attack_spear"), attackMace = Of("attack_mace"), attackSword = Of("attack_sword");
    int32_t attackDagger = Of("attack_dagger"), digUp = Of("dig_up"), dig = Of("dig"), digDown = Of("dig_down");
    int32_t cut = Of("cut"), bowHeavy = Of("bow_heavy"), bowUp = Of("bow_up"), bowDown = Of("bow_down");
    int32_t catching = Of("catching"), stopShield = Of("stop_shield"), shieldBlock = Of("shield_block");
    int32_t idleShield = Of("idle_shield"), fly = Of("fly"), landing = Of("landing"), helmetOff = Of("helmet_off");
    int32_t jumpShield = Of("jump_shield"), extinguish = Of("extinguish_fire"), lowEnergy = Of("idle_energy_low");
    int32_t monkAttack = Of("monk_attack"), jetpack = Of("jetpack"), action1 = Of("action_1"), action2 = Of("action_2");
    int32_t rockClimb = Of("rock_climb"), rockClimbDown = Of("rock_climb_down"), rockClimbEnd = Of("rock_climb_end");
    int32_t rockClimbDownEnd = Of("rock_climb_down_end"), rockClimbDownEndSkill = Of("rock_climb_down_end_skill");
    int32_t climbEnd = Of("climb_end"), climbDownEnd = Of("climb_down_end");
    int32_t climbDownEndSkill = Of("climb_down_end_skill");
};

// The struct is built on the first call, which keeps the name search out of static initialisation;
// later calls return the same object.
const Slots& S()
{
    static const Slots slots;
    return slots;
}

constexpr int32_t kLongIdle = 16;
// Compared with a strict greater-than, so a dwarf exactly 5.0 s in its state still counts as newly
// standing.
constexpr float kStandingSeconds = 5.0f;
// The creature layer's own names end here; the dwarf's begin after.
constexpr int32_t kLastCreatureAnimation = 39;
// A share of the maximum health: with a maximum of 100 the sad walk begins below 40.
constexpr float kSadHealth = 0.4f;

// Both ends belong to the range: Between(54, 40, 54) is true.
bool Between(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Part of the test goes by slot number, so it depends on the order of the animation name tables.
// Moving or inserting a name there means adjusting 40 to 54 and 128 to 131 here, and the ranges
// written out in the functions below.
bool IsWalkingAnimation(int32_t index, const Slots& s)
{
    return index == s.move || index == s.escape || index == s.run || Between(index, 40, 54) || Between(index, 128, 131);
}

// The elevation of the target over the horizontal, 0 to 90 degrees; a target at the dwarf's own
// position counts as level.
float ElevationDegrees(const vec2f& from, const vec2f& to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Without this return the ratio below would divide zero by zero when both points coincide.
    if (distance <= 0.0f)
        return 0.0f;
    // Taking the absolute dx folds left and right together, so the result says how steep the line
    // is but not whether it goes up or down; callers compare the y values for that. The minimum
    // keeps a ratio rounded just above 1 from making acos return NaN. For dx 3 and dy 4 the
    // distance is 5, the ratio 0.6 and the angle about 53 degrees.
    return std::acos(std::min(1.0f, std::fabs(dx) / distance)) * 180.0f / 3.14159265f;
}
} // namespace

// A name found in the creature's table wins over the same name in the dwarf's. The search starts
// at 1, so the entry at index 0 is not matched here.
int32_t Worker::AnimationSlot(const char* name)
{
    for (int32_t i = 1; i <= kAnimationCount; ++i)
        if (std::strcmp(kAnimationNames[i], name) == 0)
            return i;
    return DwarfAnimationSlot(name);
}

// Stand becomes the shield stand or, after 5 s in the state, the long idle; a missing
// animation becomes stand; the armed-pose flag notes a change of pose.
void Worker::SetAnimation(int32_t index)
{
    const int32_t current = GetAnimationIndex();
    // The shield swap comes before the test for a missing animation, so a dwarf without the shield
    // stand still ends up in the plain stand. Moving and sleeping dwarfs keep the plain request.
    if (index == kAnimStop && HasShield() && !IsActiveMovementState(GetState()) && GetState() != kStateSleeping)
        index = S().stopShield;
    // Asking for the animation already shown does nothing, not even a restart; ShowAndPlay is the
    // way to start it again.
    if (index == current)
        return;
    // Also covers the negative slot of a name that was not found.
    if (index < 0 || index >= kAnimationSlots || !GetAnimation(index))
        index = kAnimStop;
    // A request to stand does not interrupt these slots. Slot 16 is the long idle itself, so
    // repeated stand requests do not break it off once it has begun.
    if (index == kAnimStop && (current == 16 || current == 17 || current == 18 || current == 80 || current == 81))
        return;
    if (index == kAnimStop && m_frame.stateTime > kStandingSeconds)
        index = kLongIdle;
    // Tested a second time because the index may have been replaced since the first test: a
    // missing animation asked for while standing becomes stand, which is already shown.
    if (index == current)
        return;
    // The flag is taken up at the end of OnAnimationEvent, where RefreshWeaponAttachment shows or
    // puts away the weapon for the new pose.
    if (IsArmedPose(current) != IsArmedPose(index))
        m_look.poseChanged = true;
    AI::SetAnimation(index);
    // The long idle replaces a stand the caller asked for, so its loop is started here and does
    // not rely on the caller calling PlayAnimation.
    if (index == kLongIdle)
        PlayAnimation(true);
}

// Restarts the current animation, looping or once; in the attack state any animation but the
// shield block readies the shield.
void Worker::PlayAnimation(bool loop)
{
    // Each animation a fighting dwarf starts readies its shield again, except the block itself.
    if (GetState() == kStateAttacking && GetAnimationIndex() != S().shieldBlock)
        m_fight.shieldReady = 1;
    Battle::PlayCurrentAnimation(loop);
}

// Unlike SetAnimation, a missing animation leaves the current one in place instead of falling back
// to stand. It makes no PlayAnimation call of its own, so calling it every frame does not restart
// anything.
void Worker::ShowAnimation(int32_t index)
{
    if (index >= 0 && GetAnimation(index) && index != GetAnimationIndex())
        SetAnimation(index);
}

// Starts the animation from its beginning even if it is already shown. Callers that run every
// frame therefore compare with the current animation first, or a loop would stay at its first
// frame.
void Worker::ShowAndPlay(int32_t index, bool loop)
{
    if (index < 0 || !GetAnimation(index))
        return;
    if (index != GetAnimationIndex())
        SetAnimation(index);
    // Plays whatever SetAnimation settled on, which may be a replacement such as the shield stand
    // or the long idle.
    PlayAnimation(loop);
}

// Chooses by the block the task removes: water is gathered, a tree is cut, and anything else is
// dug upward, downward or sideways. Without a task or a world the current animation simply stays.
bool Worker::ChooseWorkAnimation()
{
    const Slots& s = S();
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    if (!m_record.task || !world)
        return true;
    // A negative block number means nothing is removed; the type is then null and the choice falls
    // through to the digging animations.
    const int32_t removed = m_record.task->removeBlock;
    const BlockType* type = removed >= 0 ? world->GetBlockType(removed) : nullptr;
    const int32_t current = GetAnimationIndex();
    const IAnimation* playing = GetCurrentAnimation();
    // Having no animation at all counts as finished, so that the first stroke can start.
    const bool finished = !playing || playing->IsFinished();
    // Work strokes are played once and started again when they end, so each stroke is a complete
    // run with its own markers. A stroke still under way is left alone.
    auto restartWhenDone = [&](int32_t index) {
        if (current != index || finished)
            ShowAndPlay(index, false);
    };
    // Gathering water is a loop, started when it is not yet shown and then left running.
    if (type && type->HasProperty(Prop_water) && HasAnimation(s.waterGather))
    {
        if (current != s.waterGather)
            ShowAndPlay(s.waterGather, true);
        return true;
    }
    if (type && type->HasPropertyOrBase(Prop_tree))
    {
        restartWhenDone(s.cut);
        return true;
    }
    const vec2i goal = GetPathGoal();
    const vec2i here = GetOccupiedCell();
    // A goal in the same column but another row means digging straight up or down. Both animations
    // must exist, otherwise the sideways dig serves for either direction.
    if (goal.x == here.x && goal.y != here.y && HasAnimation(s.digUp) && HasAnimation(s.digDown))
    {
        // Rows grow downward: from cell (5, 10) the goal (5, 9) is above and gives dig_up, while
        // (5, 11) gives dig_down.
        const int32_t wanted = goal.y < here.y ? s.digUp : s.digDown;
        if (current != wanted || finished)
            ShowAndPlay(wanted, false);
        return true;
    }
    restartWhenDone(s.dig);
    return true;
}

// The horizontal speed decides: a moving dwarf gets a walking loop matching its situation, one
// that has stopped leaves its walking or skilled climbing-down animation for the stand.
void Worker::ChooseMovingAnimation()
{
    const Slots& s = S();
    const int32_t current = GetAnimationIndex();
    const bool shield = HasShield();
    const bool pistol = VoduvResource::HasProperty(m_record.heldWeapon, Prop_pistol);
    const bool rifle = VoduvResource::HasProperty(m_record.heldWeapon, Prop_rifle);
    if (GetVelocity().x != 0.0f)
    {
        // A walking animation already shown is kept, so the choice below is made when the dwarf
        // sets off, not again on each frame of the walk.
        if (IsWalkingAnimation(current, s))
            return;
        // The first match wins: fight, flight, a speed factor above 1.1, a gun, a factor above
        // 1.0, more than one carried item, low health, and then the plain walk. With a factor of
        // 1.05 a dwarf holding a pistol gets walk_pistol, while one without a gun or shield gets
        // walk_happy.
        int32_t wanted;
        const int32_t activity = GetActivity();
        if (activity == kActivityFight)
        {
            // True for a dwarf that has the run_attack animation and holds neither pistol nor
            // rifle, whatever the flag's name suggests.
            const bool ranged = GetAnimation(s.runAttack) && !pistol && !rifle;
            wanted = ranged   ? (shield && HasAnimation(s.runAttackShield) ? s.runAttackShield : s.runAttack)
                     : pistol ? s.runAttackPistol
                     : rifle  ? s.runAttackRifle
                              : s.run;
        }
        else if (activity == kActivityFleeing)
            wanted = shield && HasAnimation(s.escapeShield)   ? s.escapeShield
                     : pistol && HasAnimation(s.escapePistol) ? s.escapePistol
                     : rifle && HasAnimation(s.escapeRifle)   ? s.escapeRifle
                                                              : s.escape;
        else if (GetSpeedFactor() > 1.1f && HasAnimation(s.run))
            wanted = s.run;
        else if (pistol)
            wanted = s.walkPistol;
        else if (rifle)
            wanted = s.walkRifle;
        else if (GetSpeedFactor() > 1.0f)
            wanted = shield ? s.walkHappyShield : s.walkHappy;
        else if (m_record.carried.size() > 1)
            wanted = shield ? s.walkCarryShield : s.walkCarry;
        else if (GetHealth() < kSadHealth * GetMaxHealth() && HasAnimation(s.walkSad))
            wanted = s.walkSad;
        else
            wanted = shield ? s.walkShield : s.move;
        // If the dwarf lacks the chosen animation, ShowAndPlay does nothing and the current one
        // goes on.
        ShowAndPlay(wanted, true);
    }
    else if (IsWalkingAnimation(current, s) || current == s.rockClimbDownSkill || current == s.climbDownSkill)
        ShowAnimation(s.stop);
}

// Picks between a short stand and, after five seconds in the state, an idle, with variants for
// guns, shield and a bare head. The early returns keep a suitable pose from being changed or
// restarted.
void Worker::ChooseStandingAnimation()
{
    const Slots& s = S();
    const int32_t current = GetAnimationIndex();
    const bool shield = HasShield();
    const bool pistol = VoduvResource::HasProperty(m_record.heldWeapon, Prop_pistol);
    const bool rifle = VoduvResource::HasProperty(m_record.heldWeapon, Prop_rifle);
    const bool late = m_frame.stateTime > kStandingSeconds;
    int32_t wanted;
    if (pistol || rifle)
    {
        const int32_t stop = pistol ? s.stopPistol : s.stopRifle;
        const int32_t idle = pistol ? s.idlePistol : s.idleRifle;
        // Either gun pose is kept once shown; the time in the state matters when the dwarf comes
        // here from another animation.
        if (current == stop || current == idle)
            return;
        // A bareheaded dwarf takes the plain idle once it is late, even with a gun in hand.
        wanted = !late ? stop : m_look.bareheaded ? s.idle : idle;
    }
    else if (!late)
    {
        // The dialogue's idle counts as a stand too, so it is not cut off here.
        if (current == s.stop || current == s.idle || current == s.stopShield || current == s.dialogIdle)
            return;
        wanted = shield ? s.stopShield : s.stop;
    }
    else
    {
        if (current == s.idle)
            return;
        // The bare head goes before the shield: such a dwarf uses the plain idle even when it
        // carries one.
        if (m_look.bareheaded)
            wanted = s.idle;
        else
        {
            if (current == s.idleShield || current == s.dialogIdle)
                return;
            wanted = shield ? s.idleShield : s.idle;
        }
    }
    if (wanted != current && HasAnimation(wanted))
    {
        // Goes straight to the base class, so the replacements SetAnimation makes for a stand
        // request do not alter this choice.
        AI::SetAnimation(wanted);
        PlayAnimation(true);
    }
}

// Shows the animation and starts it once; the pending flag ends when it has finished (or when
// the dwarf has no such animation).
void Worker::ShowOnceWhilePending(int32_t index, bool& pending, int32_t current, bool finished)
{
    // The caller read current and finished before this call, so they describe the animation shown
    // until now. The first frame starts the animation, later frames wait, and the flag drops on
    // the frame that finds it shown and finished.
    if (current != index)
        ShowAndPlay(index, false);
    else if (finished)
        pending = false;
    // Without the animation there is nothing to wait for.
    if (!HasAnimation(index))
        pending = false;
}

// Animation choice and markers.
// The dwarf's choice of its animation for the frame and its reactions to the markers the
// playing animation passed (footsteps, the paused jump, the helmet, the fall of a slide).
void Worker::OnAnimationEvent(float dt)
{
    const Slots& s = S();
    const int32_t state = GetState();
    const int32_t activity = GetActivity();
    // Current, playing and finished are read once, before anything is changed. The branches below
    // judge the animation the frame began with, not one they have just started.
    const int32_t current = GetAnimationIndex();
    const IAnimation* playing = GetCurrentAnimation();
    const bool finished = !playing || playing->IsFinished();
    bool markersOnly = false;
    // Stays true for the special cases of the long chain below, even where they find nothing to
    // change; its last branch clears it so that the climbing, seat and state choices get their
    // turn.
    bool chosen = true;

    // A parachute that starts its landing has the dwarf show its own landing once.
    const int32_t chute = m_parachute.GetState();
    // Reacts to the step into landing, not to the landing lasting: on the next frame the
    // remembered state equals the current one, so the dwarf's own landing is asked for once.
    if (chute == ParachuteImpl::kLanding && m_look.parachuteSeenState != ParachuteImpl::kLanding)
        m_look.parachuteLandingPending = true;
    // Must come after the comparison above, which needs the previous frame's state.
    m_look.parachuteSeenState = chute;
    const bool parachuteOpen = chute != ParachuteImpl::kFolded;

    // The order of this chain is the order of precedence. The first condition that holds takes the
    // frame, so moving a branch changes which animation wins when several apply, such as a pending
    // shield block during a jump.
    if (m_record.poseFlags[8])
    {
        if (current != s.fallFast)
            ShowAndPlay(s.fallFast, true);
    }
    else if (HasParachute() && !parachuteOpen && !IsOnGround() && HasAnimation(s.fly))
        ShowAnimation(s.fly);
    else if (IsFlying() && HasJetpack() && HasAnimation(s.jetpack))
        ShowAnimation(s.jetpack);
    else if (HasParachute() && m_look.parachuteLandingPending)
        ShowOnceWhilePending(s.landing, m_look.parachuteLandingPending, current, finished);
    else if (m_look.lowEnergyPending && !IsActiveMovementState(state))
        ShowOnceWhilePending(s.lowEnergy, m_look.lowEnergyPending, current, finished);
    else if (state == kStateDead)
    {
        // Slots above 39 are the dwarf's own. Going back to stand first lets the creature layer
        // start from an animation it knows.
        if (current > kLastCreatureAnimation)
            SetAnimationIndex(kAnimStop);
        AI::OnAnimationEvent(dt);
        markersOnly = true;
    }
    else if (m_fight.shieldBlockPending)
    {
        // The block is over when the animation shown at the start of the frame is the block and
        // has ended; until then it holds off the choices further down.
        if (current == s.shieldBlock && finished)
            m_fight.shieldBlockPending = false;
        else if (current != s.shieldBlock)
        {
            // Runs on the frame the block begins, so the sound is heard once per block. For a
            // dwarf without the animation the sound still plays, and the pending flag is dropped
            // right after.
            ShowAndPlay(s.shieldBlock, false);
            Sounds::Instance()->Play(String("shield_block"), GetExactPosition(), vec2f(0.0f, 0.0f));
            if (!HasAnimation(s.shieldBlock))
                m_fight.shieldBlockPending = false;
        }
        markersOnly = true;
    }
    else if (m_look.climbIdle || m_look.rockClimbIdle)
    {
        // If both flags are set, the ladder's idle wins.
        const int32_t wanted = m_look.climbIdle ? s.climbIdle : s.rockClimbIdle;
        if (current != wanted)
            ShowAndPlay(wanted, true);
    }
    else if (m_look.slideOffPending && state != kStateClimbing && state != kStateFalling && HasAnimation(s.slideOff))
    {
        // The dwarf keeps its state while it slides. The fall begins at the animation's "fall"
        // marker or at its end, whichever comes first, so an animation without the marker still
        // leads to the fall.
        if (current != s.slideOff)
            ShowAndPlay(s.slideOff, false);
        else if ((playing && playing->GetEvent() == "fall") || finished)
        {
            m_look.slideOffPending = false;
            SetState(kStateFalling);
        }
    }
    else if (state == Activities::kStateAction || state == Activities::kStateAction2)
    {
        // The length of the animation sets the length of these states: the dwarf shows idle and
        // returns to standing when it ends.
        const int32_t wanted = state == Activities::kStateAction ? s.action1 : s.action2;
        if (current != wanted)
            ShowAndPlay(wanted, false);
        else if (finished)
        {
            ShowAnimation(s.idle);
            SetState(kStateStanding);
        }
        // A missing animation is not shown and so could not end; the state is left at once
        // instead.
        if (!HasAnimation(wanted))
            SetState(kStateStanding);
    }
    else if (Between(state, kStateJumpUp, kStateLongJump) && HasShield() && HasAnimation(s.jumpShield))
    {
        // Started once per jump. ReactToMarkers pauses it at its "jump" and "jump_end" markers, so
        // it must not be started again while it is shown.
        if (current != s.jumpShield)
            ShowAndPlay(s.jumpShield, false);
    }
    else if (state == Activities::kStateHelmetOff)
    {
        if (current != s.helmetOff)
            ShowAndPlay(s.helmetOff, false);
        else if (playing && playing->GetEvent() == "hair_on")
            m_look.hatForced = m_look.hatWasHidden = true;
        else if (playing && playing->GetEvent() == "helmet_off")
        {
            // ApplyAppearance takes hatForced as one reason to show the hat. With it cleared, the
            // next skin built leaves the hat out unless another condition calls for it.
            m_look.hatForced = false;
            m_look.hatWasHidden = true;
        }
        // Without a "helmet_off" animation there is nothing to wait for: the hair idle ends at
        // once, as when it has played, or the dwarf would stand in it for good and never take
        // work or a meal again.
        if ((current == s.helmetOff && finished) || !HasAnimation(s.helmetOff))
        {
            // The flags are set here as well as at the marker, so an animation that ends without
            // its "helmet_off" marker having been noticed leaves the same result.
            m_look.hatForced = false;
            m_look.hatWasHidden = true;
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    }
    else if (activity == kActivityChat && m_look.bareheaded && !Between(current, 82, 87))
    {
        // Collects the dialogue animations this dwarf has. The loop relies on the slots from
        // dialog to dialog5 being consecutive.
        std::vector<int32_t> dialogs;
        for (int32_t index = s.dialog; index >= 0 && index <= s.dialog5; ++index)
            if (HasAnimation(index))
                dialogs.push_back(index);
        // With no dialogue animation neither picture nor sound changes, and the list is known to
        // be non-empty for the remainder below.
        if (!dialogs.empty())
        {
            const int32_t picked = dialogs[static_cast<size_t>(std::rand()) % dialogs.size()];
            const bool female = m_record.gender == 1;
            Sounds* sounds = Sounds::Instance();
            // Both voices for the gender are faded out first, so that a new line does not overlap
            // the previous one.
            sounds->FadeOutByName(HashString(female ? "female_laugh" : "dwarf_laugh"), 0.5f);
            sounds->FadeOutByName(HashString(female ? "female_talk" : "dwarf_talk"), 0.5f);
            // The sound belongs to the picked animation: dialog5 goes with laughter, the others
            // with talk. Gender 1 with dialog5 gives female_laugh.
            const char* sound = picked == s.dialog5 ? (female ? "female_laugh" : "dwarf_laugh")
                                                    : (female ? "female_talk" : "dwarf_talk");
            sounds->Play(String(sound), GetExactPosition(), vec2f(0.0f, 0.0f));
            ShowAndPlay(picked, false);
        }
    }
    else
        chosen = false;

    // A false result, for example for a climber going up a ladder, leaves the climb to the default
    // case below and so to the creature layer.
    if (!chosen && state == kStateClimbing)
        chosen = ChooseClimbAnimation();
    if (!chosen && state == kStateTimedIdle && m_record.moveMode == kMoveRailRide && HasAnimation(s.sitting))
    {
        // Seated in a trolley.
        if (current != s.sitting)
            ShowAndPlay(s.sitting, true);
        chosen = true;
    }
    if (!chosen)
    {
        switch (state)
        {
        case kStateWorking: ChooseWorkAnimation(); break;
        case kStateCrafting:
        {
            // The short form is for the last second: with 0.8 s left it is voduv_short if the
            // dwarf has it, with 3 s left voduv, and action when voduv is missing.
            const int32_t wanted = HasAnimation(s.voduvShort) && m_frame.buildTimeLeft <= 1.0f ? s.voduvShort
                                   : HasAnimation(s.voduv)                                     ? s.voduv
                                                                                               : s.action;
            ShowAnimation(wanted);
            break;
        }
        case kStateAttacking:
        {
            const bool pistol = VoduvResource::HasProperty(m_record.heldWeapon, Prop_pistol);
            const bool rifle = VoduvResource::HasProperty(m_record.heldWeapon, Prop_rifle);
            const bool missile = VoduvResource::HasProperty(m_record.heldWeapon, Prop_missile);
            // Being a monk goes before the weapon: a monk uses its own attack even with something
            // in hand.
            if (m_record.monkKind != kMonkNone)
            {
                // A monk's bare-handed attack, once and again.
                if (current != s.monkAttack || finished)
                    ShowAndPlay(s.monkAttack, false);
            }
            else if (m_record.heldWeapon >= 0 && !missile && !pistol && !rifle)
            {
                // A melee stroke in slots 96 to 103 plays to its end before the next is chosen, so
                // changing weapon does not cut it short.
                if (Between(current, 96, 103) && !finished)
                    break;
                // The first matching property decides, in the order sword, spear, mace, dagger. A
                // weapon with none of them gives -1, and the current animation stays.
                const int32_t wanted = VoduvResource::HasProperty(m_record.heldWeapon, Prop_sword)    ? s.attackSword
                                       : VoduvResource::HasProperty(m_record.heldWeapon, Prop_spear)  ? s.attackSpear
                                       : VoduvResource::HasProperty(m_record.heldWeapon, Prop_mace)   ? s.attackMace
                                       : VoduvResource::HasProperty(m_record.heldWeapon, Prop_dagger) ? s.attackDagger
                                                                                                      : -1;
                // The shield forms follow their plain forms by four slots.
                if (wanted >= 0)
                    ShowAndPlay(HasShield() && HasAnimation(wanted + 4) ? wanted + 4 : wanted, false);
            }
            else if (VoduvResource::HasProperty(m_record.heldWeapon, Prop_magic_staff))
            {
                // A held staff gets here if it also has the missile, pistol or rifle property;
                // without any of these the melee branch above has already taken it.
                if (current != s.magicAttack)
                    ShowAndPlay(s.magicAttack, true);
            }
            else if (!pistol && !rifle && missile)
            {
                const bool bowPlaying =
                    current == s.bow || current == s.bowHeavy || current == s.bowUp || current == s.bowDown;
                // A shot under way is finished before the aim is worked out again, so a moving
                // target does not make the pose jump.
                if (bowPlaying && !finished)
                    break;
                int32_t wanted = s.bow;
                const IEnemyBase* target = GetAttackTarget();
                // A heavy bow has a single pose, whatever the target's elevation.
                if (VoduvResource::HasProperty(m_record.heldWeapon, Prop_heavy))
                    wanted = s.bowHeavy;
                else if (target && target->GetGameObject())
                {
                    const vec2f to = target->GetGameObject()->GetTransform()->GetPosition();
                    // Beyond 45 degrees the tilted poses are used. For a target 2 to the side and
                    // 4 up the angle is about 63 degrees and the smaller y means above, so bow_up
                    // is chosen.
                    if (ElevationDegrees(GetExactPosition(), to) > 45.0f)
                        wanted = to.y < GetExactPosition().y ? s.bowUp : s.bowDown;
                }
                ShowAndPlay(wanted, true);
            }
            else if (pistol || rifle)
            {
                // As with the bow, a gun attack in slots 69 to 74 runs to its end before the next
                // aim.
                if (Between(current, 69, 74) && !finished)
                    break;
                int32_t wanted = pistol ? s.attackPistol : s.attackRifle;
                const IEnemyBase* target = GetAttackTarget();
                if (target && target->GetGameObject())
                {
                    const vec2f to = target->GetGameObject()->GetTransform()->GetPosition();
                    // Guns tilt earlier than bows: a target 4 to the side and 3 up stands at about
                    // 37 degrees, which tilts a gun but leaves a bow level.
                    if (ElevationDegrees(GetExactPosition(), to) > 35.0f)
                    {
                        const bool up = to.y < GetExactPosition().y;
                        wanted = pistol ? (up ? s.attackPistolUp : s.attackPistolDown)
                                        : (up ? s.attackRifleUp : s.attackRifleDown);
                    }
                }
                ShowAndPlay(wanted, true);
            }
            break;
        }
        case kStateTimedWork:
            if (activity == kActivityExtinguish)
            {
                if (current != s.extinguish)
                    ShowAndPlay(s.extinguish, true);
            }
            else if ((current == s.voduvBack3 && !finished) || current == s.voduvBack || current == s.voduvBack2)
                break;
            else
            {
                // Neither voduv_back nor voduv_back2 is shown at this point, so the draw is made
                // on coming into the work, not on every frame of it.
                const bool first = HasAnimation(s.voduvBack);
                const bool second = HasAnimation(s.voduvBack2);
                // With both variants the choice is an even or odd draw, with one that one is
                // taken, and with neither it falls to slot 0.
                const int32_t wanted = first && second ? (std::rand() % 2 == 0 ? s.voduvBack : s.voduvBack2)
                                       : first         ? s.voduvBack
                                       : second        ? s.voduvBack2
                                                       : 0;
                ShowAndPlay(wanted, true);
            }
            break;
        case Activities::kStateCheering:
            if (current != s.pleasure)
                ShowAndPlay(s.pleasure, true);
            break;
        case Activities::kStateDancing:
            // The dance alternates between runs of dance and a single dance1. If the first draw is
            // 4, dance plays once and repeats four times, dance1 follows, and a later draw of 2
            // gives three more plays of dance.
            if (current == s.dance && finished)
            {
                if (m_look.danceRepeats > 0)
                {
                    --m_look.danceRepeats;
                    ShowAndPlay(s.dance, false);
                }
                else
                {
                    ShowAndPlay(s.dance1, false);
                    m_look.danceRepeats = 0;
                }
            }
            else if (current == s.dance1 && finished)
            {
                // Coming back from dance1 draws a shorter run than the one that opens the dance.
                m_look.danceRepeats = Random::Range(2, 3);
                ShowAndPlay(s.dance, false);
            }
            else if (current != s.dance && current != s.dance1)
            {
                // Any other animation means the dance is just beginning, or was interrupted, so
                // the count starts afresh.
                m_look.danceRepeats = Random::Range(4, 5);
                ShowAndPlay(s.dance, false);
            }
            break;
        default:
        {
            // Being in liquid is enough by itself. Otherwise the dwarf swims when the water level
            // is above 2 and it is in an active movement state other than 6 to 8.
            const bool swimming =
                IsInLiquid() || (IsActiveMovementState(state) && !Between(state, 6, 8) && GetWaterLevel() > 2);
            if (swimming)
            {
                if (state == kStateRefusing)
                    SetState(kStateStanding);
                // A dwarf without a swimming animation uses the climbing one in the water.
                ShowAnimation(HasAnimation(s.swim) ? s.swim : s.climb);
                AI::OnAnimationEvent(dt);
            }
            else if (state == kStateWalking || state == kStateCentring || state == kStateToLeftSide ||
                     state == kStateToRightSide)
            {
                // The dwarf's own choice comes first, so the creature layer then works with the
                // walking animation already set.
                ChooseMovingAnimation();
                AI::OnAnimationEvent(dt);
            }
            else if (state == kStateStanding || state == kStateWaitingForPath)
                ChooseStandingAnimation();
            else if (state == kStateCatching)
            {
                ShowAndPlay(s.catching, false);
                AI::OnAnimationEvent(dt);
            }
            else if (state == kStateTimedIdle)
                AI::OnAnimationEvent(dt);
            else
            {
                // The states left over belong to the creature layer, so an animation from the
                // dwarf's own slots is dropped before that layer chooses.
                if (current > kLastCreatureAnimation)
                    AI::SetAnimation(0);
                AI::OnAnimationEvent(dt);
            }
        }
        }
    }
    (void)markersOnly;
    // Comes after the choice and reads the animation anew, so markers of an animation replaced in
    // this frame are not acted on.
    ReactToMarkers();
    // The shown weapon follows the weapon in hand and the pose.
    if (m_record.heldWeapon != m_record.attachedWeapon || m_look.poseChanged)
        RefreshWeaponAttachment();
}

// The climb's animation: on a rock wall, at the end of a rock or shaft climb, a climber going
// down a ladder; false when the general rules choose.
bool Worker::ChooseClimbAnimation()
{
    const Slots& s = S();
    const int32_t current = GetAnimationIndex();
    const bool climber = GetSkillValue(Prop_climber) > 0.0f;
    if (m_record.moveMode == kMoveWall)
    {
        // On a rock wall: the climb direction of the wall moves (below 1 up or level).
        const bool downPlaying = current == s.rockClimbDown || current == s.rockClimbDownSkill;
        // A direction of 1 or more is down. At 0 a downward animation already shown goes on, so a
        // level stretch does not flip the pose; below 0 it changes to rock_climb.
        if (m_frame.edgeDirection >= 1)
        {
            if (!downPlaying)
                ShowAndPlay(climber && HasAnimation(s.rockClimbDownSkill) ? s.rockClimbDownSkill : s.rockClimbDown,
                            true);
        }
        else if (!(downPlaying && m_frame.edgeDirection == 0) && current != s.rockClimb)
            ShowAndPlay(s.rockClimb, true);
        return true;
    }
    if (m_record.moveMode == kMoveSideEdge || m_record.moveMode == kMoveTopEdge)
    {
        // The end of a rock climb (side edge) or of a ladder or shaft climb (top edge), once.
        const bool rock = m_record.moveMode == kMoveSideEdge;
        const int32_t up = rock ? s.rockClimbEnd : s.climbEnd;
        const int32_t down = rock ? s.rockClimbDownEnd : s.climbDownEnd;
        const int32_t downSkill = rock ? s.rockClimbDownEndSkill : s.climbDownEndSkill;
        // Any of the three endings already shown is left alone, so the ending plays once and is
        // not restarted while the dwarf is still at the edge.
        if (current == up || current == down || current == downSkill)
            return true;
        if (m_frame.edgeDirection < 1)
            ShowAndPlay(up, false);
        else
            ShowAndPlay(climber && HasAnimation(downSkill) ? downSkill : down, false);
        return true;
    }
    // This is for dwarfs with the climber skill going down; other ladder climbs return false and
    // are left to the general rules.
    if (climber && AI::GetClimbDirection() >= 1 && HasAnimation(s.climbDownSkill))
    {
        if (current != s.climbDownSkill)
            ShowAndPlay(s.climbDownSkill, true);
        return true;
    }
    return false;
}

// Brings the shown weapon up to date when the weapon in hand or the pose changed: the held
// weapon's equipment skeletons in an armed pose, nothing (attached weapon -1) otherwise.
void Worker::RefreshWeaponAttachment()
{
    // Repeats the caller's test, so a call when nothing has changed does no work.
    if (m_record.heldWeapon == m_record.attachedWeapon && !m_look.poseChanged)
        return;
    // Cleared before the early return below, since putting the weapon away also answers the pose
    // change.
    m_look.poseChanged = false;
    // The list is rebuilt from nothing, which keeps skeletons of the previous weapon out and
    // prevents duplicates.
    m_record.weaponAttachments.clear();
    // While a weapon is held in an unarmed pose, the held and attached weapons differ and this is
    // reached every frame. The inner test then keeps the skins from being rebuilt each time.
    if (m_record.heldWeapon < 0 || !IsArmedPose(GetAnimationIndex()))
    {
        // Not in hand, or a pose that puts it away.
        if (m_record.attachedWeapon != -1)
        {
            // Must be set before the refresh, because ApplyAppearance draws the weapon slot from
            // attachedWeapon.
            m_record.attachedWeapon = -1;
            RefreshAttachments();
        }
        return;
    }
    // The weapon's equipment skeletons of the definition, as far as they are made.
    for (const AttachSlot& slot : m_body.attachSlots)
        if (slot.resource == m_record.heldWeapon)
            for (const AttachSpine& spine : slot.spines)
                if (spine.instance)
                    m_record.weaponAttachments.push_back(spine.instance);
    // When the pose alone changed and the same weapon is already attached, the list above is
    // renewed but the combined skins are kept.
    if (m_record.attachedWeapon != m_record.heldWeapon)
    {
        // The skins draw the shown weapon.
        m_record.attachedWeapon = m_record.heldWeapon;
        RefreshAttachments();
    }
}

// Acts on the marker the current animation has just passed and clears it, so that each is answered
// once.
void Worker::ReactToMarkers()
{
    const Slots& s = S();
    IAnimation* playing = GetCurrentAnimation();
    const int32_t current = GetAnimationIndex();
    if (!playing)
        return;
    if (current == s.jumpShield && (playing->GetEvent() == "jump" || playing->GetEvent() == "jump_end"))
    {
        // The marker is cleared before the pause; a paused animation would otherwise keep it and
        // be paused again on every frame.
        playing->ClearEvent();
        PauseAnimation(true);
        return;
    }
    // Steps count in the creature's move, escape and swim and in slots 40 to 54. In other
    // animations the marker is left uncleared.
    if (!(current == s.move || current == s.escape || current == s.swim || Between(current, 40, 54)) ||
        playing->GetEvent() != "step")
        return;
    // The step is used up even if no sound is found for the ground below.
    playing->ClearEvent();
    // The step sounds' names are made once: a step is taken every few frames.
    static const String kSwim("worker_swim");
    static const String kDirt("worker_step_dirt");
    static const String kStone("worker_step_stone");
    static const String kSnow("worker_step_snow");
    static const String kWood("worker_step_wood");
    const String* sound = nullptr;
    const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld);
    if (IsInLiquid())
        sound = &kSwim;
    else if (world)
    {
        const vec2i here = GetOccupiedCell();
        // The ground is the cell one row down: a dwarf in (5, 10) is heard on (5, 11). No block
        // there means a silent step.
        if (const BlockType* below = world->GetFrontBlock(here.x, here.y + 1))
        {
            // The first match decides, so a block with both dirt and stone sounds like dirt. The
            // wooden sound is for blocks that have none of the earlier properties but can be stood
            // on.
            if (below->HasAnyPropertyOrBase({Prop_dirt, Prop_sand}))
                sound = &kDirt;
            else if (below->HasPropertyOrBase(Prop_stone))
                sound = &kStone;
            else if (below->HasProperty(Prop_snow))
                sound = &kSnow;
            else if (below->stayon)
                sound = &kWood;
        }
    }
    if (sound)
        Sounds::Instance()->Play(*sound, GetExactPosition(), vec2f(0.0f, 0.0f));
}

// Only stores the wish; OnAnimationEvent shows the idle on its next run, and passing false for
// both ends it.
void Worker::SetClimbIdle(bool ladder, bool rock)
{
    m_look.climbIdle = ladder;
    m_look.rockClimbIdle = rock;
}
