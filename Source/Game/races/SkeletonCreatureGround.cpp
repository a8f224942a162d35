// The skeleton's work on the ground: bone bridges over gaps and digging while it walks.
#include "Source/Game/races/SkeletonCreature.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engLog.h"
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <tinyxml.h>

namespace
{
int32_t StepSign(int32_t value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// A block that has a base is judged by the base's name, so variants derived from the bone bridge
// count as bridge too. A null block gives false.
bool IsBoneBridgeBlock(const BlockType* block)
{
    static const HashString s_bridge(SkeletonCreature::kBoneBridge);
    if (block && block->GetBase())
        block = block->GetBase();
    return block && block->name == s_bridge;
}
} // namespace

// ---- Bone bridges ----

void SkeletonCreature::StepCells(vec2i& next, vec2i& after) const
{
    // While the skeleton is on its way into another cell, that cell is the next step and the
    // path's next cell comes after it. Otherwise both are read one place further along the path.
    const vec2i cell = GetCell();
    const vec2i target = GetTargetCell();
    if (target != cell && target != kNoCell)
    {
        next = target;
        after = GetNextCell();
    }
    else
    {
        next = GetNextCell();
        after = GetThirdCell();
    }
    // Missing cells collapse onto the one before, so callers need no test for kNoCell. Without a
    // path both equal the skeleton's own cell, which reads as no direction and no step.
    if (next == kNoCell)
        next = cell;
    if (after == kNoCell)
        after = next;
}

int32_t SkeletonCreature::StepDirection() const
{
    vec2i next;
    vec2i after;
    StepCells(next, after);
    // Only the column counts: a climb or a drop straight down gives 0, and then FrontCell is the
    // skeleton's own cell.
    return StepSign(next.x - GetCell().x);
}

vec2i SkeletonCreature::FrontCell() const
{
    const vec2i cell = GetCell();
    return vec2i(cell.x + StepDirection(), cell.y);
}

int32_t SkeletonCreature::MeasureGap() const
{
    const vec2i cell = GetCell();
    const int32_t direction = StepDirection();
    int32_t count = 0;
    // Starts two columns ahead, because TryStartBridge checks the column directly in front itself.
    // The count therefore leaves that first column out.
    vec2i column(cell.x + 2 * direction, cell.y);
    for (int32_t i = 0; i <= m_maxHole; ++i, column.x += direction)
    {
        // Ground at the skeleton's level, or a column with no more than 2 open cells, ends the
        // gap.
        if (IsGroundAt(column.x, column.y) || CountOpenCellsInColumn(column, 3) <= 2)
            break;
        ++count;
    }
    return count;
}

bool SkeletonCreature::TryStartBridge()
{
    // A budget of 0 or below means this skeleton builds no bridges. Otherwise the budget covers
    // all its bridges together, since the count of bones is not reset between them.
    if (m_bridgeBudget <= 0 || m_bonesBuilt >= m_bridgeBudget)
        return false;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world)
        return false;
    const vec2i cell = GetCell();
    const int32_t direction = StepDirection();
    if (direction == 0)
        return false;
    const vec2i front(cell.x + direction, cell.y);
    // The front cell must be one the skeleton cannot simply enter, and neither it nor the cell
    // below, where the bone block will go, may hold a front block already.
    if (CanEnterCell(front.x, front.y, false, true) || world->GetFrontBlock(front.x, front.y) ||
        world->GetFrontBlock(front.x, front.y + 1))
        return false;
    const vec2i ahead(cell.x + 2 * direction, cell.y);
    // If the column beyond can be entered, the hole is one cell wide and gets no bridge. A
    // skeleton already standing on a bridge block is the exception, so that a bridge it has begun
    // also gets its last piece.
    if (CanEnterCell(ahead.x, ahead.y, false, true) && !IsBoneBridgeBlock(world->GetFrontBlock(cell.x, cell.y + 1)))
        return false;
    // One of the two columns ahead must have more than 3 open cells; a shallower drop is not
    // bridged.
    if (CountOpenCellsInColumn(front, 4) <= 3 && CountOpenCellsInColumn(ahead, 4) <= 3)
        return false;
    // With m_maxHole at 3, two further open columns pass and three do not. Together with the front
    // column, the widest gap bridged is thus 3 cells.
    if (MeasureGap() >= m_maxHole)
        return false;
    SetVelocity(vec2f(0.0f, 0.0f));
    SetStateRaw(kStateBuilding);
    return true;
}

void SkeletonCreature::UpdateBridgeBuilding()
{
    // Outside building, the ground ahead is tested only when the skeleton has entered a new cell,
    // not on every update.
    if (GetState() != kStateBuilding)
    {
        if (IsCellChanged())
            TryStartBridge();
        return;
    }
    IAnimation* animation = GetCurrentAnimation();
    if (!animation)
    {
        // Without an animation to carry the "build" event one block goes down at once.
        animation = nullptr;
    }
    const bool build = !animation || animation->GetEvent() == "build";
    if (build)
    {
        // The event is consumed here; left in place, it would lay another block on the next
        // update.
        if (animation)
            animation->ClearEvent();
        World* world = GetMoveWorld();
        if (world)
        {
            // The value -2, which ResetSpecies restores, means the block type has not been looked
            // up yet. The index is shared by all skeletons, and a negative one lays no block.
            if (s_bridgeBlockIndex == -2)
                s_bridgeBlockIndex = GroundShaping::FindBlockTypeIndex(*world, kBoneBridge);
            const vec2i front = FrontCell();
            // The block goes one row below the front cell, level with the floor the skeleton
            // stands on, as rows grow downwards.
            if (s_bridgeBlockIndex >= 0)
                GroundShaping::BuildCreatureBlock(*world, vec2i(front.x, front.y + 1), s_bridgeBlockIndex);
            ++m_bonesBuilt;
        }
    }
    if (!animation || animation->IsFinished())
    {
        // Each run of the build state ends in standing idle. The next piece is considered when the
        // skeleton has moved on to another cell.
        SetAnimation(kAnimStop);
        SetStateRaw(kStateStanding);
        SetActivity(kActivityNone);
    }
}

// ---- Digging while walking ----

bool SkeletonCreature::IsDigCandidate(const vec2i& cell) const
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    // Only cells with the built flag qualify. Among them, doors and path permeable blocks count
    // even when they do not block the way.
    if (!world || !cells || !cells->TestCellFlags(cell.x, cell.y, kBuiltFlag))
        return false;
    return cells->IsCellBlocked(cell.x, cell.y, false, true, CellPos{GetCell().x, GetCell().y}) ||
           GroundShaping::BlockHasAnyProperty(*world, cell, {Prop_door, Prop_path_permeable});
}

void SkeletonCreature::ChooseDigCell()
{
    const vec2i cell = GetCell();
    vec2i next;
    vec2i third;
    StepCells(next, third);
    const bool nextUp = next.x == cell.x && next.y < cell.y;
    const bool nextSide = next.y == cell.y && next.x != cell.x;
    const bool thirdSide = third.y == next.y && third.x != next.x;
    const char* pattern = nullptr;
    // Patterns are for skeletons at least 60 high, the cell size that Rise uses, as these need
    // headroom above the step. Shorter ones, and steps that match neither pattern, go to
    // DigFallback.
    if (GetHeight() >= 60)
    {
        if (nextUp && thirdSide)
            pattern = "111009";
        else if (nextSide)
            pattern = "1019";
    }
    if (!pattern)
    {
        DigFallback();
        return;
    }
    const std::string rows(pattern);
    if (rows.size() % 2 != 0)
        return;
    const int32_t rowCount = static_cast<int32_t>(rows.size() / 2);
    // The "9" marks the skeleton's cell; column 0 is one column left of it as written.
    int32_t nineRow = 0;
    int32_t nineColumn = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i)
        if (rows[static_cast<size_t>(i)] == '9')
        {
            nineRow = i / 2;
            nineColumn = i % 2;
        }
    // The patterns are written for a move to the left. For a skeleton at column 5 moving right,
    // column 0 of the pattern lands on 6 instead of 4.
    const bool mirrored = StepSign(next.x - cell.x) > 0 || (nextUp && StepSign(third.x - next.x) > 0);
    vec2i candidates[8];
    int32_t count = 0;
    for (int32_t r = 0; r < rowCount; ++r)
        for (int32_t c = 0; c < 2; ++c)
        {
            if (rows[static_cast<size_t>(r * 2 + c)] != '1')
                continue;
            const int32_t dx = mirrored ? nineColumn - c : c - nineColumn;
            const vec2i at(cell.x + dx, cell.y + (r - nineRow));
            if (IsDigCandidate(at) && count < 8)
                candidates[count++] = at;
        }
    // One marked cell is picked at random per call, so a tall opening is cleared over several
    // calls. When none qualifies nothing is queued, and the fallback is not tried.
    if (count > 0)
        if (CanDigs* dig = GetDigAbility())
            dig->AddDigCell(candidates[Random::Int(count)]);
}

// Queues at most one cell and returns whether it did. The corner beyond a climb comes first, then
// the next cell, and the skeleton's own cell last.
bool SkeletonCreature::DigFallback()
{
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    CanDigs* dig = GetDigAbility();
    if (!world || !cells || !dig)
        return false;
    const vec2i cell = GetCell();
    vec2i next;
    vec2i third;
    StepCells(next, third);
    const bool nextUp = next.x == cell.x && next.y < cell.y;
    const bool nextSide = next.y == cell.y && next.x != cell.x;
    const bool thirdSide = third.y == next.y && third.x != next.x;
    const auto permeable = [&](const vec2i& at) {
        return GroundShaping::BlockHasAnyProperty(*world, at, {Prop_door, Prop_path_permeable});
    };
    if (nextUp && thirdSide && cells->TestCellFlags(third.x, third.y, kBuiltFlag) &&
        (IsCellBlocked(third.x, third.y, false, next) || permeable(third)))
    {
        dig->AddDigCell(third);
        return true;
    }
    if (next != cell &&
        ((cells->TestCellFlags(next.x, next.y, kBuiltFlag) && IsCellBlocked(next.x, next.y, false, cell)) ||
         permeable(next)))
    {
        dig->AddDigCell(next);
        return true;
    }
    if ((cells->TestCellFlags(cell.x, cell.y, kBuiltFlag) &&
         GroundShaping::BlockHasAnyProperty(*world, cell, {Prop_door, Prop_collide})) ||
        GroundShaping::FrontBlockHasProperty(*world, cell, Prop_path_permeable))
    {
        dig->AddDigCell(cell);
        return true;
    }
    // A climb that is blocked with nothing to dig leaves no way on, so the skeleton turns sentry;
    // the result is still false, as no cell was queued.
    if (next != cell && IsCellBlocked(next.x, next.y, false, cell) && nextUp && !nextSide)
        BecomeSentry();
    return false;
}
