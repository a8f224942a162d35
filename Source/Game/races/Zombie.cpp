// The zombie: parameters, the frame, goals and the guard post, the dig choice, daylight death,
// damage, death and the zombie-meter kill, its path tests and its record (fighting, the tongue and
// the giant's throws in ZombieFight.cpp).
#include "Source/Game/races/Zombie.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathMonster.h"
#include "Source/Game/ai/PathStructTyped.h"
#include "Source/Game/combat/AniColor.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureAnimationTable.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/SkeletonCreature.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <tinyxml.h>

namespace
{
// The factory's class row of the "params/ai" value.
[[maybe_unused]] const bool s_zombieRow = MonstersManager::RegisterSpecies(
    Zombie::kAi, [](const String& kind, World* world) -> Creature* { return new Zombie(kind, world); });

// Ties an animation name from the definition to the number the code plays it by.
// OwnAnimationNumber() scans the rows from the top, so if a name stood in two rows the first would
// win.
struct ZombieOwnName
{
    const char* name;
    int32_t number;
};
constexpr ZombieOwnName kZombieOwnNames[] = {
    {"move1", Zombie::kAnimMove1},
    {"move2", Zombie::kAnimMove2},
    {"move3", Zombie::kAnimMove3},
    {"kick", Zombie::kAnimKick},
    {"fly", Zombie::kAnimFly},
    {"landing", Zombie::kAnimLanding},
    {"super_attack", Zombie::kAnimSuperAttack},
    {"catched", Zombie::kAnimCatched},
    {"clash_ground", Zombie::kAnimClashGround},
    {"clash_wall", Zombie::kAnimClashWall},
    {"falling", Zombie::kAnimFalling},
    {"get_up", Zombie::kAnimGetUp},
    {"lay_ground", Zombie::kAnimLayGround},
    {"throw_idle", Zombie::kAnimThrowIdle},
    {"catch_idle", Zombie::kAnimCatchIdle},
    {"catch_true", Zombie::kAnimCatchTrue},
    {"catch_false", Zombie::kAnimCatchFalse},
};

// The goals of a search and the breadth-first queue of the protection move, kept so that steady
// searches allocate nothing.
std::vector<vec2i> s_zombieGoals;
// Cells are read by a moving head index and not popped, so the queue keeps the cells a search has
// reached until the next search clears it.
std::vector<vec2i> s_zombieQueue;
// A cell was reached in the search of the current stamp; a new search only moves the stamp on.
std::vector<uint32_t> s_zombieSeen;
// Zero stands for "not reached in a search", because a fresh s_zombieSeen is filled with it; a
// search therefore has to run with a stamp other than zero.
uint32_t s_zombieStamp = 0;

// The seconds of the burning: the colour fade, the fade-out and the wait that ends it.
constexpr float kBurnColourSeconds = 3.5f;
// With these values the fade-out runs from 2.5 s to 3.0 s, inside the 3.5 s colour change, and the
// wait runs from 3.0 s to 5.0 s. The wait ends last and so sets the length of the burning.
constexpr float kBurnFadeDelay = 2.5f;
constexpr float kBurnFadeSeconds = 0.5f;
constexpr float kBurnWaitDelay = 3.0f;
constexpr float kBurnWaitSeconds = 2.0f;
constexpr float kFireDeathSeconds = 3.0f;
constexpr int32_t kFireDeathLayer = 97;
// The chance of a light carrier setting fire to a dug cell and to a cell it enters.
constexpr float kDigFireChance = 0.03f;
// Rolled once when the cell changes, not once per frame, so the risk grows with the distance
// walked and not with the frame rate.
constexpr float kWalkFireChance = 0.1f;
// The guard post's range of columns around the post.
constexpr int32_t kGuardRange = 40;
// The record's end marker after the colours.
constexpr int32_t kZombieMarker = 0x7FFFFFFF;

// A pair "a-b", "a|b" or "a b"; one number stands for both; def when the key is absent.
vec2f ReadZombiePair(const TiXmlElement* definition, const char* path, const vec2f& def)
{
    const String text = XmlParam::ReadString(definition, path, String());
    if (text.empty())
        return def;
    const std::string value(text.c_str());
    // The plain separators are tried first, so "-5|-2" gives -5 and -2. The dash is looked for
    // from the second character on, which keeps a leading minus sign: "-5-8" gives -5 and 8, and
    // "-5" alone gives -5 twice.
    size_t split = value.find_first_of("| ,");
    if (split == std::string::npos)
        split = value.find('-', 1);
    const float first = std::strtof(value.substr(0, split).c_str(), nullptr);
    const float second = split == std::string::npos ? first : std::strtof(value.substr(split + 1).c_str(), nullptr);
    return vec2f(first, second);
}

// Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, where std::lround would give
// -3.
int32_t RoundZombie(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

// Tests for the element's presence and does not read its text, so a flag element holding "0" still
// switches its flag on. A missing definition or "params" element counts as off.
bool HasParamChild(const TiXmlElement* definition, const char* name)
{
    const TiXmlElement* params = definition ? definition->FirstChildElement("params") : nullptr;
    return params && params->FirstChildElement(name);
}

// Colour words: 0xFF, red, green, blue from the high byte down.
uint32_t ColourWord(uint32_t r, uint32_t g, uint32_t b)
{
    // Each part is cut to its low byte before the shift, so a value out of range cannot spill into
    // the next colour: 300 becomes 44. Red 255, green 128 and blue 0 give 0xFFFF8000.
    return 0xFF000000u | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}
} // namespace

Zombie::Zombie(const String& kindName, World* world) : Monster(kindName, world), m_parachute(this)
{
    SetTypeCode(kTypeZombie);
    SetDigAbility(new CanDigs(this));
    GetPassRules().Add(new PassRightsBlockDoor());
    // Swimming is off until LoadParams() has seen the definition, which then sets both this switch
    // and m_canSwim, the flag CanMoveBetween() reads.
    SetCanSwim(false);
    // The zombie steps its own searches, walks and go-to walks included.
    SetUseGoToHandling(false);
    SetBaseDrawLayer(kDrawLayerDefault);
}

Zombie::~Zombie()
{
    // A creature still held is let go.
    if (AI* caught = m_caught.Get())
        caught->Post(String("catch_by_zombie_free"));
    m_caught.Set(nullptr);
}

// Used by LoadParams() as the lookup for the zombie's own names; -1 says the name is not one of
// them.
int32_t Zombie::OwnAnimationNumber(const String& name)
{
    for (const ZombieOwnName& own : kZombieOwnNames)
        if (name == own.name)
            return own.number;
    return -1;
}

// ---- Parameters ----

TiXmlElement* Zombie::LoadParams()
{
    // The monster's parameters are loaded first, because the steps below overwrite some of them,
    // such as the type code. Without a definition the zombie keeps the values it was constructed
    // with.
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    m_canBeThrown = HasParamChild(definition, "can_be_throwed");
    m_dayNotKill = HasParamChild(definition, "day_not_kill");
    m_canSaveOthers = HasParamChild(definition, "can_save_others");
    m_tourDistance = ReadZombiePair(definition, "params/tour_distance", vec2f(0.0f, 0.0f));
    m_holdPosition = HasParamChild(definition, "hold_position");
    m_boostGuard = HasParamChild(definition, "boost_guard");
    SetTypeCode(m_boostGuard ? kTypeGuardZombie : kTypeZombie);
    m_useParachute = HasParamChild(definition, "use_parachut");
    if (m_useParachute)
    {
        m_parachute.SetActive(true);
        m_parachute.LoadParams(definition);
    }
    m_canSwim = HasParamChild(definition, "can_sweem");
    SetCanSwim(m_canSwim);

    // The zombie's own names, then its animations against its own table.
    LoadOwnAnimations(*this, definition, kAnimTableSize, &Zombie::OwnAnimationNumber);

    // One of the walking animations there are, at random; a zombie without any walks with "move"
    // (which then shows the base's fallback).
    m_walkAnimation = PickPresentAnimation(*this, {kAnimMove, kAnimMove1, kAnimMove2, kAnimMove3}, kAnimMove);
    LoadSpineElements(definition);
    ApplyAppearance();
    // The factor falls from 1.2 as the random number grows, so zombies of one kind do not act in
    // step: a draw of 0.25 gives 1.1 and a draw of 0.5 gives 1.0.
    if (auto* action = dynamic_cast<SpineAniWrapper*>(GetAnimation(kAnimAction)))
        action->SetSpeed(1.2f - 0.4f * Random::Float());
    // The caught dwarf is drawn in the tongue's slot while the catch shows it.
    auto self = std::make_shared<SafeRef<Zombie>>(this);
    // The listeners share one SafeRef instead of holding a raw this. A skeleton that calls its
    // listener after the zombie is gone then gets null and draws nothing.
    for (const Ref<SpineAnimationEntity>& skeleton : GetAnimationSkeletons())
        if (skeleton)
            skeleton->AddSlotListener(
                "dwarf",
                [self](SpineAnimationEntity::SlotGeom*) {
                    if (Zombie* zombie = self->Get())
                        zombie->DrawCaught();
                },
                true);
    return definition;
}

// Called from the "dwarf" slot while the skeleton is being drawn. The catch must be marked as
// shown and the zombie must be in the successful catch animation; in the other animations the held
// creature is not drawn through this slot.
void Zombie::DrawCaught()
{
    AI* caught = m_caught.Get();
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!caught || !cells || !m_showCaught || GetAnimationIndex() != kAnimCatchTrue)
        return;
    caught->Draw(cells->GetCameraOffset());
}

void Zombie::Draw(const vec2f& offset)
{
    if (!m_useParachute || m_parachute.IsIdle())
    {
        Monster::Draw(offset);
        return;
    }
    // The parachute hangs at the bone "end"; the body follows the offset it gives.
    const vec2f end = GetBonePoint(String("end")) - GetPosition();
    // The bone is passed relative to the zombie's position, and the returned shift is added to the
    // draw offset alone. The zombie's position, and with it its cell, stays as it was while the
    // body swings.
    const vec2f shift = m_parachute.GetAnchorPosition(end.x, end.y, GetPosition());
    Monster::Draw(vec2f(offset.x + shift.x, offset.y + shift.y));
}

// ---- The frame ----

bool Zombie::IsOutOfPlay() const { return IsDead() || IsHeld() || !IsCreatureActive(); }

// Daylight, timers and dig strikes come before the monster's frame; goals and fighting come after
// it. A burning zombie leaves right after the monster's frame, as does one that is dead, held,
// inactive or carried, so none of these searches or fights.
void Zombie::Update(float dt)
{
    if (m_useParachute)
        m_parachute.UpdateFall(dt);

    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (cells)
    {
        const int32_t phase = cells->GetDayPhase();
        // Without the time service the phase counts as just begun. The comparison is strict, so
        // with a species delay of zero or more no burning starts from here.
        const float inPhase = GetServices().timeInDayPhase ? GetServices().timeInDayPhase() : 0.0f;
        if ((phase == kPhaseDay || phase == kPhaseDawnEnd) && inPhase > GetSpeciesDelay())
            BurnInDaylight();
    }
    if (m_ignitionTimer > 0.0f)
    {
        m_ignitionTimer -= dt;
        if (m_ignitionTimer <= 0.0f && !IsBurning() && !IsDead())
            StartBurning();
    }

    if (GetActivity() == kActivityGuardPost && GetState() == kStateArrived)
    {
        // Reaching the post is handed over as a reached goal, so UpdateGoalActivity() decides what
        // follows: in the night phases an idle and then an aimless walk, otherwise another post.
        SetActivity(kActivityGoal);
        SetStateRaw(kStateArrived);
    }
    if (m_canSaveOthers)
    {
        m_saveOthersTimer -= dt;
        if (m_saveOthersTimer <= 0.0f)
        {
            // The next check comes one to two seconds later, drawn anew each time, which keeps a
            // group of rescuers from checking in the same frame.
            m_saveOthersTimer = 1.0f + Random::Float();
            CheckCrowd();
        }
    }
    if (GetState() == kStateAttacking)
        if (const IEnemyBase* target = GetAttackTarget())
            if (target->GetType() == kTypeZombie && IsFinished(GetAnimationIndex()))
            {
                // An attack on another zombie lasts for one run of the animation. After it the
                // zombie stands idle again, so it does not go on striking its own kind.
                SetActivity(kActivityNone);
                SetStateRaw(kStateStanding);
            }

    if (CanDigs* dig = GetDigAbility())
        dig->Update(dt);
    // Dig strikes on the animation's "attack" event.
    if (GetState() == kStateDigging)
        if (IAnimation* animation = GetCurrentAnimation())
            if (animation->GetEvent() == "attack")
            {
                // The event is cleared as soon as it is seen. Left in place, it would be read
                // again in the next frame and one swing would strike several times.
                animation->ClearEvent();
                CanDigs* dig = GetDigAbility();
                if (dig)
                {
                    // The target cell is read before StrikeBlock(), which comes last, so the fire
                    // and the attack report refer to the cell as it was before this strike.
                    const vec2i cell = dig->GetTarget();
                    if (GetBoneLight() && RandomChance(kDigFireChance))
                        if (FireManager* fire = FireManager::InstanceIfExists())
                            fire->StartFire(cell, false);
                    // A built cell reports the attack where this machine may act at the cell.
                    if (cells && cells->TestCellFlags(cell.x, cell.y, kBuiltFlag) &&
                        (GameSession::ActsAtAnyCell() ||
                         GameSession::CanActAtCellOf(cells->GetCellPlayer(cell.x, cell.y))))
                    {
                        // Without a frustum the zombie counts as out of view, and the report is
                        // made with the same value as for one off the screen.
                        const Frustum* frustum = Frustum::InstanceIfExists();
                        ReportBuildingAttackAt(cell, !frustum || !frustum->IsPointVisible(GetPosition()));
                    }
                    dig->StrikeBlock(GetAttack());
                }
            }

    Monster::Update(dt);

    if (IsBurning())
    {
        if (!m_burnStarted)
        {
            m_burnStarted = true;
            if (Sounds* sounds = Sounds::InstanceIfExists())
                m_fireSoundInstance = sounds->Play(String(kFireSound), GetPosition(), vec2f(0.0f, 0.0f));
        }
        if (Count() == 0)
        {
            m_fireSoundInstance = Ref<SoundInstance>();
            // The tweens have run out, the wait being the last of them. The qualified call goes
            // straight to the AI's version and bypasses Zombie::Die() and Monster::Die(), so a
            // zombie that burns to death here does not pass through the zombie-meter step.
            AI::Die();
        }
        return;
    }
    if (IsOutOfPlay() || GetActivity() == kCarried)
        return;

    KeepCaughtAtTongue();

    m_repathDelay -= dt;
    // Comparing with the remembered cell makes the fire roll once per cell entered. A zombie that
    // stands still with its light does not roll again.
    if (GetCell() != m_lastCell)
    {
        m_lastCell = GetCell();
        if (GetBoneLight() && RandomChance(kWalkFireChance))
            if (FireManager* fire = FireManager::InstanceIfExists())
                fire->StartFire(GetCell(), false);
    }

    const int32_t state = GetState();
    // The timer measures how long the state has stayed the same, whichever state it is, and a
    // change starts it from zero. Below, the standing and arrived states make use of it.
    if (state == m_idleState)
        m_idleSeconds += dt;
    else
    {
        m_idleState = state;
        m_idleSeconds = 0.0f;
    }
    // The timer is not reset here, so the calls repeat frame after frame until the state changes.
    // SearchGoal() limits itself through m_repathDelay, and a started search moves the state to
    // waiting.
    if (m_idleSeconds > 1.0f)
    {
        if (m_holdPosition && (state == kStateStanding || state == kStateArrived))
            GoToGuardPost();
        else if (state == kStateStanding)
            SearchGoal();
    }

    UpdateGoalActivity();

    // A wait for a path is answered for the goal, wander and guard post activities. With no
    // activity nobody would collect the result, so the zombie goes back to standing, from where a
    // new goal search can start.
    if (GetActivity() == kActivityNone && GetState() == kStateWaitingForPath)
        SetStateRaw(kStateStanding);

    UpdateBattle(dt);
}

// Moves the zombie on from the two points where a walk needs a decision: a finished path search
// and an arrival. The searches are queued by SearchGoal(), GoToGuardPost() and Wander(); here
// their results are collected and turned into walking.
void Zombie::UpdateGoalActivity()
{
    const int32_t activity = GetActivity();
    // The aimless walk and the walk to the guard post step their own searches: the zombie keeps
    // the creature's go-to handling off. An aimless walk that ended leaves the zombie idle, so
    // that its goal search runs again.
    if (activity == kActivityWander || activity == kActivityGuardPost)
    {
        if (GetState() == kStateWaitingForPath)
        {
            PathMan* paths = GetPathMan();
            bool taken = false;
            PathStruct* found = paths ? paths->PopFinished(taken) : nullptr;
            if (found || taken || !paths)
            {
                // The popped result belongs to the caller and is deleted. ResumeWalk() walks the
                // path the creature holds, and for a path of one point or none it sets the arrived
                // state at once, so a search without a result still ends the wait.
                delete found;
                ResumeWalk();
            }
        }
        else if (activity == kActivityWander && GetState() == kStateArrived)
        {
            SetActivity(kActivityNone);
            SetStateRaw(kStateStanding);
        }
        return;
    }
    if (activity != kActivityGoal)
        return;
    const int32_t state = GetState();
    // An arrival in mid-air is left alone: the state is not the waiting one either, so the method
    // returns below and tries again next frame until the zombie is on the ground.
    if (state == kStateArrived && IsOnGround())
    {
        const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
        // Without a world the phase counts as night, which leads to the idle and the aimless walk
        // and not to the guard post.
        const int32_t phase = cells ? cells->GetDayPhase() : kPhaseNight;
        if (phase == kPhaseNight || phase == kPhaseDuskEnd)
        {
            // Idle for 2 s, then an aimless walk.
            if (!m_arrivalIdled)
            {
                // The arrival is handled in two passes. The first sets the flag and idles, with
                // the goal activity and the arrived state as what follows; the second finds the
                // flag set, clears it and wanders. Without the flag the zombie would idle over and
                // over.
                m_arrivalIdled = true;
                ResetToIdle(2.0f, kActivityGoal, kStateArrived, false);
                return;
            }
            m_arrivalIdled = false;
            Wander(RoundZombie(m_tourDistance.x), RoundZombie(m_tourDistance.y), true);
        }
        else
            GoToGuardPost();
        return;
    }
    if (state != kStateWaitingForPath)
        return;
    PathMan* paths = GetPathMan();
    if (!paths)
    {
        SearchGoal();
        return;
    }
    bool taken = false;
    PathStruct* found = paths->PopFinished(taken);
    if (found)
    {
        delete found;
        // A success clears the delay, so the next goal search need not wait. A search that ended
        // without a path sets it to "doagaintime" instead, which keeps an unreachable goal from
        // being searched for again at once.
        m_repathDelay = 0.0f;
        ResumeWalk();
    }
    else if (taken)
    {
        m_repathDelay = Config::Instance()->doagaintime;
        const PathContainer* path = GetPath();
        // After a failed search the zombie may still hold a path from before. With more than one
        // point it walks on along it; otherwise it counts as arrived and goes on to the idle or
        // the guard post.
        if (!path || path->points.size() <= 1)
            SetStateRaw(kStateArrived);
        else
            ResumeWalk();
    }
}

bool Zombie::ResumeWalk()
{
    ReleaseCaught();
    const int32_t activity = GetActivity();
    if (activity != kActivityGoal && activity != kActivityWander && activity != kActivityGuardPost)
        return false;
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPathIndex(0);
    ResetStuckFrames();
    // The walking state goes through SetState(), which cancels a dig in progress. The path's
    // length is looked at afterwards, so a path with nowhere to go still ends the dig before the
    // state becomes arrived.
    SetState(kStateWalking);
    const PathContainer* path = GetPath();
    if (!path || path->points.size() <= 1)
        SetStateRaw(kStateArrived);
    return true;
}

void Zombie::SetState(int32_t code)
{
    // Has to run before the base call, while GetState() still gives the old state. Leaving the dig
    // state in another way than through here would keep the dig's target cell set.
    if (GetState() == kStateDigging && code != kStateDigging)
        if (CanDigs* dig = GetDigAbility())
            if (dig->GetTarget() != kNoCell)
                dig->Cancel();
    Monster::SetState(code);
}

// ---- Goals and the guard post ----

bool Zombie::BeginnerProtection()
{
    // Without the level service the colony counts as level 0, which is within the protection for a
    // limit of zero or more. The limit itself is still protected, and the difficulty index has to
    // be 2 or higher.
    const int32_t level = GetServices().colonyLevel ? GetServices().colonyLevel() : 0;
    return level <= Config::Instance()->playerdefencelevel && MonstersManager::GetDifficultyIndex() > 1;
}

// Searches outward from the given cell for an open cell at least radius away from it; the colony's
// home plays no part. With radius 3 on an open map the corner (-2, -2) gives 8, below 9, so the
// first match is (-3, -3) with 18.
vec2i Zombie::MoveOutOfProtection(const vec2i& cell, int32_t radius) const
{
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells || radius <= 0)
        return cell;
    const int32_t width = cells->GetWidth();
    const int32_t height = cells->GetHeight();
    // The cell indexes s_zombieSeen below, so one outside the map must leave here; it is returned
    // unchanged.
    if (cell.x < 0 || cell.y < 0 || cell.x >= width || cell.y >= height)
        return cell;
    const int64_t needSq = static_cast<int64_t>(radius) * radius;
    const size_t cellCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A map of another size makes the marks useless, and a stamp that wraps to 0 would match
    // untouched cells. Both cases refill the marks and start at 1; otherwise the increment alone
    // makes the old marks stale.
    if (s_zombieSeen.size() != cellCount || ++s_zombieStamp == 0)
    {
        s_zombieSeen.assign(cellCount, 0);
        s_zombieStamp = 1;
    }
    s_zombieQueue.clear();
    s_zombieQueue.push_back(cell);
    s_zombieSeen[static_cast<size_t>(cell.y) * width + cell.x] = s_zombieStamp;
    for (size_t head = 0; head < s_zombieQueue.size(); ++head)
    {
        const vec2i at = s_zombieQueue[head];
        const int64_t dx = at.x - cell.x;
        const int64_t dy = at.y - cell.y;
        // Being blocked matters for the result alone. Blocked cells are still expanded, so the
        // search passes through rock and walls and can end in a place with no walkable link to the
        // start.
        if (dx * dx + dy * dy >= needSq && !cells->IsCellBlockedAt(at.x, at.y))
            return at;
        for (int32_t oy = -1; oy <= 1; ++oy)
            for (int32_t ox = -1; ox <= 1; ++ox)
            {
                const vec2i next(at.x + ox, at.y + oy);
                if ((ox == 0 && oy == 0) || next.x < 0 || next.y < 0 || next.x >= width || next.y >= height)
                    continue;
                uint32_t& seen = s_zombieSeen[static_cast<size_t>(next.y) * width + next.x];
                if (seen == s_zombieStamp)
                    continue;
                // Marked when queued and not when taken out, so a cell enters the queue at most
                // once and the queue cannot outgrow the map.
                seen = s_zombieStamp;
                s_zombieQueue.push_back(next);
            }
    }
    return cell;
}

void Zombie::CollectGoals(std::vector<vec2i>& out) const
{
    out.clear();
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return;
    GroundShaping::CollectHouseCells(*world, out);
    for (const Ref<ItemEntity>& entity : cells->GetItemEntities())
    {
        if (!entity)
            continue;
        const vec2i at = entity->GetCellPos();
        if (!cells->TestCellFlags(at.x, at.y, kHiddenFlag))
            out.push_back(at);
    }
    // Runs after the house cells and the items are gathered, so both are moved. Several goals may
    // end on the same cell; they stay in the list as separate entries.
    if (BeginnerProtection())
        for (vec2i& goal : out)
            goal = MoveOutOfProtection(goal, Config::Instance()->playerdefenceradius);
}

void Zombie::SearchGoal()
{
    // A zombie that holds its position has no goals to seek. It is put back to standing, and
    // Update() sends it to its guard post after a second of that.
    if (m_holdPosition)
    {
        SetActivity(kActivityNone);
        SetStateRaw(kStateStanding);
        return;
    }
    if (m_repathDelay > 0.0f || (!IsOnGround() && !IsInLiquid()))
        return;
    // Both (0, 0) and kNoCell mean that no portal target is set. With a target the zombie searches
    // for that cell alone, and houses and items are not considered until BurnInDaylight() clears
    // the born-in-portal mark.
    if (IsBornInPortal() && GetPortalTarget() != vec2i(0, 0) && GetPortalTarget() != kNoCell)
    {
        SetActivity(kActivityGoal);
        m_repathDelay = Config::Instance()->doagaintime;
        RenewPathMan()->AddPath<PathMonster>(nullptr, GetCell(), GetPortalTarget(), PathContainer::kOnGoal, 0);
        SetStateRaw(kStateWaitingForPath);
        return;
    }
    CollectGoals(s_zombieGoals);
    if (s_zombieGoals.empty())
    {
        SetActivity(kActivityNone);
        Wander(RoundZombie(m_tourDistance.x), RoundZombie(m_tourDistance.y), true);
        return;
    }
    PathMan* paths = RenewPathMan();
    const vec2i from = GetCell();
    // The index passed with a search is the goal's place in s_zombieGoals. Sorting follows once
    // the whole list is queued, so the order of collecting does not decide which goal is tried
    // first.
    int32_t index = 0;
    for (const vec2i& goal : s_zombieGoals)
        paths->AddPath<PathMonster>(nullptr, from, goal, PathContainer::kOnGoal, index++);
    paths->SortByDistance();
    SetActivity(kActivityGoal);
    SetStateRaw(kStateWaitingForPath);
    m_repathDelay = Config::Instance()->doagaintime;
}

void Zombie::GoToGuardPost()
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return;
    const vec2i own = GetCell();
    // The post is the column of the colony's home. A zombie that holds its position, or one in
    // front of a pyramid back block, takes its own column instead and so stays around where it is.
    int32_t post = cells->GetHomeCell().x;
    const BlockType* back = cells->GetBlockType(cells->GetCell(own.x, own.y) ? cells->GetCell(own.x, own.y)->back : -1);
    if (m_holdPosition || (back && back->HasPropertyOrBase(Prop_pyramid_block)))
        post = own.x;
    int32_t column;
    if (BeginnerProtection())
    {
        const int32_t side = own.x > post ? 1 : (own.x < post ? -1 : 0);
        // Keeps the zombie on its side and outside the protected range. With the post at 100, the
        // zombie at 130, a radius of 50 and a draw of 7, the column is 157. A zombie standing in
        // the post's own column has side 0 and stays in it.
        column = post + side * (Config::Instance()->playerdefenceradius + Random::Int(20));
    }
    else
        column = Random::Range(post - kGuardRange, post + kGuardRange);
    // The choice can lie beyond the map's edge near the sides, so it is brought back before it is
    // used for cell lookups.
    column = std::max(0, std::min(cells->GetWidth() - 1, column));
    int32_t row = 0;
    for (int32_t y = 0; y < cells->GetHeight(); ++y)
        if (cells->IsCellBlockedAt(column, y))
        {
            // The scan runs from the top down, so this is the cell just above the column's highest
            // blocked one, on the surface and not in a cave. A blocked top row gives -1, which is
            // raised to 0 below; a column without blocked cells keeps row 0.
            row = y - 1;
            break;
        }
    SetActivity(kActivityGuardPost);
    SetWanderCooldown(Config::Instance()->doagaintime);
    RenewPathMan()->AddPath<PathMonster>(nullptr, own, vec2i(column, std::max(0, row)), PathContainer::kOnGoal, 0);
    SetStateRaw(kStateWaitingForPath);
}

// ---- Movement ----

void Zombie::StepCells(vec2i& next, vec2i& after) const
{
    // Without a path both results are the zombie's own cell, and at the last point after equals
    // next. The callers' tests for a step up or a turn to the side then come out false, so they
    // need no check for the path's end.
    const vec2i cell = GetCell();
    next = cell;
    after = cell;
    const PathContainer* path = GetPath();
    if (!path)
        return;
    const int32_t index = GetPathIndex();
    const auto at = [path](int32_t i) -> const PathPoint* {
        return i >= 0 && static_cast<size_t>(i) < path->points.size() ? path->points[static_cast<size_t>(i)].Get()
                                                                      : nullptr;
    };
    if (const PathPoint* point = at(index + 1))
        next = vec2i(point->x, point->y);
    if (const PathPoint* point = at(index + 2))
        after = vec2i(point->x, point->y);
    else
        after = next;
}

// Doors and path-permeable blocks count in whichever cell they are, the zombie's own included.
// Other cells need to be built and blocked for the zombie, and its own cell does not qualify by
// that rule.
bool Zombie::IsDigCell(const vec2i& cell, bool ownCell) const
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return false;
    if (GroundShaping::BlockHasAnyProperty(*world, cell, {Prop_door, Prop_path_permeable}))
        return true;
    if (ownCell)
        return false;
    return cells->TestCellFlags(cell.x, cell.y, kBuiltFlag) &&
           cells->IsCellBlocked(cell.x, cell.y, false, true, CellPos{GetCell().x, GetCell().y});
}

// Picks at most one cell to dig from the next two path steps. A zombie at least one cell tall that
// turns or walks sideways uses a pattern, since its body needs more than the path's own cells; the
// others test the path cells directly.
void Zombie::ChooseDigCell()
{
    CanDigs* dig = GetDigAbility();
    if (!dig)
        return;
    const vec2i cell = GetCell();
    vec2i next;
    vec2i after;
    StepCells(next, after);
    const bool nextUp = next.x == cell.x && next.y < cell.y;
    const bool nextSide = next.y == cell.y && next.x != cell.x;
    const bool afterSide = after.y == next.y && after.x != next.x;
    const char* pattern = nullptr;
    if (GetHeight() >= static_cast<int32_t>(CellSize()))
    {
        // The text holds rows of two cells from the top down: 9 is the zombie, 1 a candidate, 0 a
        // cell left alone. "111009" at (10, 20) facing left gives (9, 18), (10, 18) and (9, 19);
        // facing right it gives (11, 18), (10, 18) and (11, 19).
        if (nextUp && afterSide)
            pattern = "111009";
        else if (nextSide)
            pattern = "1019";
    }
    if (pattern)
    {
        const std::string rows(pattern);
        const int32_t rowCount = static_cast<int32_t>(rows.size() / 2);
        int32_t nineRow = 0;
        int32_t nineColumn = 0;
        for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i)
            if (rows[static_cast<size_t>(i)] == '9')
            {
                nineRow = i / 2;
                nineColumn = i % 2;
            }
        // Written facing left; mirrored when it faces right.
        const int32_t mirror = GetFacing() > 0 ? -1 : 1;
        // Six slots hold the largest pattern, three rows of two cells. A longer pattern needs a
        // larger array, as the loop below does not check the count.
        vec2i found[6];
        int32_t count = 0;
        for (int32_t r = 0; r < rowCount; ++r)
            for (int32_t c = 0; c < 2; ++c)
                if (rows[static_cast<size_t>(r * 2 + c)] == '1')
                {
                    const vec2i at(cell.x + (c - nineColumn) * mirror, cell.y + (r - nineRow));
                    if (IsDigCell(at, false))
                        found[count++] = at;
                }
        if (count > 0)
            dig->AddDigCell(found[Random::Int(count)]);
        // A pattern settles the choice even when none of its cells can be dug. The direct tests
        // below, the one for the zombie's own cell among them, are then not reached.
        return;
    }
    // Going up and then sideways, the cell after the turn is tried first. If it cannot be dug, the
    // next cell is tried and then the zombie's own.
    if (nextUp && afterSide && IsDigCell(after, false))
        dig->AddDigCell(after);
    else if (next != cell && IsDigCell(next, false))
        dig->AddDigCell(next);
    else if (IsDigCell(cell, true))
        dig->AddDigCell(cell);
}

void Zombie::UpdateMovement()
{
    const int32_t state = GetState();
    // The dig choice is made when the zombie enters a new cell, not frame by frame, and before the
    // jump below, which may leave the method early.
    if (IsOnGround() && (state == kStateWalking || state == kStateClimbing || state == kStateFalling) &&
        IsCellChanged())
        ChooseDigCell();
    if (state == kStateWalking && IsOnGround())
    {
        vec2i next;
        vec2i after;
        StepCells(next, after);
        const vec2i cell = GetCell();
        const bool nextUp = next.x == cell.x && next.y < cell.y;
        const bool afterSide = after.y == next.y && after.x != next.x;
        // A climb that goes on straight up is started as a jump once the jump timer has run out.
        // One that turns sideways at the next cell is left to the monster's movement.
        if (nextUp && !afterSide && GetJumpTimer() <= 0.0f)
        {
            StartJump();
            return;
        }
    }
    Monster::UpdateMovement();
}

// ---- Daylight ----

bool Zombie::IsInDaylight() const
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return false;
    const vec2i cell = GetCell();
    // Rows grow downward, so this rules out a zombie deeper than kDaylightDepth rows under the
    // horizon, whatever is in its cell.
    if (cell.y > cells->GetHorizonRow() + kDaylightDepth)
        return false;
    return GroundShaping::ThirdBlockIndex(*world, cell) < 0;
}

void Zombie::BurnInDaylight()
{
    // Done before the tests, so it also applies to zombies that daylight does not kill. From then
    // on SearchGoal() looks for houses and items instead of the portal target.
    SetBornInPortal(false);
    if (m_dayNotKill || IsBurning() || IsDead() || !IsInDaylight())
        return;
    if (m_ignitionTimer == -1.0f)
    {
        m_ignitionTimer = 3.0f * Random::Float();
        StartBurning();
    }
}

// Lets StartBurning() show a single fire where several zombies burn in one cell. The zombies after
// the first still darken, fade and die in the same way.
bool Zombie::AnotherBurnsInCell() const
{
    if (const MonstersManager* registry = MonstersManager::InstanceIfExists())
        for (const Creature* creature : registry->GetCreatures())
            if (creature != this)
                if (const auto* other = dynamic_cast<const Zombie*>(creature))
                    if (other->IsBurning() && other->GetCell() == GetCell())
                        return true;
    return false;
}

void Zombie::StartBurning()
{
    if (IsBurning() || IsDead())
        return;
    ReleaseCaught();
    // The state changes before the burning activity is set, and going through SetState() also
    // cancels a dig. The caught creature is let go first, as a burning zombie's frame ends before
    // the step that keeps it at the tongue.
    SetState(kStateStanding);
    SetActivity(kActivityBurning);
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    Effecter* effects = Effecter::InstanceIfExists();
    if (effects)
        for (int32_t effect : GetAttachedEffects())
            effects->Stop(effect);
    const bool another = AnotherBurnsInCell();
    if (!another && effects)
    {
        const vec2f at(GetPosition().x, GetPosition().y + static_cast<float>(GetHeight()) / 3.0f);
        m_fireEffect = effects->Play(kFireDeathEffect, &at, false, false, kFireDeathSeconds, kFireDeathLayer, 0.0f,
                                     false, false, 0.0f, 0.0f);
    }
    StopAllSounds();
    // Running tweens have to be stopped before the burning ones are added; the other way round
    // this call would remove those too, and the death in Update() hangs on their running out.
    StopAll();
    AddAnimation(new AniColor(AniColor::Rgba{1.0f, 1.0f, 1.0f, 1.0f}, AniColor::Rgba{0.0f, 0.0f, 0.0f, 1.0f},
                              kBurnColourSeconds));
    AddAnimation(new AniFadeOut(kBurnFadeSeconds), kBurnFadeDelay);
    // A wait that keeps the creature's tweens running until its end.
    AddAnimation(new AniFade(0.0f, 0.0f, kBurnWaitSeconds), kBurnWaitDelay);
}

// ---- Damage and death ----

void Zombie::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // The damage is taken first, so the health and death tests below see its result.
    Monster::ApplyDamage(attacker, damage, kind);
    if (!attacker)
        return;
    const int32_t type = attacker->GetType();
    if ((type == kTypeDwarf || type == kTypePet) && GetHealth() <= 0.0f)
        m_killedByColony = true;
    if (type == kTypeZombie || IsDead())
        return;
    m_repathDelay = 0.0f;
    // A zombie already attacking keeps its target, unless it is only digging its way there. The
    // present target and remembered attackers are not taken on anew, so repeated hits do not
    // restart the chase.
    if ((GetActivity() == kActivityAttack && GetState() != kStateDigging) || GetAttackTarget() == attacker ||
        IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    ChaseTarget();
}

void Zombie::ChaseTarget()
{
    if (m_caught.Get())
        return;
    ReleaseCaught();
    if (BeginnerProtection())
        if (const IEnemyBase* target = GetAttackTarget())
            if (const IGameWorld* cells = IGameWorld::Of(GetMoveWorld()))
            {
                const vec2i home(cells->GetHomeCell().x, cells->GetHomeCell().y);
                const vec2i at = target->GetCell();
                const int64_t dx = at.x - home.x;
                const int64_t dy = at.y - home.y;
                const int64_t radius = Config::Instance()->playerdefenceradius;
                // During the protection a target near the home cell is not chased, and the border
                // counts as near. With a radius of 30 a target 18 columns and 24 rows away gives
                // 324 + 576 = 900, which equals 30 * 30, so it is left alone.
                if (dx * dx + dy * dy <= radius * radius)
                    return;
            }
    Monster::ChaseTarget();
}

bool Zombie::FeedsZombieMeter() const
{
    if (!m_killedByColony || IsDeathCounted())
        return false;
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    // Without a world the phase counts as day, so such a kill does not feed the meter.
    const int32_t phase = cells ? cells->GetDayPhase() : kPhaseDay;
    return phase == kPhaseNight || phase == kPhaseDuskEnd;
}

void Zombie::Die()
{
    ReleaseCaught();
    // Asked before Monster::Die(), because FeedsZombieMeter() refuses a death that is already
    // counted. A zombie without a mini icon or a game without the meter service skips the flight
    // and dies as usual.
    if (FeedsZombieMeter() && GetMiniIcon() && GetServices().flyToZombieMeter)
        GetServices().flyToZombieMeter(*this);
    m_fireSoundInstance = Ref<SoundInstance>();
    Monster::Die();
}

// ---- Passability ----

bool Zombie::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    // With the flag set, a cell a digger can open counts as free, so a path may lead through it
    // and ChooseDigCell() deals with it on the way. Without the flag the monster's answer stands.
    if (flag && SkeletonCreature::IsOpenForDigger(*this, x, y))
        return false;
    return Monster::IsCellBlocked(x, y, flag, from);
}

bool Zombie::IsPassableBlock(int32_t x, int32_t y, bool flag, const BlockType* block) const
{
    return SkeletonCreature::PassesBlock(IGameWorld::Of(GetMoveWorld()), x, y, flag, block);
}

bool Zombie::IsUnfitPathEnd(const vec2i& cell) const { return SkeletonCreature::CannotStandAt(*this, cell); }

bool Zombie::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    // A zombie at least one cell tall that is already moving along a row needs headroom: the cell
    // above the neighbour must be open, or the step is refused before water and entry are looked
    // at.
    if (GetHeight() >= static_cast<int32_t>(CellSize()) && node.parent && node.parent->y == node.node.y &&
        IsCellBlocked(neighbour.x, neighbour.y - 1, false, neighbour))
        return false;
    if (m_canSwim && node.waterLevel > 0)
    {
        // Water that can fall from the cell onto water below, or water above level 2.
        if (node.waterLevel > 2)
            return true;
        if (const IGameWorld* cells = IGameWorld::Of(GetMoveWorld()))
            if (const WorldCell* below = cells->GetCell(node.node.x, node.node.y + 1))
                if ((below->water & 0x1F) != 0 && !cells->IsCellBlockedAt(node.node.x, node.node.y + 1))
                    return true;
    }
    return CanEnterCell(node.node.x, node.node.y, true, true) || CanEnterCell(neighbour.x, neighbour.y, true, true);
}

bool Zombie::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    if (node.standable)
        return true;
    bool foothold = node.climbable;
    // Coming in sideways gives a foothold when the cell above the previous one is open. From (4,
    // 10) to (5, 10) that is (4, 9); the step up to (5, 9) then also needs (4, 9) or (6, 9) to be
    // enterable.
    if (node.parent && node.parent->y == node.node.y && node.parent->x != node.node.x &&
        !IsCellBlocked(node.parent->x, node.parent->y - 1, false, *node.parent))
        foothold = true;
    if (!foothold)
        return false;
    return CanEnterCell(neighbour.x - 1, neighbour.y, true, false) ||
           CanEnterCell(neighbour.x + 1, neighbour.y, true, false);
}

// ---- Saving ----

void Zombie::SaveState(IByteStream& stream)
{
    // The second colour is written before the first, and LoadState() reads them in the same order.
    // Changing one side alone would swap the colours in saved games.
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_colourB));
    FileUtils::WriteInt(stream, static_cast<int32_t>(m_colourA));
    FileUtils::WriteInt(stream, kZombieMarker);
    Monster::SaveState(stream);
}

bool Zombie::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species carry the record of the plain mob that
    // stood in for zombies: its home cell, then the monster's record.
    if (version >= SaveVersion::kZombieRecordsMissing && version < SaveVersion::kZombieRecords)
    {
        // The home cell is read to move past it and is then dropped. These files hold no colours
        // and no marker, so the monster's record follows directly.
        vec2i home;
        if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
            return false;
        return Monster::LoadState(stream);
    }
    if (version < SaveVersion::kZombieDigStateBelow)
    {
        // Older files keep the dig component's state here; the dig starts afresh.
        CanDigs scratch(this);
        // The component is a throwaway that consumes the old bytes, so that the colours after them
        // are read from the right place. The zombie's own dig ability is not touched.
        if (!scratch.LoadState(stream))
            return false;
    }
    // The colours are read into locals and stored after the marker has been read. A file that ends
    // early leaves the zombie's own colours unchanged.
    uint32_t colourB = m_colourB;
    uint32_t colourA = m_colourA;
    if (version >= SaveVersion::kZombieColoursFrom)
    {
        // Two separate version ranges store a colour as four numbers, and the versions between and
        // after them store one word. A wrong choice would shift the reading of what follows, the
        // monster's record included.
        const bool fourValues =
            version < SaveVersion::kZombieColourWordsFrom || (version >= SaveVersion::kZombieColourValuesAgainFrom &&
                                                              version <= SaveVersion::kZombieColourValuesAgainLast);
        for (uint32_t* colour : {&colourB, &colourA})
        {
            if (fourValues)
            {
                int32_t values[4];
                // The first of the four numbers is read but not used, as ColourWord() sets the
                // high byte to 0xFF itself: 255, 10, 20, 30 becomes 0xFF0A141E.
                for (int32_t& value : values)
                    if (!FileUtils::ReadInt(stream, value))
                        return false;
                *colour = ColourWord(static_cast<uint32_t>(values[1]), static_cast<uint32_t>(values[2]),
                                     static_cast<uint32_t>(values[3]));
            }
            else
            {
                int32_t word = 0;
                if (!FileUtils::ReadInt(stream, word))
                    return false;
                *colour = static_cast<uint32_t>(word);
            }
        }
    }
    int32_t marker = 0;
    if (!FileUtils::ReadInt(stream, marker))
        return false;
    m_colourB = colourB;
    m_colourA = colourA;
    return Monster::LoadState(stream);
}
