// The spider: parameters, the frame with regeneration and heading, straight flight along its
// path, the four-neighbour path expansion, targets in its web, levels, spinning and extending its
// web, drawing by level and its record.
#include "Source/Game/races/Spider.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/BoundedCellFill.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/SpiderWebs.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace
{
// The value is never read; its initializer exists to register the species while static objects are
// constructed, which is why it is marked maybe_unused.
[[maybe_unused]] const bool s_spiderRow = MonstersManager::RegisterSpecies(
    Spider::kKind, [](const String& kind, World* world) -> Creature* { return new Spider(kind, world); });

// The four neighbour offsets of the path expansion and the web's free neighbours.
constexpr std::array<vec2i, 4> kSpiderNeighbours = {vec2i(-1, 0), vec2i(1, 0), vec2i(0, -1), vec2i(0, 1)};
constexpr float kSpiderRadiansToDegrees = 180.0f / 3.14159265358979f;
// A squared distance in cells, used as the starting best in FindTarget. The comparison there is
// strict, so a dwarf must be nearer than 100 cells (100 * 100 = 10000).
constexpr int64_t kSpiderNoTarget = 10000;

int64_t SpiderCellDistanceSq(const vec2i& a, const vec2i& b)
{
    // Widened before subtracting, so the difference and its square are worked out in 64 bits and
    // not in int.
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// The angle of the vector to the x axis in degrees, in [0, 360), measured with y growing down.
float SpiderAngleOf(const vec2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length <= 0.0f)
        return 0.0f;
    // Rounding may push the ratio slightly past 1, where acos yields NaN, hence the clamp.
    const float angle = std::acos(std::clamp(v.x / length, -1.0f, 1.0f)) * kSpiderRadiansToDegrees;
    // acos covers only 0 to 180, so the sign of y picks the half: (0, -1), upwards on screen,
    // gives 90, and (0, 1) gives 360 - 90 = 270.
    return v.y > 0.0f ? 360.0f - angle : angle;
}

BoundedCellFill& SpiderWebFill()
{
    // Built on the first call and shared by all spiders, so a caller copies the cells it wants to
    // keep, as CollectWeb does.
    static BoundedCellFill s_fill;
    return s_fill;
}
} // namespace

// ---- Construction and parameters ----

Spider::Spider(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeSpider);
    SetGravity(false);
    GetSolidRules().Add(new PassRightsBlockDoor());
    GetPassRules().Add(new PassRightsBlockDoor());
    m_heading = Random::Float() * 360.0f;
    // Without a world the index stays -1, and the web methods then return early. LoadParams
    // repeats the lookup.
    if (World* moveWorld = GetMoveWorld())
        m_webBlock = GroundShaping::FindBlockTypeIndex(*moveWorld, kWebBlock);
}

Spider::~Spider() = default;

TiXmlElement* Spider::LoadParams()
{
    // The base class loads first, because the regeneration rate and the base values below are
    // taken from the health and attack it leaves.
    TiXmlElement* definition = Monster::LoadParams();
    const float restore = definition ? XmlParam::ReadFloat(definition, "params/healt_restore", 0.0f) : 0.0f;
    m_webMax = definition ? XmlParam::ReadInt(definition, "params/web_max", 10) : 10;
    // Percent turned into points per second: 2 percent of 150 health gives 3. SetLevel does not
    // recompute it, so the rate stays tied to the unscaled health.
    m_healthRestorePerSecond = restore * GetHealth() / 100.0f;
    // The spider regains health by its own rule (at rest, out of deep water), not the base's.
    SetHealthRestore(0.0f);
    // Kept apart from the current values so that SetLevel scales from them each time and the
    // factors of successive levels do not multiply up.
    m_baseHealth = GetHealth();
    m_baseAttack = GetAttack();
    if (World* world = GetMoveWorld())
        m_webBlock = GroundShaping::FindBlockTypeIndex(*world, kWebBlock);
    return definition;
}

// ---- Levels ----

void Spider::SetLevel(int32_t level)
{
    // Clamped before the comparison, so a call for level 9 on a level 6 spider changes nothing.
    level = std::clamp(level, kMinLevel, kMaxLevel);
    if (level == m_level)
        return;
    m_level = level;
    // Level 6 gives 1.12, so a base health of 100 becomes 112. Health is set from the base, not
    // from what is left, so a change of level also wipes out wounds.
    const float factor = 1.0f + 2.0f * static_cast<float>(level) / 100.0f;
    SetHealth(m_baseHealth * factor);
    SetAttack(m_baseAttack * factor);
    // Integer division pairs the levels: 1 gives skin 0, 2 and 3 give 1, 4 and 5 give 2, 6 gives
    // 3. A kind with too few skins keeps the one it has.
    const int32_t skin = level / 2;
    if (skin != m_skinLevel && static_cast<size_t>(skin) < GetSkins().size())
    {
        m_skinLevel = skin;
        ApplySkin();
    }
}

void Spider::LevelUp()
{
    if (m_level >= kMaxLevel)
        return;
    SetLevel(m_level + 1);
}

void Spider::ApplySkin()
{
    const std::vector<String>& skins = GetSkins();
    // Both bounds are tested because the skin level may come straight from a record, where
    // LoadOwnFields does not clamp it.
    if (m_skinLevel >= 0 && static_cast<size_t>(m_skinLevel) < skins.size())
    {
        SetSkin(skins[static_cast<size_t>(m_skinLevel)]);
        Creature::ApplySkin();
        return;
    }
    ApplyAppearance();
}

// The division has to stay in integers: in floats level 3 would already be drawn at 1.15 instead
// of 1.0.
float Spider::GetLevelDrawScale() const { return 1.0f + 0.3f * static_cast<float>(m_level / kMaxLevel); }

void Spider::Draw(const vec2f& offset)
{
    // The plain scale is put back after drawing; otherwise the top level's 1.3 would multiply
    // again with each frame.
    const float scale = GetDrawScale();
    SetDrawScale(scale * GetLevelDrawScale());
    Monster::Draw(offset);
    SetDrawScale(scale);
}

int32_t Spider::ChooseWaveLevel(int32_t difficulty, float r)
{
    std::array<std::pair<int32_t, float>, kMaxLevel> weights{};
    for (int32_t level = kMinLevel; level <= kMaxLevel; ++level)
    {
        // The weight is a parabola with its peak at level difficulty + 1, reaching zero 3.6 levels
        // away. At difficulty 7, level 6 weighs about 0.69, level 5 about 0.31 and the lower
        // levels 0.
        const float x = static_cast<float>(level - 1 - difficulty) / 3.6f;
        weights[static_cast<size_t>(level - 1)] = {level, std::clamp(1.0f - x * x, 0.0f, 1.0f)};
    }
    // Heaviest first; levels of equal weight stay in ascending order.
    std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    float sum = 0.0f;
    for (const auto& [level, weight] : weights)
    {
        sum += weight;
        // The running sum is compared with r directly. At difficulty 7, r = 0.5 returns level 6 at
        // once, while r = 0.8 passes 0.69 and returns level 5.
        if (sum > 0.0f && sum > r)
            return level;
    }
    // Reached when r is not below the sum of the weights, as with r = 0.999 at difficulty 7, where
    // they add up to about 0.997.
    return weights.front().first;
}

// ---- The web ----

void Spider::CollectWeb()
{
    // Cleared before the checks, so without a grid or a web block the list is empty and FindTarget
    // finds nobody.
    m_webCells.clear();
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    if (!grid || m_webBlock < 0)
        return;
    const std::vector<vec2i>& cells = SpiderWebFill().Collect(*grid, GetCell(), -1, m_webBlock);
    m_webCells.assign(cells.begin(), cells.end());
}

void Spider::SpinWebAt(const vec2i& cell)
{
    World* world = GetMoveWorld();
    if (!world || m_webBlock < 0)
        return;
    // The test is on the cell the spider stands in, not on the one that receives the web; the two
    // are the same when Update calls this.
    const vec2i own = GetCell();
    if (!GroundShaping::IsOpenSky(*world, own) && !GroundShaping::HasBackOnly(*world, own))
        return;
    GroundShaping::ForgetBlockInstance(cell);
    GroundShaping::SetFrontBlock(*world, cell, m_webBlock);
    GroundShaping::PlaceBlockInstance(cell, m_webBlock);
    // Looked up after the block is placed, so the new web counts in the search. The old cluster is
    // left before the new one is joined, since a spider holds only one cluster id. With no cluster
    // at the cell, the old membership stays.
    SpiderWebs::Cluster* cluster = SpiderWebs::FindClusterAt(cell);
    if (cluster && cluster->id != m_clusterId)
    {
        LeaveCluster();
        SpiderWebs::Join(*this, *cluster);
    }
}

bool Spider::IsWebFreeNeighbour(const vec2i& cell) const
{
    World* world = GetMoveWorld();
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!world || !grid || !grid->IsInside(cell.x, cell.y))
        return false;
    const WorldCell* at = grid->GetCell(cell.x, cell.y);
    // Free means a back block with nothing in front, the low five bits of the water value all
    // zero, and no entity over the cell.
    return GroundShaping::HasBackOnly(*world, cell) && at && (at->water & 0x1F) == 0 &&
           !GroundShaping::IsInsideEntity(*world, cell);
}

void Spider::ExtendWeb()
{
    if (m_webBlock < 0 || !GetMoveWorld())
        return;
    // Refreshed first, because both the limit and the choice of a starting cell depend on the web
    // as it is now.
    CollectWeb();
    if (static_cast<int32_t>(m_webCells.size()) >= m_webMax)
        return;
    m_scratch.clear();
    for (const vec2i& cell : m_webCells)
        for (const vec2i& offset : kSpiderNeighbours)
            if (IsWebFreeNeighbour(cell + offset))
            {
                // The break enters a web cell once however many free sides it has, so an edge cell
                // with three is no likelier to be drawn than one with a single side.
                m_scratch.push_back(cell);
                break;
            }
    if (m_scratch.empty())
        return;
    const vec2i from = m_scratch[static_cast<size_t>(Random::Int(static_cast<int32_t>(m_scratch.size())))];
    vec2i free[4];
    int32_t count = 0;
    for (const vec2i& offset : kSpiderNeighbours)
        if (IsWebFreeNeighbour(from + offset))
            free[count++] = from + offset;
    if (count == 0)
        return;
    // The count is above zero here, which the remainder needs.
    const vec2i goal = free[std::rand() % count];
    CancelRequests();
    // The spin activity is set only once a path exists. Update does the spinning when the spider
    // has arrived with that activity still set.
    if (RunPathSearchNow(goal, kArriveOnGoal))
    {
        SetActivity(kActivitySpin);
        SetState(kStateWalk);
    }
}

void Spider::LeaveCluster() { SpiderWebs::Leave(*this); }

void Spider::Die()
{
    // Left before the base class handles the death, so the cluster no longer counts the spider by
    // then.
    LeaveCluster();
    Monster::Die();
}

// ---- The frame ----

void Spider::OnFirstUpdate(float dt)
{
    Monster::OnFirstUpdate(dt);
    CollectWeb();
    // The spider's own record fields hold no cluster id, so membership is found again here from
    // the cell it stands in.
    if (SpiderWebs::Cluster* cluster = SpiderWebs::FindClusterAt(GetCell()))
        if (cluster->id != m_clusterId)
        {
            LeaveCluster();
            SpiderWebs::Join(*this, *cluster);
        }
    if (HasTargetPoint())
        SetLevel(ChooseWaveLevel(MonstersManager::GetDifficultyIndex(), Random::Float()));
}

void Spider::TurnTowardsHeading(float dt)
{
    float angle = GetRotation();
    // Gives the shortest signed turn, in [-180, 180). Adding 540 (360 + 180) keeps the fmod
    // argument positive for angles within one circle. From 350 to a heading of 10: 10 - 350 + 540
    // = 200, less 180 is 20, so it turns forward through zero and not back by 340.
    float difference = std::fmod(m_heading - angle + 540.0f, 360.0f) - 180.0f;
    // Within five degrees the body is left alone, so small changes of heading do not make it
    // twitch.
    if (std::fabs(difference) <= 5.0f)
        return;
    const float step = kTurnSpeed * dt;
    // The last step is cut to the remaining difference so that it does not overshoot. At dt = 0.05
    // the step is 13.5 degrees, taking 350 to 363.5, which wraps to 3.5.
    angle += std::fabs(difference) <= step ? difference : (difference > 0.0f ? step : -step);
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    SetRotation(angle);
}

void Spider::Update(float dt)
{
    RunFirstUpdate(dt);
    Monster::Update(dt);
    UpdateBattle(dt);
    World* world = GetMoveWorld();
    // Read after the base class's frame, so the checks below use the position that frame left.
    const vec2i cell = GetCell();
    // 2: it clings wherever a back wall or the sky is behind it.
    if (world)
        SetGravity(!(GroundShaping::IsOpenSky(*world, cell) || GroundShaping::HasBackOnly(*world, cell)));
    // 3
    if (GetActivity() == kActivityGoToPoint && GetState() == kStateArrived)
    {
        // Cleared before the steps below, which act only in state 0, so a spider that has just
        // arrived can get its next order in the same frame.
        SetState(0);
        SetActivity(0);
    }
    if (HasTargetPoint())
    {
        // 4: wave spiders walk to their point.
        if (GetState() == 0)
            WalkTo(GetPortalTarget(), true);
    }
    else if (GetState() == 0)
    {
        // 5.1: regeneration, out of deep water.
        const IGameWorld* grid = IGameWorld::Of(world);
        // Counts as dry when there is no world or the cell lies outside the grid, so regeneration
        // goes on there.
        const int32_t water =
            world && grid && grid->IsInside(cell.x, cell.y) ? Water::GetWaterLevel(*world, CellPos{cell.x, cell.y}) : 0;
        if (GetHealth() < GetMaxHealth() && water < 3)
            SetHealth(std::min(GetMaxHealth(), GetHealth() + dt * m_healthRestorePerSecond));
        // 5.2
        if (GetStandingTime() > 1.0f)
        {
            // Id 0 means no cluster. The spider joins a web already at its cell before it thinks
            // of spinning a new one.
            if (m_clusterId == 0)
            {
                if (SpiderWebs::Cluster* cluster = SpiderWebs::FindClusterAt(cell))
                    SpiderWebs::Join(*this, *cluster);
                else
                    SpinWebAt(cell);
            }
            else if (const MonstersManager* monsters = MonstersManager::InstanceIfExists())
            {
                const SpiderWebs::Cluster* cluster = SpiderWebs::FindCluster(m_clusterId);
                if (cluster && !cluster->webCells.empty())
                    for (const Creature* other : monsters->GetCreatures())
                        if (other != this && other->IsType(kTypeSpider) && !other->IsDying() &&
                            other->GetCell() == cell)
                        {
                            // Two living spiders in one cell: this one moves to a random cell of
                            // the cluster's web, which spreads them out. The first match is
                            // enough, hence the break.
                            const size_t pick =
                                static_cast<size_t>(Random::Int(static_cast<int32_t>(cluster->webCells.size())));
                            WalkTo(cluster->webCells[pick], true);
                            break;
                        }
            }
        }
        // 5.3: back into its web.
        if (GetState() == 0 && GetStandingTime() > 5.0f && m_clusterId != 0)
            if (const SpiderWebs::Cluster* cluster = SpiderWebs::FindCluster(m_clusterId);
                cluster && !cluster->webCells.empty() && !cluster->bounds.Contains(cell))
            {
                // State 0 is asked again above because step 5.2 may have just started a walk. The
                // test uses the cluster's bounds, so a spider within them but off the web cells is
                // not sent back.
                const size_t pick = static_cast<size_t>(Random::Int(static_cast<int32_t>(cluster->webCells.size())));
                WalkTo(cluster->webCells[pick], true);
            }
    }
    // 6: the heading and the turn of the body.
    if (GetState() == kStateWalk || GetState() == kStateAttack)
    {
        // Stays false when it walks with no path points left or attacks without a target; the body
        // then keeps its angle.
        bool turn = false;
        if (GetState() == kStateWalk && GetRemainingPathPoints() > 0)
        {
            m_heading = SpiderAngleOf(GetVelocity());
            turn = true;
        }
        else if (GetState() == kStateAttack)
            if (const IEnemyBase* target = GetAttackTarget())
            {
                m_heading = SpiderAngleOf(target->GetPosition() - GetExactPosition());
                turn = true;
            }
        if (turn)
            TurnTowardsHeading(dt);
    }
    // 7: spinning at the end of the path.
    if (GetActivity() == kActivitySpin && GetState() == kStateArrived)
    {
        // ExtendWeb chose this goal. Clearing state and activity afterwards keeps the web from
        // being spun again next frame.
        SpinWebAt(GetCell());
        SetState(0);
        SetActivity(0);
    }
}

void Spider::UpdateMovement()
{
    if (GetState() != kStateWalk)
        return;
    const float size = CellSize();
    // The path point it heads for.
    const vec2i next = GetTargetCell();
    if (next == kNoCell)
        return;
    const vec2f target(static_cast<float>(next.x) * size + size / 2.0f,
                       static_cast<float>(next.y) * size + size / 2.0f);
    const vec2f delta = target - GetExactPosition();
    const float distance = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    const bool last = GetPathIndex() + 1 >= static_cast<int32_t>(GetPath()->GetPoints().size());
    // Only the last point has an arrival radius here, 20 units from the cell's centre.
    if (last && distance < 20.0f)
    {
        ChangeState(kStateEndPath);
        return;
    }
    // Exactly on the centre there is no direction to divide out, so the velocity is left as it
    // was.
    if (distance <= 0.0f)
        return;
    const float speed = static_cast<float>(GetWalkSpeed());
    // The offset is scaled to the walk speed: (30, 40) is 50 long, so at speed 100 the velocity is
    // (60, 80).
    SetVelocity(vec2f(delta.x / distance * speed, delta.y / distance * speed));
}

void Spider::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    if (state == kStateWalk || IsMovementState18To20(state))
    {
        SetAnimation(kAnimMove);
        PlayCurrentAnimation(true);
        RefreshEquipmentSlots(false);
        return;
    }
    Monster::OnAnimationEvent(dt);
}

// ---- Paths ----

bool Spider::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)throughDoors;
    (void)flag;
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    if (!grid || !grid->IsInside(x, y))
        return false;
    // Asked before the blocked test, so a ladder or climbable cell is accepted even when it is
    // blocked.
    if (IsLadderAt(x, y) || CanClimbAt(x, y))
        return true;
    // y grows downwards, so y - 1 is the cell above; the top row has none and needs only itself to
    // be open.
    if (!grid->IsCellBlockedAt(x, y) && (y == 0 || !grid->IsCellBlockedAt(x, y - 1)))
        return true;
    const BlockType* block = grid->GetFrontBlock(x, y);
    return block && (block->HasPropertyOrBase(Prop_tree) || block->HasPropertyOrBase(Prop_can_climb));
}

void Spider::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    (void)goal;
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    if (!grid || !cur)
        return;
    const vec2i from = cur->Cell();
    // The search's start has no parent or is its own. Only that cell is checked here, since the
    // others passed the same test below before they were added.
    if ((!cur->parent || cur->parent == cur) && !CanEnterCell(from.x, from.y, true, true))
        return;
    for (const vec2i& offset : kSpiderNeighbours)
    {
        const vec2i cell = from + offset;
        // Must come before the index is formed: with a width of 100, cell (-1, 2) would give 199,
        // the last cell of the row above.
        if (!grid->IsInside(cell.x, cell.y))
            continue;
        if (!grid->CanMoveBetween(CellPos{from.x, from.y}, CellPos{cell.x, cell.y}, true, false))
            continue;
        if (!CanEnterCell(cell.x, cell.y, true, true))
            continue;
        if (PathPoint* next = maker.ExpandNode(cell, cell.x + cell.y * grid->GetWidth(), cur))
            out.push_back(next);
    }
}

// ---- Fighting ----

IEnemyBase* Spider::FindTarget()
{
    SetCandidateCount(0);
    const AIManager* dwarves = AIManager::InstanceIfExists();
    if (!dwarves || m_webCells.empty())
        return nullptr;
    const vec2i own = GetCell();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kSpiderNoTarget;
    for (Worker* dwarf : dwarves->GetWorkers())
    {
        if (!dwarf || dwarf->IsOutOfPlay() || dwarf->IsOutOfReach() || dwarf->IsDead())
            continue;
        const vec2i at = dwarf->GetCell();
        // Uses the list left by the last CollectWeb; it is not refreshed here.
        if (std::find(m_webCells.begin(), m_webCells.end(), at) == m_webCells.end())
            continue;
        const int64_t distance = SpiderCellDistanceSq(at, own);
        // Strictly nearer, so of two dwarves at equal distance the first in the list wins.
        if (distance < bestDistance)
        {
            best = dwarf;
            bestDistance = distance;
        }
    }
    return best;
}

void Spider::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // The damage is dealt first, so the dying check below sees its result and a spider killed by
    // this hit takes no target.
    Creature::ApplyDamage(attacker, damage, kind);
    if (!attacker || GetActivity() == kActivityFight || attacker == GetAttackTarget() || IsDying())
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityFight);
    ChaseTarget();
}

// ---- The record ----

void Spider::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    int32_t marker = kRecordMarker;
    // The own fields go ahead of the base record, and LoadOwnFields reads them in this same order;
    // a field added here needs its version test there.
    io.Int(m_level).Int(m_skinLevel).Int(marker);
    Monster::SaveState(stream);
}

bool Spider::LoadOwnFields(IByteStream& stream, int32_t version)
{
    RecordIo io = RecordIo::Reader(stream);
    int32_t marker = 0;
    // An older record lacks the field, so nothing is read and the member keeps the value it had.
    if (version > SaveVersion::kSpiderLevelAbove)
        io.Int(m_level);
    if (version > SaveVersion::kSpiderSkinLevelAbove)
        io.Int(m_skinLevel);
    io.Int(marker);
    // A level outside the range only a damaged file brings is held to it.
    m_level = std::clamp(m_level, kMinLevel, kMaxLevel);
    return io.Ok();
}

bool Spider::LoadState(IByteStream& stream)
{
    // The own fields come first in the stream; if they fail, the base record is not read at all.
    return LoadOwnFields(stream, FileUtils::GetLoadVersion()) && Monster::LoadState(stream);
}
