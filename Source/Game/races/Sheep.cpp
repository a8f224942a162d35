// The sheep's grazing walks, wool stages and their skins, its network stage, record and row of the
// creature factory.
#include "Source/Game/races/Sheep.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathSheepGoGrass.h"
#include "Source/Game/ai/PathSheepWalk.h"
#include "Source/Game/ai/PathSheepWalkOnGrass.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <tinyxml.h>

namespace
{
// Registers the species with the creature factory as a side effect of static initialisation.
// Nothing here reads the bool; it only gives the call a variable to initialise.
[[maybe_unused]] const bool s_sheepRow = MonstersManager::RegisterSpecies(
    "sheep", [](const String& kind, World* world) -> Creature* { return new Sheep(world, kind); });

// The hashed name under which the stage travels. Update and PlayStepEffect write it and
// OnNetParamReceived compares incoming hashes with it, so the three must keep using the same
// value.
const uint32_t kParamGrowingStage = HashName("NET_PARAM_GROWING_STAGE");
const String kDefaultSkin("default");
// Indexed by stage from 0, so the numbers in the keys run one ahead: stage 0 wears skins/stage1
// and stage 2 wears skins/stage3.
constexpr const char* kSkinKeys[3] = {"skins/stage1", "skins/stage2", "skins/stage3"};
constexpr const char* kWool = "wool";

int32_t RandomSide() { return Random::Int(2) ? 1 : -1; }
} // namespace

Sheep::Sheep(World* world, const String& kindName) : Animal(kindName, world)
{
    SetTypeCode(kTypeSheep);
    m_skins.fill(kDefaultSkin);
}

// ---- Parameters ----

TiXmlElement* Sheep::LoadParams()
{
    TiXmlElement* definition = Animal::LoadParams();
    if (!definition)
        return definition;
    m_grazingDuration = XmlParam::ReadFloat(definition, "params/grazing", 2.0f);
    const float time = XmlParam::ReadFloat(definition, "params/growing_time", 100.0f);
    // A draw of 0 gives 120% of the configured time, 0.5 gives 100% and a draw near 1 about 80%,
    // so sheep of one kind drift apart in their growth.
    m_growingTime = time * (1.2f - 0.4f * Random::Float());
    m_maxStage = XmlParam::ReadInt(definition, "params/growing_stage_max", 0);
    for (size_t i = 0; i < m_skins.size(); ++i)
    {
        // A missing key and a key without a value attribute both end at the default skin.
        const TiXmlElement* skin = XmlParam::FindByPath(definition, kSkinKeys[i]);
        const char* value = skin ? skin->Attribute("value") : nullptr;
        m_skins[i] = value ? String(value) : kDefaultSkin;
    }
    ApplyStageSkin();
    m_stageTime = WorldClock;
    m_animChangeSkin = AnimationNumber(String(kChangeSkinName));
    // The table is grown before LoadAnimationList so that the skin-change number is a valid index.
    // Number 40 needs at least 41 entries; a longer table is left as it is.
    const auto slots = static_cast<size_t>(m_animChangeSkin + 1);
    if (GetAnimations().size() < slots)
        GetAnimations().resize(slots);
    LoadAnimationList(definition, "animations");
    return definition;
}

// ---- The wool ----

const String& Sheep::StageSkin(int32_t stage) const
{
    // A stage above the third skin's shows the third; a negative one (never set by the game) the
    // first.
    const int32_t index = std::clamp<int32_t>(stage, 0, static_cast<int32_t>(m_skins.size()) - 1);
    return m_skins[static_cast<size_t>(index)];
}

void Sheep::ApplyStageSkin()
{
    SetSkin(StageSkin(m_stage));
    PutSkinOnSkeletons();
}

// Turns the time since the stage clock into whole stages. With a growing time of 100, stage 0, a
// last stage of 2 and 250 seconds elapsed, grown is 2, the stage becomes 2 and the clock is set to
// 50 seconds ago, so the remainder still counts.
void Sheep::UpdateGrowth()
{
    // A growing time of 0 or less (or one that is not a number) would grow every stage at once
    // with no end to the division: the wool stays as it is.
    if (!(m_growingTime > 0.0f))
        return;
    const float elapsed = WorldClock - m_stageTime;
    const float grown = std::floor(elapsed / m_growingTime);
    // A tiny growing time can overflow the division to infinity, which must not reach the clock.
    if (!std::isfinite(grown))
        return;
    // The cap is applied in float, before the cast, because a huge count of grown stages would not
    // fit an int32_t.
    const float stage = std::min(static_cast<float>(m_maxStage), static_cast<float>(m_stage) + grown);
    m_stage = static_cast<int32_t>(stage);
    m_stageTime = WorldClock - (elapsed - grown * m_growingTime);
}

// The skin is left to Update, which notices that the stage differs from the shown one. Without the
// clock restart, time gathered in the old stage would count towards the next.
void Sheep::SetGrowingStage(int32_t stage)
{
    m_stage = stage;
    m_stageTime = WorldClock;
}

// ---- The frame ----

void Sheep::Update(float dt)
{
    if (GameSession::IsNetworkGame())
        SetInt(kParamGrowingStage, m_stage, false);
    // The search completions set this state when they find no walk, so the next search starts from
    // here and not from inside the callback of the last one.
    if (GetState() == kStatePlanWalk)
        PlanWalk();
    if (m_mode == kModeWalkOnGrass && GetState() == kStateWalking)
    {
        m_grazeCheckTimer -= dt;
        if (m_grazeCheckTimer <= 0.0f)
        {
            m_grazeCheckTimer = kGrazeCheckPeriod;
            // One chance in ten every half second makes a walk over grass last about 5 seconds on
            // average before the sheep stops to graze.
            if (Random::Int(10) == 5)
            {
                m_mode = kModeGraze;
                SetState(kStateStanding);
                m_grazingTimer = m_grazingDuration;
                SetVelocity(vec2f(0.0f, 0.0f));
            }
        }
    }
    else if (m_mode == kModeGraze)
    {
        m_grazingTimer -= dt;
        const IAnimation* current = GetCurrentAnimation();
        // The grazing time is a minimum: an animation under way plays to its end before the sheep
        // walks on.
        if (m_grazingTimer <= 0.0f && (!current || current->IsFinished()))
        {
            m_mode = kModeWalkOnGrass;
            StartWalking();
        }
    }
    // The walk modes advance only in these two activities, so a fleeing sheep is not sent back to
    // the grass in the middle of its escape.
    if (GetActivity() == kActivityMoveByInput || GetActivity() == kActivityNone)
        UpdateModes(dt);

    Animal::Update(dt);

    // A wait that ends without a walk would leave the sheep standing for good. Clearing the
    // activity and going back to the start mode lets UpdateModes plan afresh on the next frame.
    if (GetState() == kStateWaitingForPath && AllDone())
    {
        SetActivity(kActivityNone);
        m_mode = kModeStart;
    }
    if (GetState() == kStateDead || IsDead() || IsHeld())
        return;

    if (m_mode == kModeChangeSkin)
        UpdateChangeSkin();
    else if (m_stage < m_maxStage && m_growingTime > 0.0f && WorldClock - m_stageTime >= m_growingTime)
    {
        if (IsNearView(1.0f, false))
        {
            // On screen the change plays its animation first.
            SetState(kStateStanding);
            m_mode = kModeChangeSkin;
        }
        else
            UpdateGrowth();
    }
    // Growth, shearing and the network change only m_stage; this comparison puts the matching skin
    // on afterwards. The shown stage starts at -1, so a new sheep passes through here too.
    if (m_stage != m_shownStage)
    {
        m_shownStage = m_stage;
        ApplyStageSkin();
    }
}

// Chooses the next walk from the mode and the movement state. The mode and direction are set
// before PlanWalk is called, because PlanWalk reads both to pick and aim the search.
void Sheep::UpdateModes(float dt)
{
    const int32_t state = GetState();
    switch (m_mode)
    {
    case kModeStart:
        m_mode = kModeSeekGrass;
        m_direction = 0;
        PlanWalk();
        break;
    case kModeSeekGrass:
        if (state == kStateArrived || state == kStateStanding)
        {
            m_mode = kModeWalkOnGrass;
            m_direction = GetFacing();
            PlanWalk();
        }
        break;
    case kModeWalkOnGrass:
        // At the end of a stretch the sheep idles for 0.5 to 1.5 seconds; once it stands, the
        // branch below turns it round and it grazes its way back.
        if (state == kStateArrived)
            ResetToIdle(0.5f + Random::Float(), GetActivity(), kStateStanding, false);
        else if (state == kStateStanding)
        {
            m_direction = -m_direction;
            PlanWalk();
        }
        break;
    case kModeRoam:
        m_roamTimer -= dt;
        if (state == kStateArrived)
        {
            // The timer starts at 0 and runs only while roaming, so the first roaming walk leads
            // straight back to looking for grass. Later spells last kRoamTime in all, checked at
            // each arrival.
            if (m_roamTimer <= 0.0f)
            {
                m_mode = kModeSeekGrass;
                PlanWalk();
                m_roamTimer = kRoamTime;
            }
            else
            {
                m_direction = m_direction == 0 ? RandomSide() : -m_direction;
                PlanWalk();
            }
        }
        else if (state == kStateStanding)
            PlanWalk();
        break;
    default: break;
    }
}

// Takes at least two frames: the first starts the animation and returns, later ones grow the wool
// and wait for the end. Without a skin-change animation the wool grows at once and the walks
// resume.
void Sheep::UpdateChangeSkin()
{
    IAnimation* change = GetAnimation(m_animChangeSkin);
    if (!change)
    {
        UpdateGrowth();
        m_mode = kModeStart;
        SetAnimation(kAnimStop);
        return;
    }
    if (GetAnimationIndex() != m_animChangeSkin)
    {
        SetAnimation(m_animChangeSkin);
        PlayCurrentAnimation(false);
        return;
    }
    // The stage changes while the animation plays; its end returns the sheep to its walks.
    UpdateGrowth();
    if (change->IsFinished())
    {
        m_mode = kModeStart;
        SetAnimation(kAnimStop);
    }
}

float Sheep::GetSpeedFactor() const
{
    const float factor = Animal::GetSpeedFactor();
    return m_mode == kModeWalkOnGrass ? factor * kGrassWalkFactor : factor;
}

// ---- The walks ----

bool Sheep::PathLongerThan(size_t points) const
{
    const PathContainer* path = GetPath();
    return path && path->GetPoints().size() > points;
}

void Sheep::RequestWalk(PathMaker* maker, void (*done)(Sheep*, bool))
{
    // Holds a reference during the call, so a search that AddRequest does not keep is still
    // released properly.
    Ref<PathMaker> owned(maker);
    if (PathInstance* request = AddRequest(owned.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this, done](bool found, PathMaker& search) {
            // An empty result does not replace the path the sheep already has. The completion runs
            // in either case, whether or not a goal was found.
            if (PathContainer* path = search.GetContainer(); path && !path->GetPoints().empty())
                SetPath(path);
            done(this, found);
        };
    }
}

template <class Search, class... Settings>
Search* Sheep::NextSearch(Ref<Search>& kept, Settings... settings)
{
    PathContainer* path = NextWalkPath();
    // A count of 1 means only the member holds the search, so it can be reused. Otherwise a
    // request still works with it, and renewing it would change that search under way.
    if (kept && kept->GetRefCount() == 1)
    {
        kept->Renew(path);
        if constexpr (sizeof...(settings) > 0)
            kept->SetDirection(settings...);
    }
    else
        kept = new Search(this, path, settings...);
    return kept.Get();
}

PathContainer* Sheep::NextWalkPath()
{
    // The idle searches let go of their last paths, so that only the walk under way and a request
    // not let go yet hold one.
    const auto letGo = [](PathMaker* search) {
        if (search && search->GetRefCount() == 1)
            search->SetContainer(nullptr);
    };
    // This comes before the loop because an idle search's reference would make its path look
    // taken.
    letGo(m_grassSearch.Get());
    letGo(m_grassWalkSearch.Get());
    letGo(m_walkSearch.Get());
    for (Ref<PathContainer>& kept : m_walkPaths)
    {
        if (!kept)
        {
            kept = new PathContainer();
            return kept.Get();
        }
        if (kept->GetRefCount() == 1)
        {
            // As a new path, keeping the storage of its lists.
            std::vector<Ref<PathPoint>> points = std::move(kept->points);
            std::vector<vec2i> goalCells = std::move(kept->goalCells);
            points.clear();
            goalCells.clear();
            *kept = PathContainer();
            // The lists were moved out before the reset and go back empty, so their allocated
            // storage serves the next walk.
            kept->points = std::move(points);
            kept->goalCells = std::move(goalCells);
            return kept.Get();
        }
    }
    // Both kept paths are in use, so this one belongs to its caller alone and is not kept for
    // later walks.
    return new PathContainer();
}

void Sheep::PlanWalk()
{
    if (GetActivity() == kActivityFleeing)
    {
        if (PathLongerThan(0))
            SetState(kStateWalking);
        return;
    }
    if (FindRequest(this))
        return;
    switch (m_mode)
    {
    case kModeSeekGrass:
        CancelRequests();
        RequestWalk(NextSearch(m_grassSearch), [](Sheep* sheep, bool found) { sheep->OnGrassPathFound(found); });
        break;
    case kModeWalkOnGrass:
    {
        CancelRequests();
        const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
        const vec2i cell = GetCell();
        // Rows grow downwards, so y + 1 is the ground under the sheep. Without grass there the
        // mode falls back to seeking it; the nested call takes the other case, so it goes only one
        // level deep.
        if (!world || !world->TestCellFlags(cell.x, cell.y + 1, PathSheepGoGrass::kGrassMark))
        {
            m_mode = kModeSeekGrass;
            PlanWalk();
            return;
        }
        RequestWalk(NextSearch(m_grassWalkSearch, m_direction), [](Sheep* sheep, bool) { sheep->OnGrassWalkFound(); });
        break;
    }
    case kModeRoam:
        CancelRequests();
        RequestWalk(NextSearch(m_walkSearch, m_direction), [](Sheep* sheep, bool) { sheep->OnWalkFound(); });
        break;
    default: break;
    }
    SetState(kStateWaitingForPath);
}

void Sheep::OnGrassPathFound(bool found)
{
    m_lastPathResult = found;
    if (PathLongerThan(0))
    {
        SetSpeedFactor(1.0f);
        StartWalking();
        SetActivity(kActivityMoveByInput);
    }
    else
    {
        m_mode = kModeRoam;
        SetState(kStatePlanWalk);
    }
}

void Sheep::OnGrassWalkFound()
{
    // A path of one point holds only a place to stand, not a step, so two are needed.
    if (PathLongerThan(1))
    {
        StartWalking();
        SetActivity(kActivityMoveByInput);
        return;
    }
    // With facing and direction both 1, a failure turns the direction to -1 and tries again. If
    // that fails too while the sheep still faces 1, both sides are spent and it roams.
    if (GetFacing() == m_direction)
        m_direction = -m_direction;
    else
    {
        m_direction = RandomSide();
        m_mode = kModeRoam;
    }
    SetState(kStatePlanWalk);
}

void Sheep::OnWalkFound()
{
    if (PathLongerThan(1))
    {
        SetSpeedFactor(1.0f);
        StartWalking();
        SetActivity(kActivityMoveByInput);
        return;
    }
    // A chance of 1 or more skips the draw. The chance is used up by one walk; with home at column
    // 10 and the sheep at 4 the direction is 1, and in the home column it is 0.
    if (m_homeChance >= 1.0f || (m_homeChance > 0.0f && m_homeChance >= Random::Float()))
    {
        m_homeChance = 0.0f;
        const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
        const int32_t home = world ? world->GetHomeCell().x : GetCell().x;
        m_direction = home > GetCell().x ? 1 : (home < GetCell().x ? -1 : 0);
    }
    else
        m_direction = RandomSide();
    SetState(kStatePlanWalk);
}

// ---- Life, damage and the network ----

void Sheep::Die()
{
    // The drops are capped before the base death handles them. An entry of 60 to 100 wool becomes
    // 50 to 50 and one of 20 to 80 becomes 20 to 50; other resources keep their counts.
    if (m_stage < m_maxStage)
    {
        const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
        const int32_t wool = world ? world->FindResourceIndex(HashString(kWool)) : -1;
        if (wool >= 0)
            for (DropEntry& drop : MutableDrops())
                if (drop.resource == wool)
                {
                    drop.minCount = std::min(drop.minCount, kUnripeWoolCap);
                    drop.maxCount = std::min(drop.maxCount, kUnripeWoolCap);
                }
    }
    Animal::Die();
}

void Sheep::PlayStepEffect(float dt)
{
    Animal::PlayStepEffect(dt);
    SetInt(kParamGrowingStage, m_stage, false);
    if (m_stage != m_shownStage)
    {
        m_shownStage = m_stage;
        ApplyStageSkin();
    }
}

void Sheep::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    m_mode = kModeStart;
    Animal::ApplyDamage(attacker, damage, kind);
    if (!IsDead() && GetState() != kStateDead)
        Retreat(attacker);
}

void Sheep::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash != kParamGrowingStage)
    {
        Animal::OnNetParamReceived(nameHash, value);
        return;
    }
    // A peer's stage outside the sheep's stages is refused: it would show a stage the sheep never
    // reaches and make it ready for shearing at once.
    if (value.kind != NetParamValue::kInt && value.kind != NetParamValue::kUInt)
        return;
    if (value.a < 0 || value.a > std::max(m_maxStage, 0) || value.a == m_stage)
        return;
    // Only the number changes here. The skin follows in Update or PlayStepEffect, and the stage
    // clock is left alone.
    m_stage = value.a;
}

// ---- The record ----

void Sheep::SaveState(IByteStream& stream)
{
    // LoadState reads these two in the same order, ahead of the base record.
    FileUtils::WriteInt(stream, m_stage);
    FileUtils::WriteFloat32(stream, m_stageTime);
    Animal::SaveState(stream);
}

bool Sheep::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    const bool ownRecord = version < SaveVersion::kSheepRecordsMissing || version >= SaveVersion::kSheepRecords;
    if (ownRecord && version > SaveVersion::kSheepStageAbove)
    {
        int32_t stage = 0;
        // Read into a local first, so a failed read leaves the sheep's stage untouched.
        if (!FileUtils::ReadInt(stream, stage))
            return false;
        m_stage = stage;
    }
    if (ownRecord && version > SaveVersion::kSheepStageTimeAbove)
    {
        float time = 0.0f;
        if (!FileUtils::ReadFloat32(stream, time))
            return false;
        m_stageTime = time;
    }
    m_shownStage = m_stage;
    ApplyStageSkin();
    return Animal::LoadState(stream);
}
