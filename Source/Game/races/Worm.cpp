// The giant worm: its parameters, the emergence phases, the crossing with its broken cells, the
// strike on the dwarves it overruns, the view shake, its death and its record.
#include "Source/Game/races/Worm.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/WormSpawner.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniScale.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
[[maybe_unused]] const bool s_wormRow = MonstersManager::RegisterSpecies(
    Worm::kAi, [](const String& kind, World* world) -> Creature* { return new Worm(kind, world); });

// The attackable objects near the worm's strike, kept so that the strike allocates nothing.
std::vector<IEnemyBase*> s_wormNearby;

// "a|b", "a b", "a,b" or "a-b"; one number gives both; the default when the text is empty.
vec2f ReadWormPair(const TiXmlElement* element, const char* path, const vec2f& fallback)
{
    const String text = XmlParam::ReadString(element, path, String());
    if (text.empty())
        return fallback;
    const std::string value(text.c_str());
    size_t split = value.find_first_of("| ,");
    if (split == std::string::npos)
        split = value.find('-', 1);
    const float first = std::strtof(value.substr(0, split).c_str(), nullptr);
    const float second = split == std::string::npos ? first : std::strtof(value.substr(split + 1).c_str(), nullptr);
    return vec2f(first, second);
}

// The water level bits of a cell.
constexpr uint8_t kWaterLevelMask = 0x1F;

int32_t RoundCells(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }
} // namespace

Worm::Worm(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeWorm);
    m_direction = Random::Int(2) * 2 - 1;
    // It goes through rock on its own timer: no gravity, no grid collision, no path walk.
    SetGravity(false);
    SetCollides(false);
    SetFollowsPath(false);
}

Worm::~Worm() = default;

TiXmlElement* Worm::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    const vec2f distance = ReadWormPair(definition, "params/distance", vec2f(10.0f, 20.0f));
    m_distanceMin = RoundCells(distance.x);
    m_distanceMax = RoundCells(distance.y);
    m_distance = Random::Range(m_distanceMin, m_distanceMax);
    m_dirtChance = XmlParam::ReadFloat(definition, "params/dirtChance", 0.0f);
    return definition;
}

// ---- The frame ----

void Worm::RunPhase()
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    const vec2i cell = PositionCell();
    const vec2i marks[] = {cell, vec2i(cell.x - 1, cell.y), vec2i(cell.x - 1, cell.y - 1), vec2i(cell.x, cell.y - 1)};
    switch (m_phase)
    {
    case 0:
    {
        if (cells)
        {
            const float size = static_cast<float>(cells->GetCellSize());
            SetExactPosition(vec2f(static_cast<float>(cell.x) * size + size * 0.5f - size * 0.5f,
                                   static_cast<float>(cell.y + 1) * size - static_cast<float>(GetHeight()) * 0.5f));
        }
        AddAnimation(new AniFade(0.0f, 255.0f, 1.0f));
        if (world)
            for (const vec2i& at : marks)
                GroundShaping::MarkPendingCell(*world, at);
        SetAnimation(kAnimAction);
        if (GetCurrentAnimation())
            PlayCurrentAnimation(true);
        m_shaking = true;
        m_phase = 1;
        m_phaseTimer = 2.0f;
        break;
    }
    case 2:
        if (world)
        {
            for (const vec2i& at : marks)
                GroundShaping::CompleteCellMark(*world, at);
            for (int pass = 0; pass < 2; ++pass)
                for (const vec2i& at : marks)
                    BreakCell(at.x, at.y);
        }
        StopAll();
        AddAnimation(new AniFade(255.0f, 0.0f, 2.0f), 2.0f);
        AddAnimation(new AniScale(1.0f, 0.8f, 2.0f), 2.0f);
        m_phase = 3;
        m_phaseTimer = 4.0f;
        break;
    case 4:
        ResetToIdle(2.0f, kActivityNone, kStateTravel, false);
        m_phase = 5;
        m_shaking = false;
        StopAll();
        AddAnimation(new AniFade(0.0f, 255.0f, 2.0f), 2.0f);
        break;
    default: break;
    }
}

vec2i Worm::PositionCell() const
{
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!cells || cells->GetCellSize() <= 0)
        return GetCell();
    const float size = static_cast<float>(cells->GetCellSize());
    const vec2f at = GetExactPosition();
    return vec2i(static_cast<int32_t>(std::floor(at.x / size)), static_cast<int32_t>(std::floor(at.y / size)));
}

bool Worm::IsBlockedAt(int32_t x, int32_t y) const
{
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    return !cells || cells->IsCellBlockedAt(x, y);
}

void Worm::Travel(float dt)
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return;
    m_shaking = true;
    // The crossing runs on the worm's own clock, not along a path: the registry's rule for walkers
    // that run too long toward their path point (it changes state 4 to a broken path) would stop
    // it for good after two seconds, in the rock, where no walk ever resumes it.
    ResetMovementTimers();
    if (GetAnimationIndex() != kAnimMoveWorm)
    {
        SetAnimation(kAnimMoveWorm);
        if (GetCurrentAnimation())
            PlayCurrentAnimation(true);
    }
    SetFacing(static_cast<int8_t>(m_direction));
    m_strikeTimer -= dt;
    if (m_strikeTimer <= 0.0f)
    {
        m_strikeTimer = kStrikeInterval;
        Strike();
        if (GetState() != kStateTravel)
            return;
    }
    const vec2i cell = PositionCell();
    const int32_t ahead = cell.x + m_direction;
    if (m_travelled >= m_distance && IsBlockedAt(ahead, cell.y) && IsBlockedAt(ahead, cell.y - 1))
        m_shaking = false;
    else
    {
        BreakCell(ahead, cell.y);
        BreakCell(ahead, cell.y - 1);
        if (m_enteredCell && Random::Int(4) == 3)
            BreakCell(ahead, cell.y - 2);
        const float speed = static_cast<float>(m_direction) * static_cast<float>(GetWalkSpeed()) * GetSpeedFactor();
        const vec2f at = GetExactPosition();
        SetExactPosition(vec2f(at.x + speed * dt, at.y));
    }
    GroundShaping::ClearCellFlags(*world, cell, kCellHidden);
    GroundShaping::ClearCellFlags(*world, vec2i(cell.x, cell.y - 1), kCellHidden);
    // The sea ahead ends the count four cells before it.
    if (m_travelled < m_distance && GroundShaping::FrontBlockHasProperty(
                                        *world, vec2i(cell.x + m_direction * kSeaLookAhead, cell.y), Prop_sea_water))
        m_travelled = m_distance + 1;
    if (m_travelled < m_distance)
    {
        Color4i white = *GetColor();
        white.r = white.g = white.b = 255;
        AnimationContainer::SetColor(white);
    }
    else if (!IsAnyPlaying() && GetColor()->a > 0)
        AddAnimation(new AniFade(static_cast<float>(GetColor()->a), 0.0f, 2.0f));
}

void Worm::SettleAnimations()
{
    IAnimation* current = GetCurrentAnimation();
    for (const Ref<IAnimation>& animation : GetAnimations())
        if (animation && animation.Get() != current && animation->IsPlaying())
            animation->Stop();
    if (!current)
        return;
    auto* skeletal = dynamic_cast<SpineAniWrapper*>(current);
    if (!current->IsPlaying())
        current->Play(true);
    else if (skeletal && skeletal->IsCurrent() && !skeletal->IsLooping())
        // A pass already under way goes on and starts again at its end.
        skeletal->GetInstance()->SetLoop(true);
    if (skeletal)
        skeletal->SetWorldLit(true);
}

void Worm::Update(float dt)
{
    // Every frame: collision off (the creature base may have put it back).
    SetCollides(false);
    if (m_phaseTimer >= 0.0f)
    {
        m_phaseTimer -= dt;
        if (m_phaseTimer <= 0.0f)
        {
            ++m_phase;
            m_phaseTimer = -1.0f;
        }
    }
    RunPhase();
    if (GetState() == kStateTravel)
        Travel(dt);

    // The phases and the crossing choose the animation; the creature step's choice by movement
    // state (a standing "stop" the worm does not have) would leave it undrawn.
    const int32_t own = GetAnimationIndex();
    Monster::Update(dt);
    if (IsDead() || GetState() == kStateDead)
        return;

    SetAnimation(own);
    SettleAnimations();
    UpdateBoundsOnGround();
    const vec2i cell = PositionCell();
    m_enteredCell = cell != m_lastCell;
    if (m_enteredCell)
    {
        m_lastCell = cell;
        if (GetState() == kStateTravel)
            ++m_travelled;
    }
    IsOnScreen();
    if (GetHealth() <= 0.0f || m_travelled >= m_distance + kFadeCells)
        Die();
    // A worm that reached its distance walled in never covers the last cells; it goes once its
    // fade-out has ended.
    else if (m_travelled >= m_distance && !m_shaking && GetState() == kStateTravel && !IsAnyPlaying() &&
             GetColor()->a <= 0)
        Die();
}

void Worm::StartViewShake(float delay) const
{
    IGameCamera* camera = IGameCamera::Get();
    if (!camera)
        return;
    AnimationContainer& view = camera->GetCameraAnimation();
    for (const Ref<AnimationBase>& tween : view.GetAnimations())
        if (dynamic_cast<const AniShake*>(tween.Get()))
            return;
    view.AddAnimation(new AniShake(10.0f, 7.0f, 0.3f, 0), delay);
}

bool Worm::IsOnScreen()
{
    const Frustum* frustum = Frustum::InstanceIfExists();
    const IGameWorld* cells = IGameWorld::Of(GetMoveWorld());
    if (!frustum || !cells)
        return false;
    const float size = static_cast<float>(cells->GetCellSize());
    const float back =
        GetVelocity().x > 0.0f ? -1.0f : (GetVelocity().x < 0.0f ? 1.0f : -static_cast<float>(m_direction));
    const vec2f at = GetExactPosition();
    const bool seen = frustum->IsPointVisible(at) || frustum->IsPointVisible(vec2f(at.x + back * 5.0f * size, at.y));
    if (seen && m_shaking)
        StartViewShake(GetState() == kStateTravel ? Random::Float() : 0.0f);
    return seen;
}

// ---- Blocks ----

void Worm::BreakCell(int32_t x, int32_t y)
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return;
    const vec2i cell(x, y);
    // Only cells still hidden or flooded: the world's placement check also answers "ready" for
    // any block that may be dug, which would let the worm break what the colony uncovered.
    const WorldCell* at = cells->GetCell(x, y);
    if (!at || !(cells->IsCellHidden(x, y) || (at->water & kWaterLevelMask) != 0) ||
        !GroundShaping::IsPlacementReady(GroundShaping::CheckPlacementHiddenOrWater(*world, cell)))
        return;
    const bool rolled = m_dirtChance > static_cast<float>(Random::Int(100));
    const BlockType* front = cells->GetFrontBlock(x, y);
    if (front && !rolled && front->HasProperty(Prop_dirt))
        GroundShaping::CrashBlock(*world, cell, false);
    else if (front && !rolled && front->HasPropertyOrBase(Prop_dirt))
    {
        GroundShaping::DropOwnBlockResources(*world, cell);
        GroundShaping::CrashBlock(*world, cell, false);
    }
    else
        GroundShaping::CrashBlock(*world, cell, true);
    GroundShaping::ClearCellFlags(*world, cell, kCellHidden);
}

// ---- Fighting ----

void Worm::Strike()
{
    const vec2i cell = PositionCell();
    s_wormNearby.clear();
    CollectAttackablesNear(cell, 2, s_wormNearby);
    for (IEnemyBase* object : s_wormNearby)
    {
        if (object->GetTypeCode() != kTypeWorker || !object->IsAlive())
            continue;
        const vec2i at = object->GetCell();
        if (at.x < cell.x || at.x > cell.x + 1 || at.y < cell.y - 1 || at.y > cell.y)
            continue;
        object->ApplyDamage(this, GetAttack(), 0);
        if (GetState() != kStateTimedIdle)
            ResetToIdle(static_cast<float>(Random::Range(2, 3)), kActivityNone, kStateTravel, false);
        return;
    }
}

void Worm::Die()
{
    if (IsKilled())
    {
        WormSpawner::GetState().cooldown = WormSpawner::GetState().killedDelay;
        StoreAchievements::SetAchievement(kAchievement);
    }
    Monster::Die();
    // A worm leaves no corpse: it goes with the registry's next pass.
    AI::Die();
}

void Worm::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)message;
    (void)value;
}

// ---- Saving ----

void Worm::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, m_lastCell.x);
    FileUtils::WriteInt(stream, m_lastCell.y);
    FileUtils::WriteInt(stream, m_direction);
    FileUtils::WriteInt(stream, m_distance);
    FileUtils::WriteInt(stream, m_travelled);
    FileUtils::WriteInt(stream, kRecordMarker);
    Monster::SaveState(stream);
}

bool Worm::LoadState(IByteStream& stream)
{
    vec2i last;
    int32_t direction = 0;
    int32_t distance = 0;
    int32_t travelled = 0;
    int32_t marker = 0;
    if (!FileUtils::ReadInt(stream, last.x) || !FileUtils::ReadInt(stream, last.y) ||
        !FileUtils::ReadInt(stream, direction) || !FileUtils::ReadInt(stream, distance) ||
        !FileUtils::ReadInt(stream, travelled) || !FileUtils::ReadInt(stream, marker))
        return false;
    m_lastCell = last;
    m_direction = direction;
    m_distance = distance;
    m_travelled = travelled;
    return Monster::LoadState(stream);
}
