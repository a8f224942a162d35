// The larva: its surfaces and turns, waking, crawling, digging, letting go, the landing bite,
// fighting, network state and record.
#include "Source/Game/races/Larva.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace
{
// Drives a creature that crawls along floors, walls and ceilings, digs into ground and bites
// dwarves. Until it wakes it only watches for a vanished block or a near dwarf; afterwards
// UpdateAwake runs the frame in a fixed order of battle, state, digging, crawling, support check
// and movement. Surface and direction together form a heading, from which the static helpers
// derive the neighbouring cells, the corner point and the next heading. Crawl sets the velocity
// and the corner poses, while MoveBody applies that velocity and the fall. The falling and
// on-ground flags carry over from one frame to the next, so the order of the steps matters.
[[maybe_unused]] const bool s_larvaRow = MonstersManager::RegisterSpecies(
    Larva::kKind, [](const String& kind, World* world) -> Creature* { return new Larva(kind, world); });

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Widens before subtracting so that far coordinates cannot overflow. The result stays squared:
// callers compare it with 9 for three cells and 25 for five.
int64_t LarvaCellDistanceSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A range "a-b" or "a|b"; a single number stands for both ends.
std::pair<float, float> ReadRange(const String& text)
{
    const std::string value(text.c_str());
    // The search starts at index 1 so that a leading minus is read as a sign: "60-300" splits into
    // 60 and 300, while "-5" has no separator and gives -5 for both ends.
    const size_t split = value.find_first_of("-|", 1);
    if (split == std::string::npos)
    {
        const float one = XmlParam::TextToFloat(value.c_str());
        return {one, one};
    }
    return {XmlParam::TextToFloat(value.substr(0, split).c_str()),
            XmlParam::TextToFloat(value.substr(split + 1).c_str())};
}

bool IsWall(int32_t surface) { return surface == Larva::kWallLeft || surface == Larva::kWallRight; }
} // namespace

// ---- The surfaces ----

Larva::Heading Larva::InnerTurn(const Heading& from)
{
    // The turn where the way ahead is blocked: the larva stays in its cell and the blocking cell
    // becomes its new support. On the floor heading right (+1) it goes to the right wall with -1,
    // which is upwards because y grows downwards.
    const int32_t d = from.direction;
    switch (from.surface)
    {
    case kFloor: return d > 0 ? Heading{kWallRight, -1} : Heading{kWallLeft, -1};
    case kCeiling: return d > 0 ? Heading{kWallRight, 1} : Heading{kWallLeft, 1};
    case kWallLeft: return d > 0 ? Heading{kFloor, 1} : Heading{kCeiling, 1};
    case kWallRight: return d > 0 ? Heading{kFloor, -1} : Heading{kCeiling, -1};
    default: return from;
    }
}

Larva::Heading Larva::OuterTurn(const Heading& from)
{
    // The turn where the surface ends: the larva rounds the edge into the diagonal cell and keeps
    // the same block as support. On the floor heading right it goes down (+1) with that block now
    // on its left, hence kWallLeft.
    const int32_t d = from.direction;
    switch (from.surface)
    {
    case kFloor: return d > 0 ? Heading{kWallLeft, 1} : Heading{kWallRight, 1};
    case kCeiling: return d > 0 ? Heading{kWallLeft, -1} : Heading{kWallRight, -1};
    case kWallLeft: return d > 0 ? Heading{kCeiling, -1} : Heading{kFloor, -1};
    case kWallRight: return d > 0 ? Heading{kCeiling, 1} : Heading{kFloor, 1};
    default: return from;
    }
}

vec2i Larva::CellAhead(const vec2i& cell, const Heading& heading)
{
    return IsWall(heading.surface) ? vec2i(cell.x, cell.y + heading.direction)
                                   : vec2i(cell.x + heading.direction, cell.y);
}

vec2i Larva::SupportCell(const vec2i& cell, const Heading& heading)
{
    switch (heading.surface)
    {
    case kCeiling: return vec2i(cell.x, cell.y - 1);
    case kWallLeft: return vec2i(cell.x - 1, cell.y);
    case kWallRight: return vec2i(cell.x + 1, cell.y);
    default: return vec2i(cell.x, cell.y + 1);
    }
}

// The cell beyond the support in the direction of travel. If it and the cell ahead are both free,
// the surface ends here and Crawl takes the outer turn; if only this one is blocked, the surface
// runs straight on.
vec2i Larva::DiagonalCell(const vec2i& cell, const Heading& heading)
{
    const int32_t d = heading.direction;
    switch (heading.surface)
    {
    case kCeiling: return vec2i(cell.x + d, cell.y - 1);
    case kWallLeft: return vec2i(cell.x - 1, cell.y + d);
    case kWallRight: return vec2i(cell.x + 1, cell.y + d);
    default: return vec2i(cell.x + d, cell.y + 1);
    }
}

// The corner of the cell where the support and the leading edge meet, in world units. With cells
// of 32, cell (2, 3) on the floor heading right gives (96, 128); on the left wall heading down it
// gives (64, 128).
vec2f Larva::CornerPoint(const vec2i& cell, const Heading& heading, float s)
{
    const float x = static_cast<float>(cell.x);
    const float y = static_cast<float>(cell.y);
    if (IsWall(heading.surface))
        return vec2f(heading.surface == kWallLeft ? x * s : (x + 1.0f) * s,
                     heading.direction >= 0 ? (y + 1.0f) * s : y * s);
    return vec2f(heading.direction >= 0 ? (x + 1.0f) * s : x * s, heading.surface == kFloor ? (y + 1.0f) * s : y * s);
}

// ---- Construction and parameters ----

Larva::Larva(const String& kindName, World* world) : Monster(kindName, world), m_digs(new CanDigs(this))
{
    SetTypeCode(kTypeLarva);
    // The larva handles its fall itself, through m_falling and MoveBody, because it must be able
    // to hang on walls and ceilings.
    SetGravity(false);
}

Larva::~Larva() = default;

TiXmlElement* Larva::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
    {
        std::pair<float, float> tour{60.0f, 300.0f};
        const String text = XmlParam::ReadString(definition, "params/tour_time", String());
        if (!text.empty())
            tour = ReadRange(text);
        m_tourTimeMin = static_cast<int32_t>(std::floor(tour.first + 0.5f));
        m_tourTimeMax = static_cast<int32_t>(std::floor(tour.second + 0.5f));
        m_digInterval = XmlParam::ReadFloat(definition, "params/dig_interval", 60.0f);
        m_digDamage = XmlParam::ReadFloat(definition, "params/dig_damage", 1.0f);
    }
    else
    {
        m_tourTimeMin = 60;
        m_tourTimeMax = 300;
        m_digInterval = 60.0f;
    }
    // The unturned size, taken after the base has loaded its params. SetOrientation swaps these
    // two on walls, so they must not be taken from a larva that is already turned.
    m_defaultWidth = GetWidth();
    m_defaultHeight = GetHeight();
    return definition;
}

// Derives rotation, facing and size from the surface and from m_direction, so callers set
// m_direction first. Resetting m_lastCell makes the next cell check in UpdateAwake count as a
// change, and the turn itself also lets TryDig look for new ground.
void Larva::SetOrientation(int32_t surface)
{
    m_surface = surface;
    m_lastCell = vec2i(-1, -1);
    m_enteredOrTurned = true;
    const int8_t d = static_cast<int8_t>(m_direction >= 0 ? 1 : -1);
    switch (surface)
    {
    case kCeiling:
    case kFloor:
        SetRotation(surface == kCeiling ? 180.0f : 0.0f);
        // Turned by 180 degrees the sprite looks the other way, so the facing is negated: crawling
        // right (+1) on the ceiling needs facing -1. The right wall needs the same, since at 90
        // degrees facing +1 looks up while direction +1 is down.
        SetFacing(surface == kCeiling ? static_cast<int8_t>(-d) : d);
        SetSize(m_defaultWidth, m_defaultHeight);
        break;
    case kWallLeft:
    case kWallRight:
        SetRotation(surface == kWallLeft ? -90.0f : 90.0f);
        SetFacing(surface == kWallRight ? static_cast<int8_t>(-d) : d);
        SetSize(m_defaultHeight, m_defaultWidth);
        GetMutableBounds().SetSize(static_cast<float>(m_defaultHeight), static_cast<float>(m_defaultWidth));
        break;
    default: break;
    }
}

// ---- Helpers ----

bool Larva::IsBlocked(const vec2i& cell) const
{
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    if (!grid)
        return false;
    // Cells outside the world count as blocked, so its borders act as walls to climb. Without a
    // world nothing is blocked.
    if (!grid->IsInside(cell.x, cell.y))
        return true;
    return grid->IsCellBlockedAt(cell.x, cell.y);
}

bool Larva::IsCurrent(int32_t animation) const { return GetAnimationIndex() == animation; }

bool Larva::IsCornerAnimation() const { return IsCurrent(kAnimClimb) || IsCurrent(kAnimClimbDown); }

bool Larva::IsFinished(int32_t animation) const
{
    const IAnimation* played = GetAnimation(animation);
    // A missing animation counts as finished, so that a corner turn or a death does not wait for
    // it forever.
    return !played || played->IsFinished();
}

void Larva::PlayOnce(int32_t animation)
{
    SetAnimationIndex(animation);
    if (IAnimation* played = GetAnimation(animation))
        played->Play(false);
}

void Larva::PlayLooped(int32_t animation)
{
    // Leaves a running loop alone, since this is called every frame and would otherwise start the
    // animation over each time. PlayOnce has no such check and restarts, so its callers test the
    // current animation themselves.
    if (IsCurrent(animation))
        return;
    SetAnimationIndex(animation);
    if (IAnimation* played = GetAnimation(animation))
        played->Play(true);
}

vec2f Larva::GetBonePosition(const char* bone, int32_t animation, int32_t facing) const
{
    const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(GetAnimation(animation));
    if (!skeleton)
        return vec2f(0.0f, 0.0f);
    vec2f at = skeleton->GetBonePosition(bone, facing != 0 ? facing : GetFacing(), GetDrawScale());
    // (0, 0) means "no bone" to the callers, so it is returned before the half height is added,
    // which would turn it into a valid looking offset.
    if (at.x == 0.0f && at.y == 0.0f)
        return at;
    at.y += static_cast<float>(m_defaultHeight) / 2.0f;
    return at;
}

vec2f Larva::RotatedBone(const char* bone, int32_t animation) const
{
    const vec2f e = GetBonePosition(bone, animation, 0);
    // Turns the bone's offset with the body. A bone at (10, 4) becomes (-4, 10) on the left wall,
    // (4, -10) on the right wall and (-10, -4) on the ceiling.
    const float theta = -GetRotation() * kDegreesToRadians;
    return vec2f(e.x * std::cos(theta) - e.y * std::sin(theta), e.x * std::sin(theta) + e.y * std::cos(theta));
}

// Compares along the axis of travel only, and against m_cornerPoint, which must be set for the
// current cell and heading before the call.
bool Larva::HasReached(const vec2f& p) const
{
    if (IsWall(m_surface))
        return m_direction > 0 ? p.y >= m_cornerPoint.y : p.y <= m_cornerPoint.y;
    return m_direction > 0 ? p.x >= m_cornerPoint.x : p.x <= m_cornerPoint.x;
}

void Larva::PlaceAtCorner(const vec2f& edge, const vec2i& fallbackCell)
{
    if (edge.x != 0.0f || edge.y != 0.0f)
    {
        // Puts the body where its bone falls exactly on the corner: with the corner at (96, 128)
        // and an offset of (10, 4) the position is (86, 124).
        SetExactPosition(m_cornerPoint - edge);
        return;
    }
    // Without the skeleton's bones the larva goes to the centre of the cell it turns into.
    const float s = CellSize();
    SetExactPosition(
        vec2f(static_cast<float>(fallbackCell.x) * s + s / 2.0f, static_cast<float>(fallbackCell.y) * s + s / 2.0f));
}

vec2i Larva::CellOfPosition() const
{
    const float s = CellSize();
    const vec2f p = GetExactPosition();
    return vec2i(static_cast<int32_t>(std::trunc(p.x)) / static_cast<int32_t>(s),
                 static_cast<int32_t>(std::trunc(p.y)) / static_cast<int32_t>(s));
}

// ---- Waking ----

void Larva::WakeUp()
{
    // Waking comes from a message, damage, a near dwarf or a vanished block, so a second call must
    // change nothing.
    if (!m_dormant)
        return;
    m_dormant = false;
    SetBool(HashNoCaseSdbm(kGermModeParam), false);
    if (World* world = GetMoveWorld())
    {
        const vec2i cell = GetCell();
        const IGameWorld* grid = IGameWorld::Of(world);
        // A block in the larva's own cell is crashed before it starts to move, because UpdateAwake
        // kills a woken, moving larva whose cell is blocked.
        if (grid && grid->IsInside(cell.x, cell.y) && grid->GetFrontBlockIndex(cell.x, cell.y) != -1)
            GroundShaping::CrashBlock(*world, cell, true);
    }
    // The first dig comes no sooner than one full interval after waking.
    m_digTimer = m_digInterval;
    m_woken = true;
    m_moving = true;
    m_falling = true;
    SetState(0);
}

void Larva::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    if (message == String("wake"))
        WakeUp();
}

void Larva::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    Monster::OnNetParamChanged(nameHash, value);
    // Takes over the flag alone; the block, the timers and the state that WakeUp changes are not
    // touched here.
    if (nameHash == HashNoCaseSdbm(kGermModeParam))
        m_dormant = value != 0;
}

// ---- The frame ----

void Larva::Update(float dt)
{
    RunFirstUpdate(dt);
    if (m_dormant)
        UpdateDormant(dt);
    else
        UpdateAwake(dt);
    SyncTransform();
}

void Larva::UpdateDormant(float dt)
{
    (void)dt;
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    const vec2i cell = GetCell();
    // When no front block covers the cell any more, the larva wakes at once, however far away the
    // dwarves are.
    if (grid && grid->IsInside(cell.x, cell.y) && grid->GetFrontBlockIndex(cell.x, cell.y) == -1)
    {
        WakeUp();
        return;
    }
    int64_t nearest = -1;
    if (const AIManager* dwarves = AIManager::InstanceIfExists())
        for (const Worker* dwarf : dwarves->GetWorkers())
            if (dwarf && !dwarf->IsDead())
            {
                const int64_t d = LarvaCellDistanceSq(dwarf->GetCell(), cell);
                if (nearest < 0 || d < nearest)
                    nearest = d;
            }
    // Far from the view and with no living dwarf within five cells, the rest of the frame is
    // skipped. The squared distance decides: a dwarf 2 columns and 2 rows away gives 8 and wakes
    // the larva below, one at 3 and 1 gives 10 and only lets it animate. -1 means that no living
    // dwarf was found.
    if (!IsNearView(0.55f, true) && !(nearest >= 0 && nearest <= 25))
        return;
    const float s = CellSize();
    SetExactPosition(vec2f(static_cast<float>(cell.x) * s + s / 2.0f,
                           static_cast<float>(cell.y) * s + s / 2.0f - static_cast<float>(GetHeight() / 2)));
    OnAnimationEvent(dt);
    if (nearest >= 0 && nearest <= 9)
        WakeUp();
}

void Larva::LetGo()
{
    if (m_surface == kFloor || !m_moving)
        return;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return;
    const vec2i own = GetCell();
    for (const Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsOutOfPlay() || dwarf->IsDead())
            continue;
        const vec2i at = dwarf->GetCell();
        // Only dwarves in the larva's own column count, in its own row or further down, as y grows
        // downwards.
        if (at.x != own.x || at.y < own.y)
            continue;
        if (HasCellLineOfSight(GetMoveWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
        {
            m_falling = true;
            return;
        }
    }
}

void Larva::UpdateAwake(float dt)
{
    UpdateAnimations(dt);
    UpdateAffecters(dt);
    UpdateIdleCountdown(dt);
    OnAnimationEvent(dt);
    LetGo();
    UpdateBattle(dt);
    // A dead larva stops here, before digging, crawling and moving. OnAnimationEvent has already
    // run, so the death animations still go on to the point where the larva is marked removable.
    if (GetState() == kStateDead || IsDead())
    {
        m_falling = true;
        return;
    }
    if (GetState() == kStateEndPath)
        SetState(0);
    const int32_t state = GetState();
    // In state 0 and while attacking the body is under gravity: over blocked ground MoveBody holds
    // it at its resting height, elsewhere it drops. In other states the fall ends once the last
    // MoveBody has found ground.
    if (state == 0 || state == kStateAttack)
        m_falling = true;
    else if (m_falling && m_onGround)
        m_falling = false;
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    // Below the bottom of the world, or moving inside a blocked cell, the larva dies. m_moving is
    // false during the corner animations, so a pose that puts the position into a blocked cell
    // does not kill it.
    if ((grid && GetCell().y > grid->GetHeight()) || (m_woken && m_moving && IsBlocked(CellOfPosition())))
    {
        Die();
        return;
    }
    if (GetState() == kStateCrawl)
        TryDig(dt);
    else if (GetState() == kStateDig)
        DigStrikes(dt);
    if (GetState() == kStateAttack && GetAttackTarget())
        if (IAnimation* played = GetCurrentAnimation(); played && played->GetEvent() == String("attack"))
        {
            // The event is cleared before the strike so that one "attack" event gives one blow.
            played->ClearEvent();
            Strike();
        }
    if (m_onGround && GetState() == 0)
        SetState(kStateCrawl);
    if (GetState() == kStateFall)
        LandingBite();
    // The cell from the position, and whether it changed.
    const vec2i cell = CellOfPosition();
    // The cell is brought up to date before Crawl, which looks for corners from GetCell. The exact
    // position is restored after SetCell so that the larva does not jump on entering a cell.
    if (!(cell == m_lastCell))
    {
        m_lastCell = cell;
        m_enteredOrTurned = true;
        if (grid && grid->IsInside(cell.x, cell.y))
        {
            const vec2f keep = GetExactPosition();
            SetCell(cell.x, cell.y);
            SetExactPosition(keep);
        }
    }
    // The state is read again because TryDig may just have switched to digging; crawling on would
    // overwrite the zero velocity it set.
    if (GetState() == kStateCrawl)
        Crawl(dt);
    // Runs after Crawl, so the support is checked for the heading after a turn. During a corner
    // animation the body is pinned to the corner and may lack support for a while without falling.
    if (!m_falling && !IsCornerAnimation() && !IsBlocked(SupportCell(GetCell(), GetHeading())))
    {
        m_falling = true;
        SetActivity(0);
        SetState(0);
        if (m_surface != kFloor)
            SetOrientation(kFloor);
    }
    if (GetState() == kStateFall)
    {
        if (m_surface != kFloor)
            SetOrientation(kFloor);
        m_moving = true;
    }
    MoveBody(dt);
    if (GetHealth() <= 0.0f && !IsDead())
        Die();
}

void Larva::MoveBody(float dt)
{
    vec2f p = GetExactPosition();
    if (m_moving)
        p = p + GetVelocity() * dt;
    const float s = CellSize();
    // Gravity and the ground check run only while falling; otherwise m_onGround keeps its last
    // value and the fall speed is reset, so the next fall starts from rest.
    if (m_falling)
    {
        m_fallSpeed = std::min(kMaxFallSpeed, m_fallSpeed + kGravity * dt);
        p.y += m_fallSpeed * dt;
        const vec2i cell(static_cast<int32_t>(std::trunc(p.x)) / static_cast<int32_t>(s),
                         static_cast<int32_t>(std::trunc(p.y)) / static_cast<int32_t>(s));
        // The resting height is the centre of the cell: with cells of 32, row 3 rests at 112. At
        // 115 with row 4 blocked the larva is put back to 112 and has landed; with row 4 free it
        // changes to the fall state. Above the centre it drops without changing state.
        const float rest = static_cast<float>(cell.y) * s + s / 2.0f;
        m_onGround = IsBlocked(vec2i(cell.x, cell.y + 1)) && p.y >= rest;
        if (m_onGround)
        {
            p.y = rest;
            m_fallSpeed = 0.0f;
            if (GetState() == kStateFall)
                SetState(0);
        }
        else if (GetState() != kStateFall && GetState() != kStateDead && p.y > rest)
            SetState(kStateFall);
    }
    else
        m_fallSpeed = 0.0f;
    SetExactPosition(p);
}

void Larva::LandingBite()
{
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return;
    const vec2i cell = GetCell();
    AI* found = dwarves->FindEnemiesAtCell(CellPos{cell.x, cell.y}, this);
    auto* enemy = dynamic_cast<IEnemyBase*>(found);
    // This runs on every frame of a fall, so an enemy that is already the target is skipped;
    // otherwise it would be bitten again on each frame in the same cell.
    if (!enemy || enemy == GetAttackTarget())
        return;
    SetAttackTarget(enemy);
    SetActivity(kStateAttack);
    enemy->ApplyDamage(this, GetAttack(), 0);
}

void Larva::Crawl(float dt)
{
    // Turning back and pausing are held off during a corner animation, which has its corner point
    // and heading already fixed.
    if (!IsCornerAnimation())
    {
        m_tourTimer -= dt;
        if (m_tourTimer <= 0.0f)
        {
            m_direction = -m_direction;
            SetFacing(static_cast<int8_t>(-GetFacing()));
            m_tourTimer = static_cast<float>(Random::Range(m_tourTimeMin, m_tourTimeMax));
        }
        m_pauseTimer -= dt;
        if (m_pauseTimer <= 0.0f)
        {
            m_pauseTimer = 1.0f;
            // About once a second there is one chance in ten to stop for an idle pause. The
            // velocity is cleared first, because MoveBody would go on applying the old one.
            if (Random::Int(10) == 5)
            {
                SetVelocity(vec2f(0.0f, 0.0f));
                ResetToIdle(1.0f + 2.0f * Random::Float(), 0, kStateCrawl, false);
                return;
            }
        }
    }
    const IAnimation* current = GetCurrentAnimation();
    const bool paused = current && current->IsPaused();
    const vec2i cell = GetCell();
    const float s = CellSize();
    if (!paused)
    {
        vec2f edge = RotatedBone("edge", GetAnimationIndex());
        // Without the skeleton's "edge" bone the leading point is taken just inside the cell's
        // edge in the direction of travel, so that corners are still met inside the cell.
        vec2f lead = edge;
        if (lead.x == 0.0f && lead.y == 0.0f)
        {
            // With cells of 32 the point lies 15 ahead of the position, so the corner counts as
            // reached when the larva is 1 past the centre of its cell.
            const float reach = static_cast<float>(m_direction) * (s / 2.0f - 1.0f);
            lead = IsWall(m_surface) ? vec2f(0.0f, reach) : vec2f(reach, 0.0f);
        }
        const vec2f p = GetExactPosition() + lead;
        const Heading heading = GetHeading();
        if (IsCurrent(kAnimMove) || !IsCornerAnimation())
        {
            // An inner corner only starts the climb here; the heading changes further down, once
            // the animation has finished. Corner point and cell are stored first because
            // HasReached and the later placement read them.
            if (IsBlocked(CellAhead(cell, heading)))
            {
                m_cornerPoint = CornerPoint(cell, heading, s);
                m_cornerCell = cell;
                if (HasReached(p) && !IsCurrent(kAnimClimb))
                    PlayOnce(kAnimClimb);
            }
            else if (!IsBlocked(DiagonalCell(cell, heading)))
            {
                m_cornerPoint = CornerPoint(cell, heading, s);
                m_cornerCell = cell;
                if (HasReached(p))
                {
                    const vec2i diagonal = DiagonalCell(cell, heading);
                    const Heading next = OuterTurn(heading);
                    // An outer corner changes the heading at once and plays the animation on the
                    // new surface. The direction has to be set before SetOrientation, which
                    // derives the facing from it, and the bone is read again because both rotation
                    // and animation have changed.
                    m_direction = next.direction;
                    SetOrientation(next.surface);
                    m_turning = true;
                    if (!IsCurrent(kAnimClimb))
                        PlayOnce(kAnimClimbDown);
                    edge = RotatedBone("edge", GetAnimationIndex());
                    PlaceAtCorner(edge, diagonal);
                }
            }
        }
        if (IsCornerAnimation())
        {
            // While a corner animation plays, the position follows the "edge" bone, so that the
            // bone stays on the corner point; normal movement would pull it away.
            m_moving = false;
            if (edge.x != 0.0f || edge.y != 0.0f)
                SetExactPosition(m_cornerPoint - edge);
        }
        else
            m_moving = true;
        if (m_turning && IsFinished(GetAnimationIndex()))
        {
            // The outer turn is over. The body is placed by the "edge2" bone of the move
            // animation, so that crawling continues from the corner where the turn left it.
            const vec2f e2 = RotatedBone("edge2", kAnimMove);
            if (e2.x != 0.0f || e2.y != 0.0f)
                SetExactPosition(m_cornerPoint - e2);
            m_turning = false;
            PlayLooped(kAnimMove);
        }
    }
    const int32_t stuck = IsWall(m_surface) ? GetStuckFramesY() : GetStuckFramesX();
    const bool cornerDone = IsCurrent(kAnimClimb) && IsFinished(kAnimClimb);
    // The inner turn happens when the climb has finished, or when a paused larva has been stuck
    // for three frames along its axis of travel. m_turning keeps outer corners out, as they have
    // already changed their heading.
    if (!m_turning && (cornerDone || (paused && stuck >= 3)))
    {
        ResetStuckFrames();
        const Heading next = InnerTurn(GetHeading());
        m_direction = next.direction;
        SetOrientation(next.surface);
        if (!IsCurrent(kAnimMove))
        {
            PlayLooped(kAnimMove);
            if (cornerDone)
            {
                const vec2f e2 = RotatedBone("edge2", kAnimMove);
                // An inner turn stays in the cell where it began, so that cell is the fallback
                // when the bone is missing.
                PlaceAtCorner(e2, m_cornerCell);
            }
        }
    }
    // The corner placement can move the position into another cell, and the support check that
    // follows in UpdateAwake relies on GetCell.
    const vec2i now = CellOfPosition();
    if (IGameWorld::Of(GetMoveWorld()) && IGameWorld::Of(GetMoveWorld())->IsInside(now.x, now.y) && !(now == GetCell()))
    {
        const vec2f keep = GetExactPosition();
        SetCell(now.x, now.y);
        SetExactPosition(keep);
    }
    if (!IsCornerAnimation())
        m_moving = true;
    vec2f velocity(0.0f, 0.0f);
    if (m_moving)
    {
        const float speed = static_cast<float>(m_direction) * static_cast<float>(GetWalkSpeed());
        velocity = IsWall(m_surface) ? vec2f(0.0f, speed) : vec2f(speed, 0.0f);
    }
    SetVelocity(velocity);
}

// ---- Digging ----

void Larva::TryDig(float dt)
{
    m_digTimer -= dt;
    const bool fresh = m_enteredOrTurned;
    // The flag is used up even when the timer is still running, so a dig can start only on the
    // first check after entering a cell or turning, not halfway through a cell.
    m_enteredOrTurned = false;
    if (m_digTimer > 0.0f || !m_moving || !fresh)
        return;
    // The timer restarts before a target is sought, so a try that finds nothing to dig also costs
    // a full interval.
    m_digTimer = m_digInterval;
    World* world = GetMoveWorld();
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!world || !grid)
        return;
    const vec2i cell = GetCell();
    // The cell ahead is tried first, then the one the larva crawls on; the first that passes all
    // checks is dug.
    const vec2i tries[2] = {CellAhead(cell, GetHeading()), SupportCell(cell, GetHeading())};
    for (const vec2i& target : tries)
    {
        if (!grid->IsInside(target.x, target.y) || !grid->IsCellBlockedAt(target.x, target.y))
            continue;
        if (GroundShaping::BlockHasAnyProperty(*world, target, {Prop_bricken, Prop_stone, Prop_stony}))
            continue;
        // Only ground still hidden, or holding water, is dug.
        const WorldCell* at = grid->GetCell(target.x, target.y);
        if (!grid->IsCellHidden(target.x, target.y) && !(at && (at->water & 0x1F) != 0))
            continue;
        SetVelocity(vec2f(0.0f, 0.0f));
        m_digs->AddDigCell(target);
        SetState(kStateDig);
        return;
    }
}

void Larva::DigStrikes(float dt)
{
    m_digs->Update(dt);
    // The dig helper's update may have ended the digging, so the state is checked again before a
    // blow is dealt.
    if (GetState() != kStateDig)
        return;
    IAnimation* played = GetCurrentAnimation();
    if (!played || played->GetEvent() != String("attack"))
        return;
    played->ClearEvent();
    World* world = GetMoveWorld();
    const IGameWorld* grid = IGameWorld::Of(world);
    const vec2i target = m_digs->GetTarget();
    // Sound and quake come before the blow, while the block that supplies the hit sound is still
    // in the cell.
    if (grid && grid->IsInside(target.x, target.y))
        if (const BlockType* block = grid->GetFrontBlock(target.x, target.y))
            if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && block->sounds[BlockType::kSoundHit])
                sounds->PlaySound(block->sounds[BlockType::kSoundHit].Get(), GetExactPosition(), vec2f(0.0f, 0.0f));
    if (world)
        GroundShaping::AddQuake(*world, target);
    // When the blow ends the dig, state 0 leads back to crawling as soon as UpdateAwake finds the
    // larva on the ground.
    if (m_digs->StrikeBlock(m_digDamage))
        SetState(0);
}

// ---- Animations ----

void Larva::OnAnimationEvent(float dt)
{
    (void)dt;
    if (m_dormant)
    {
        PlayLooped(kAnimIdle2);
        RefreshEquipmentSlots(false);
        return;
    }
    switch (GetState())
    {
    case kStateDig:
        // An action animation that is already running, either of the two, is kept.
        if (!IsCurrent(kAnimAction) && !IsCurrent(kAnimActionDown))
            PlayLooped(kAnimAction);
        break;
    case kStateCrawl:
    case 18:
    case 19:
    case 20:
        if (!IsCornerAnimation())
            PlayLooped(GetActivity() == 21 && GetAnimation(kAnimEscape) ? kAnimEscape : kAnimMove);
        break;
    case kStateDead:
        // Death takes one step per call: the dying animation, then its end, then removal. A
        // missing animation counts as finished, so the chain still reaches removal.
        if (!IsCurrent(kAnimDies) && !IsCurrent(kAnimDiesEnd))
            PlayOnce(kAnimDies);
        else if (IsCurrent(kAnimDies) && IsFinished(kAnimDies))
            PlayOnce(kAnimDiesEnd);
        else if (IsCurrent(kAnimDiesEnd) && IsFinished(kAnimDiesEnd))
            MarkRemovable();
        break;
    case kStateAttack: PlayLooped(kAnimAction); break;
    case kStateIdle:
        // The choice is made only on entering the idle pause; otherwise a new animation could be
        // drawn every frame. With neither animation present the current one stays.
        if (!IsCurrent(kAnimIdle) && !IsCurrent(kAnimStop))
        {
            int32_t have[2];
            int32_t count = 0;
            for (int32_t id : {kAnimIdle, kAnimStop})
                if (GetAnimation(id))
                    have[count++] = id;
            if (count > 0)
                PlayLooped(have[std::rand() % count]);
        }
        break;
    default: PlayLooped(kAnimStop); break;
    }
    RefreshEquipmentSlots(false);
}

// ---- Fighting ----

IEnemyBase* Larva::FindTarget()
{
    if (IsCornerAnimation())
        return nullptr;
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves)
        return nullptr;
    const float s = CellSize();
    const vec2f own = GetExactPosition();
    const vec2i ownCell = GetCell();
    // Returns the first dwarf that passes, not the nearest. Its position must lie within one cell
    // size on both axes.
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsOutOfPlay() || dwarf->IsDead())
            continue;
        const vec2f at = dwarf->GetExactPosition();
        if (std::fabs(at.x - own.x) > s || std::fabs(at.y - own.y) > s)
            continue;
        const vec2i cell = dwarf->GetCell();
        if (!HasCellLineOfSight(GetMoveWorld(), CellPos{ownCell.x, ownCell.y}, CellPos{cell.x, cell.y}))
            continue;
        // The cell is open towards the larva: the same cell, or the side cell towards it
        // horizontally, else vertically, is free.
        const bool open =
            cell == ownCell ||
            !IsBlocked(vec2i(cell.x + (ownCell.x > cell.x ? 1 : (ownCell.x < cell.x ? -1 : 0)), cell.y)) ||
            !IsBlocked(vec2i(cell.x, cell.y + (ownCell.y > cell.y ? 1 : (ownCell.y < cell.y ? -1 : 0))));
        if (open)
            return dwarf;
    }
    return nullptr;
}

void Larva::ApproachTarget()
{
    // No way is walked to the target, since FindTarget only returns dwarves within one cell; the
    // attack starts directly.
    SetState(kStateAttack);
    SetActivity(kStateAttack);
}

void Larva::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    if (m_dormant)
        WakeUp();
    // A hit knocks the larva off a wall or ceiling by turning it upright and letting it fall.
    // During a corner animation it holds on, as its position is still tied to the corner.
    if (!IsCornerAnimation() && m_surface != kFloor)
    {
        m_surface = kFloor;
        SetRotation(0.0f);
        SetFacing(static_cast<int8_t>(m_direction >= 0 ? 1 : -1));
        SetSize(m_defaultWidth, m_defaultHeight);
        m_falling = true;
    }
    Monster::ApplyDamage(attacker, damage, kind);
}

// ---- The record ----

void Larva::SaveState(IByteStream& stream)
{
    // The order is the record's layout and must match LoadState: own fields, bounds, marker, then
    // the base's part. The reserved values are written back as they were loaded to keep the
    // layout.
    RecordIo io = RecordIo::Writer(stream);
    int32_t width = GetWidth();
    int32_t height = GetHeight();
    io.Int(m_surface).Int(m_direction).Float(m_tourTimer);
    for (uint8_t& byte : m_reserved)
        io.Byte(byte);
    io.Int(width).Int(height).Float(m_reservedFloat).Flag(m_dormant);
    GetBounds().Save(stream);
    int32_t marker = kRecordMarker;
    RecordIo::Writer(stream).Int(marker);
    Monster::SaveState(stream);
}

bool Larva::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    int32_t width = 0;
    int32_t height = 0;
    io.Int(m_surface).Int(m_direction).Float(m_tourTimer);
    for (uint8_t& byte : m_reserved)
        io.Byte(byte);
    io.Int(width).Int(height).Float(m_reservedFloat).Flag(m_dormant);
    if (!io.Ok())
        return false;
    // A stored size of 0 falls back to the unturned size, which LoadParams must have set before.
    SetSize(width != 0 ? width : m_defaultWidth, height != 0 ? height : m_defaultHeight);
    const int version = FileUtils::GetLoadVersion();
    if (!GetMutableBounds().Load(stream, version))
        return false;
    // Records in this range of versions hold a dig state between the bounds and the marker. It has
    // to be read even though SaveState writes none, or the marker and the base's part would be
    // read from the wrong place.
    if (version >= SaveVersion::kLarvaDigStateFirst && version <= SaveVersion::kLarvaDigStateLast &&
        !m_digs->LoadState(stream))
        return false;
    int32_t marker = 0;
    if (!RecordIo::Reader(stream).Int(marker).Ok() || !Monster::LoadState(stream))
        return false;
    // Neither flag is in the larva's own part of the record; both follow from whether it was
    // dormant.
    m_woken = !m_dormant;
    m_moving = !m_dormant;
    // A larva saved while crawling begins with a short idle pause of random length and then crawls
    // on.
    if (GetState() == kStateCrawl)
        ResetToIdle(Random::Float(), 0, kStateCrawl, false);
    return true;
}
