// The ghost: its flight from warehouse to warehouse, the theft, drifting and circling, totems,
// drawing and death at dawn.
#include "Source/Game/races/Ghost.h"

#include "Source/Game/creatures/ICommonTargetBehaviour.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SoundInstance.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace
{
// Registers the ghost as a species and runs its life as a small state machine: choose a warehouse,
// fly to it, rob it, drift off, circle half a turn and choose again. Update runs the whole frame
// itself: it sets the velocity for the current state, lets a totem override it and only then moves
// the ghost. The theft changes both the state and the velocity, and the lack of any target ends in
// death. Dying is spread over frames, since Update waits for the fade to finish before it calls
// the base class's death.
[[maybe_unused]] const bool s_ghostRow = MonstersManager::RegisterSpecies(
    Ghost::kKind, [](const String& kind, World* world) -> Creature* { return new Ghost(kind, world); });

// The target behaviours on its object that follow it.
constexpr size_t kGhostTargetSlots = 14;

// The result is a squared distance, so callers compare it with squared limits and need no root.
// The differences are taken in 64 bits to keep far cells from overflowing.
int64_t GhostSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A zero vector stays zero instead of dividing by zero, so a ghost without a direction gets no
// velocity.
vec2f GhostNormalised(const vec2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? vec2f(v.x / length, v.y / length) : vec2f(0.0f, 0.0f);
}

// The stock a ghost sees: the shared warehouse's available count in a game of the second network
// layer, else the colony's stock.
int32_t GhostVisibleStock(const VoduvResource& resource)
{
    return NetworkHelper::IsHlkGameRunning() ? resource.GetAvailableCount() : resource.GetStockCount();
}
} // namespace

std::pair<int32_t, int32_t> Ghost::ReadRange(const TiXmlElement* element, const char* path)
{
    const String text = XmlParam::ReadString(element, path, String());
    if (text.empty())
        return {0, 0};
    // A '|' is looked for first, which lets both ends carry a sign: "-5|-2" gives -5 and -2. With
    // '-' the search starts at the second character, so "-2-5" splits at index 2 into -2 and 5,
    // and "4" has no split and gives 4 and 4.
    const std::string value(text.c_str());
    size_t split = value.find('|');
    // A leading minus is a sign, not the separator.
    if (split == std::string::npos)
        split = value.find('-', 1);
    const float first = std::strtof(value.substr(0, split).c_str(), nullptr);
    const float second = split == std::string::npos ? first : std::strtof(value.substr(split + 1).c_str(), nullptr);
    // Halves round upwards on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Infinite or
    // undefined values become 0, because converting them to an integer is undefined.
    const auto round = [](float v) {
        return std::isfinite(v) ? static_cast<int32_t>(std::floor(static_cast<double>(v) + 0.5)) : 0;
    };
    // The ends are returned in written order; they are not sorted.
    return {round(first), round(second)};
}

Ghost::Ghost(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeGhost);
    SetBaseDrawLayer(kDrawLayer);
    // It flies through everything: no gravity, no collision with the grid, no walk of its own.
    SetGravity(false);
    SetCollides(false);
    SetUseGoToHandling(false);
}

Ghost::~Ghost() = default;

TiXmlElement* Ghost::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
    {
        // Read after the base class, whose call supplies the definition; without one the speeds
        // and the range keep their zeros.
        m_slowSpeed = XmlParam::ReadFloat(definition, "params/slow_speed", 0.0f);
        m_fastSpeed = XmlParam::ReadFloat(definition, "params/fast_speed", 0.0f);
        m_tourDistance = ReadRange(definition, "params/tour_distance");
    }
    return definition;
}

// ---- The frame ----

void Ghost::Update(float dt)
{
    // Animations advance before the death test, since a dead ghost still has to play its fade to
    // the end.
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    if (GetState() == kStateDead || IsDead())
    {
        // Calls the AI version directly: Ghost::Die returns at once for a ghost already in the
        // dead state.
        if (IsRemovable() || !IsAnyPlaying())
            AI::Die();
    }
    if (GetState() == kStateDead || IsDead() || IsRemovable())
        return;
    SendNetState(dt);
    KeepSoundPlaying();
    PointTargetBehaviours();
    if (GetHealth() <= 0.0f)
    {
        Die();
        return;
    }
    m_fleeTime -= dt;
    UpdateMissileHits();

    vec2f velocity = GetVelocity();
    const float slow = m_slowSpeed;
    if (m_flightState == kChoosing && !m_robbed)
    {
        // This frame only picks the target; steering starts with the next one, in the flying
        // state.
        if (!TakeNextTarget())
            return;
    }
    else
    {
        if (m_flightState == kFlyingToTarget)
        {
            // While the fright lasts the velocity set by FleeTotems is left alone, but the arrival
            // test below still runs.
            if (m_fleeTime <= 0.0f)
            {
                // The fast speed serves only the flight to the first theft; later flights use the
                // slow one.
                const float speed = m_robbed ? slow : m_fastSpeed;
                velocity = GhostNormalised(m_target - GetPosition()) * speed;
                SetVelocity(velocity);
            }
            const float size = CellSize();
            const vec2i targetCell(static_cast<int32_t>(m_target.x / size), static_cast<int32_t>(m_target.y / size));
            // Arrival is a match of cells, not of points, so a fast ghost need not hit the exact
            // centre.
            if (GetCell() == targetCell)
            {
                Rob();
                velocity = GetVelocity();
            }
        }
        else if (m_flightState == kDrifting)
        {
            const vec2f away = GetPosition() - m_target;
            // Both sides are squares: Rob stores the drift distance already squared.
            if (away.x * away.x + away.y * away.y > m_driftDistance)
            {
                m_flightState = kCircling;
                // Half a turn in radians, to the left or right at random.
                m_turnBudget = std::numbers::pi_v<float>;
                m_turnDirection = Random::Int(2) == 0 ? 1 : -1;
            }
        }
        else if (m_flightState == kCircling)
        {
            // A new target switches the state to flying, so the test below then skips the turn for
            // this frame.
            if (m_turnBudget <= 0.0f && !TakeNextTarget())
                return;
            if (m_flightState == kCircling)
            {
                // The slow speed also sets the turning rate, at half a degree per second for each
                // unit: a speed of 60 turns 30 degrees a second and uses up the half turn in 6
                // seconds.
                const float angle = dt * std::numbers::pi_v<float> / 180.0f * slow * 0.5f;
                m_turnBudget -= angle;
                const float turn = angle * static_cast<float>(m_turnDirection);
                const float c = std::cos(turn);
                const float s = std::sin(turn);
                velocity = GetVelocity();
                // A plain rotation: the direction changes and the speed stays the same.
                SetVelocity(vec2f(velocity.x * c - velocity.y * s, velocity.x * s + velocity.y * c));
            }
        }
        if (m_flightState != kChoosing)
            UpdateFlightAnimation();
    }
    // Must come after the steering and before the move, or the flight state would overwrite the
    // escape velocity.
    FleeTotems();
    velocity = GetVelocity();
    PlaceAtPoint(GetPosition() + velocity * dt);
    EnergyUI::SetValue(dt, AI::GetHealth());
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // Without a world the phase counts as night, so the ghost is not killed by the dawn test.
    const int32_t phase = world ? world->GetDayPhase() : kPhaseNight;
    if (phase == kPhaseLateDawn || phase == kPhaseDay)
        Die();
}

bool Ghost::TakeNextTarget()
{
    const vec2i cell = ChooseTarget();
    // Cell (0, 0) stands for "no warehouse". Callers must end their frame on false, because the
    // ghost has just died.
    if (cell == vec2i(0, 0))
    {
        Die();
        return false;
    }
    const float size = CellSize();
    m_flightState = kFlyingToTarget;
    // Aims at the middle of the cell: with a cell size of 20, column 3 gives 70, which Update
    // divides back to column 3.
    m_target = vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
    return true;
}

vec2i Ghost::ChooseTarget() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return vec2i(0, 0);
    const vec2i own = GetCell();
    // Squared cells as well, so a warehouse 316 cells away in a straight line (99856) is still
    // found and one 317 away (100489) is not. The warehouse just robbed is not excluded and may be
    // chosen again.
    int64_t best = 99999;
    vec2i found(0, 0);
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        if (!entity || entity->IsDestroyed() || !entity->HasProperty(Prop_warehouse))
            continue;
        const vec2i& cell = entity->GetCellPos();
        if (world->TestCellFlags(cell.x, cell.y, 0x2))
            continue;
        const int64_t d = GhostSquaredCells(cell, own);
        if (d < best)
        {
            best = d;
            found = cell;
        }
    }
    return found;
}

void Ghost::Rob()
{
    // Set even when there turns out to be nothing to take; from here on the ghost flies slowly and
    // uses its ordinary move animation.
    m_robbed = true;
    SetAnimation(kAnimAction);
    PlayCurrentAnimation(false);

    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    // The candidates: the gargoyle spawner alone when the colony has it, else every resource in
    // stock that is neither magic, a totem, money, a premium item, an award nor a base cloth.
    static std::vector<int32_t> s_candidates;
    // The list is static and shared by all ghosts, so it must be emptied before each theft.
    s_candidates.clear();
    const VoduvResource* spawner = VoduvResource::FindByName(HashString(kSpawnerResource));
    int32_t spawnerIndex = world && spawner ? world->FindResourceIndex(HashString(kSpawnerResource)) : -1;
    if (spawner && spawnerIndex >= 0 && GhostVisibleStock(*spawner) > 0)
        s_candidates.push_back(spawnerIndex);
    else
    {
        spawnerIndex = -1;
        for (int32_t index = 0;; ++index)
        {
            // Indices are walked upwards until the first one without a resource, which ends the
            // list.
            const VoduvResource* resource = VoduvResource::Get(index);
            if (!resource)
                break;
            if (GhostVisibleStock(*resource) == 0)
                continue;
            if (resource->properties.Has(6, Prop_magic, Prop_totem, Prop_money, Prop_vip, Prop_achievement,
                                         Prop_base_cloth))
                continue;
            s_candidates.push_back(index);
        }
    }
    if (!s_candidates.empty() && world)
    {
        const int32_t chosen = s_candidates[static_cast<size_t>(std::rand()) % s_candidates.size()];
        // In a network game of this kind the loss is sent as a stock change; otherwise the world's
        // own stock is reduced directly.
        if (NetworkHelper::IsHlkGameRunning())
        {
            if (const VoduvResource* resource = VoduvResource::Get(chosen))
                resource->SendStockChange(-1, 0, 0);
        }
        else
            world->ChangeResourceStock(chosen, -1, true);
        // The stolen unit is not carried off: it drops at the target point and is thrown upwards
        // with a random sideways speed. A draw of 0.25 gives 0.25 * 400 - 200 = -100.
        if (World* full = GetWorld())
            for (DynamicEntity* item : GroundShaping::DropResource(*full, chosen, m_target))
                if (item)
                    item->SetVelocity(vec2f(Random::Float() * 2.0f * kThrowSide - kThrowSide, -kThrowUp));
    }
    // The range is in cells. With a cell size of 20 and a draw of 5 the tour is 100 units, stored
    // as 10000 for the squared comparison in Update.
    const float size = CellSize();
    const float tour = size * static_cast<float>(Random::Range(m_tourDistance.first, m_tourDistance.second));
    m_driftDistance = tour * tour;
    // Keeps the direction of arrival, so the ghost drifts on past the warehouse at the slow speed.
    SetVelocity(GhostNormalised(GetVelocity()) * m_slowSpeed);
    m_flightState = kDrifting;
}

void Ghost::UpdateFlightAnimation()
{
    IAnimation* current = GetCurrentAnimation();
    if (m_robbed)
    {
        // Lets the theft's action animation finish before the move animation replaces it.
        if (GetAnimationIndex() != kAnimMove && (!current || current->IsFinished()))
            SetAnimation(kAnimMove);
    }
    else if (GetAnimationIndex() != kAnimEscape)
        SetAnimation(kAnimEscape);
    current = GetCurrentAnimation();
    // Restarts an animation that has stopped; the action is the one started with false, as in Rob.
    if (current && !current->IsPlaying())
        PlayCurrentAnimation(GetAnimationIndex() != kAnimAction);
    SetFacing(GetVelocity().x > 0.0f ? 1 : -1);
}

void Ghost::FleeTotems()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return;
    const vec2i own = GetCell();
    const int64_t radius = GetFearRadius();
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        if (!entity || entity->IsDestroyed() || !entity->HasProperty(Prop_totem))
            continue;
        const vec2i& cell = entity->GetCellPos();
        // Strictly inside the radius: with a fear radius of 4 a totem exactly 4 cells away (16)
        // does not frighten.
        if (GhostSquaredCells(cell, own) >= radius * radius)
            continue;
        // Renewed in every frame spent in range, so the three seconds count from the last such
        // frame. The first totem in entity order that is in range decides the direction.
        m_fleeTime = kFleeSeconds;
        const vec2f away(static_cast<float>(own.x - cell.x), static_cast<float>(own.y - cell.y));
        SetVelocity(GhostNormalised(away) * m_slowSpeed);
        return;
    }
}

void Ghost::PlayStepEffect(float dt)
{
    Monster::PlayStepEffect(dt);
    KeepSoundPlaying();
    PointTargetBehaviours();
}

void Ghost::KeepSoundPlaying()
{
    if (SoundInstance* sound = GetSound(kSoundAmbient); sound && !sound->IsPlaying())
        sound->Start(GetPosition(), -1.0f, false);
}

void Ghost::PointTargetBehaviours()
{
    const vec2i own = GetCell();
    size_t slots = 0;
    for (GameBehaviour* behaviour : GetBehaviours())
    {
        // Behaviours past the limit keep the target they had.
        if (slots == kGhostTargetSlots)
            return;
        if (auto* target = dynamic_cast<ICommonTargetBehaviour*>(behaviour))
        {
            target->SetTarget(CellPos{own.x, own.y});
            ++slots;
        }
    }
}

// ---- Drawing and death ----

int32_t Ghost::DrawAlpha() const
{
    const vec2i own = GetCell();
    // The blocked cell wins over a running animation; in the open the animation's alpha is used,
    // which lets the death fade show.
    if (IsCellBlocked(own.x, own.y, false, vec2i(0, 0)))
        return kAlphaInside;
    return IsAnyPlaying() ? GetAlpha() : kAlphaOpen;
}

void Ghost::Draw(const vec2f& offset)
{
    // Works on a copy, so the creature's stored colour keeps its own alpha.
    Color4i colour = *GetColor();
    colour.a = DrawAlpha();
    AnimationContainer::SetColor(colour);
    Monster::Draw(offset);
}

void Ghost::Die()
{
    // Update can reach this from several places, so a ghost already dead must not play the effect
    // again.
    if (GetState() == kStateDead)
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f at = GetPosition();
        effects->Play(kDeathEffect, &at, false, false, 3.0f, kDrawLayer, 0.0f, false, false, 0.0f, 3.0f);
    }
    Monster::Die();
    // The fade has to be added after the stop, or it would be stopped with the rest. Update then
    // waits until no animation plays.
    StopAll();
    AddAnimation(new AniFadeOut(1.0f), 1.0f);
}
