// What can be done at a cell before a job is given (the work status) and whether a block type
// may stand at a cell before it is placed (the build check, which keeps its status and the cell
// that decided it for the build preview).
#include "Source/Game/world/World.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/ItemEntityLists.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/BBox.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <cmath>

namespace
{
// The tag of the objects that block digging under them, and the side of the box searched for them
// around the cell above.
const HashString kDigObstacleTag("dig_obstacle");
constexpr float kDigObstacleReach = 240.0f;

bool SameShape(const BlockType* a, const BlockType* t)
{
    // A type without a base never shares one.
    const BlockType* base = t->GetBase();
    return base && (a == base || a->GetBase() == base);
}

// An entity standing on a cell keeps blocks from being built there unless it is passing
// ("crash_time"), a building stage or allows building.
bool EntityBlocksBuilding(const ItemEntity& entity)
{
    return !entity.HasProperty(Prop_crash_time) && !entity.HasProperty(Prop_staging) &&
           !entity.HasProperty(Prop_allow_build);
}

int32_t WholeValue(const Properties& properties, PropertyEnum number)
{
    return static_cast<int32_t>(properties.GetFloat(number, 0.0f, 0.0f));
}

// In a world whose horizon lies below this row, the top rows are no building ground.
constexpr int32_t kHighHorizonRow = 10;
constexpr int32_t kUnbuildableTopRows = 5;

// The first placed entity at the cell, in list order; null when there is none.
const ItemEntity* FindEntityAt(const World& world, int32_t x, int32_t y)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && entity->GetCellPos() == vec2i(x, y))
            return entity.Get();
    return nullptr;
}

// A block with a height limit may not stand on that many blocks with a height limit.
bool IsStackTooHigh(const World& world, const BlockType& type, int32_t x, int32_t y)
{
    if (!type.HasProperty(Prop_max_height))
        return false;
    const int32_t n = WholeValue(type.properties, Prop_max_height);
    if (n < 1)
        return true;
    for (int32_t i = 1; i <= n; ++i)
    {
        const BlockType* below = world.GetFrontBlock(x, y + i);
        if (!(below && below->HasProperty(Prop_max_height)))
            return false;
    }
    return true;
}

// The cells within the entity template's dead radius (the rows up to the cell, the columns on
// both sides) hold no front block and no entity that keeps blocks out (a narrow template passes
// narrow blocks); the first taken cell is given in taken.
bool IsDeadRadiusClear(const World& world, const Item& entityTemplate, int32_t x, int32_t y, CellPos& taken)
{
    if (!entityTemplate.HasProperty(Prop_dead_radius) && !entityTemplate.HasProperty(Prop_dead_radius_x) &&
        !entityTemplate.HasProperty(Prop_dead_radius_y))
        return true;
    int32_t rx = WholeValue(entityTemplate.properties, Prop_dead_radius);
    int32_t ry = rx;
    if (rx <= 1)
    {
        rx = WholeValue(entityTemplate.properties, Prop_dead_radius_x);
        ry = WholeValue(entityTemplate.properties, Prop_dead_radius_y);
    }
    const bool narrowTemplate = entityTemplate.HasProperty(Prop_narrow);
    for (int32_t j = y - (ry - 1); j <= y; ++j)
        for (int32_t i = x - (rx - 1); i <= x + (rx - 1); ++i)
        {
            const BlockType* front = world.GetFrontBlock(i, j);
            if (narrowTemplate && front && front->HasProperty(Prop_narrow))
                continue;
            bool blocked = front != nullptr;
            for (const Ref<ItemEntity>& entity : world.GetItemEntities())
                blocked = blocked || (entity && entity->GetCellPos() == vec2i(i, j) && EntityBlocksBuilding(*entity));
            if (blocked)
            {
                taken = CellPos{i, j};
                return false;
            }
        }
    return true;
}

// What a type that needs a back wall finds: the cell's own back block or backing from around
// (with no front block in the way, or one that lets paths through) accepts it at once; with
// neither and no front block it is refused for want of backing.
enum class Backing
{
    kGoOn,
    kAccepted,
    kMissing,
};
Backing CheckBacking(const World& world, const BlockType& type, bool hasBack, const BlockType* front, int32_t x,
                     int32_t y)
{
    if (!type.backneed)
        return Backing::kGoOn;
    if (!hasBack && !world.IsCellBacked(x, y))
        return front ? Backing::kGoOn : Backing::kMissing;
    if (!front || front->HasProperty(Prop_path_permeable))
        return Backing::kAccepted;
    return Backing::kGoOn;
}

// Whether an entity or a front block on a neighbour has the property.
bool NeighbourHas(const World& world, int32_t x, int32_t y, PropertyEnum property)
{
    if (const BlockType* b = world.GetFrontBlock(x, y); b && b->HasProperty(property))
        return true;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && entity->GetCellPos() == vec2i(x, y) && entity->HasProperty(property))
            return true;
    return false;
}

// A block placed on top of the cell (an "ontop" type, a cell with only a back block, or a type
// that makes an entity): no entity keeps it out, wide and narrow blocks do not stand side by side,
// the cells around match the type's build mask, and a narrow entity has ground under its width.
// The cell that decided a refusal is given in deciding.
bool FitsOnTop(const World& world, const BlockType& type, const Item* entityTemplate, const ItemEntity* standing,
               int32_t x, int32_t y, CellPos& deciding)
{
    if (standing && EntityBlocksBuilding(*standing))
        return false;
    const bool wide = type.HasProperty(Prop_wide);
    const bool narrow = type.HasProperty(Prop_narrow);
    if (wide && (NeighbourHas(world, x - 1, y, Prop_narrow) || NeighbourHas(world, x + 1, y, Prop_narrow)))
        return false;
    if (!wide && !narrow && (NeighbourHas(world, x - 1, y, Prop_wide) || NeighbourHas(world, x + 1, y, Prop_wide)))
        return false;
    if (type.buildMaskSize > 0 && type.buildMask.size() >= static_cast<size_t>(type.buildMaskSize * type.buildMaskSize))
    {
        const int32_t size = type.buildMaskSize;
        const std::vector<int32_t> around = world.GetFrontIndicesAround(x, y, size);
        for (size_t k = 0; k < around.size(); ++k)
        {
            const int32_t want = type.buildMask[k];
            if (want != BlockType::kMaskAnyBlock && want != around[k])
            {
                deciding = CellPos{x - size / 2 + static_cast<int32_t>(k) % size,
                                   y - size / 2 + static_cast<int32_t>(k) / size};
                return false;
            }
        }
    }
    if (entityTemplate && entityTemplate->HasProperty(Prop_narrow))
    {
        const int32_t w = WholeValue(entityTemplate->properties, Prop_nodig_under) - 1;
        for (int32_t i = x - w; i <= x + w; ++i)
            if (!world.HasFrontBlock(i, y + 1))
            {
                deciding = CellPos{i, y + 1};
                return false;
            }
    }
    return true;
}

// A block that can fall stands only on a cell that holds it: blocked from above (doors counted
// closed), a block it stays on, or an active entity it stays on that is no user entity.
bool IsHeldFromBelow(const World& world, int32_t x, int32_t y)
{
    const BlockType* below = world.GetFrontBlock(x, y + 1);
    bool held = world.IsCellBlocked(x, y + 1, false, true, CellPos{x, y}) || (below && below->stayon);
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        held = held || (entity && entity->GetCellPos() == vec2i(x, y + 1) && entity->IsActiveSelf() &&
                        entity->HasProperty(Prop_stayon) && !entity->HasProperty(Prop_user_entity));
    return held;
}

// The last rules once nothing refused the block: where it goes into an empty place (or through a
// passable front block or a door), over a passing entity, or is water.
bool IsAcceptedAtLast(const BlockType& type, const Item* entityTemplate, const BlockType* front, bool hasBack,
                      const ItemEntity* standing)
{
    // Seeds (the front block must be the seed's target) join here once block types name it.
    const bool entityOrOnTop = type.ontop || entityTemplate;
    if (!entityOrOnTop && (hasBack ? !front : (!front || front->through || front->HasProperty(Prop_door))))
        return true;
    if (entityOrOnTop && (!front || (entityTemplate && front->through)))
        return true;
    if (standing && !standing->HasProperty(Prop_staging) && !standing->HasProperty(Prop_magic) &&
        !standing->HasProperty(Prop_allow_build) && !type.backneed && !type.ontop && !entityTemplate)
        return true;
    if (standing && standing->HasProperty(Prop_crash_time))
        return true;
    return type.HasProperty(Prop_water);
}
} // namespace

bool World::IsWorkObstructed(const CellPos& c, const BlockType& type, bool entities) const
{
    const BlockType* above = GetBlockAt(c.x, c.y - 1);
    if (above && (above->nodigunder || (above->GetBase() && above->GetBase()->nodigunder)) && above != &type &&
        !SameShape(above, &type))
        return true;
    if (!entities)
        return false;
    // A placed entity on the cell, or one whose zone below it (a few entities have one) holds it.
    if (!FindEntitiesAtCell(c).empty())
        return true;
    const ItemEntityLists& lists = ItemEntityLists::Of(this);
    for (int32_t property : {Prop_nodig_under, Prop_no_dig_x})
        for (const ItemEntity* entity : lists.Get(property))
            if (!entity->IsDestroyed() && entity->ContainsCell(vec2i(c.x, c.y)))
                return true;
    // Objects that block digging under them (gates, machines: the tag "dig_obstacle") whose box
    // holds the centre of the cell above.
    if (GameObjectManager* objects = GameObjectManager::InstanceIfExists())
    {
        const float size = static_cast<float>(m_grid.cellSize);
        const vec2f centre((static_cast<float>(c.x) + 0.5f) * size, (static_cast<float>(c.y) - 0.5f) * size);
        const BBox search(centre, vec2f(kDigObstacleReach, kDigObstacleReach), vec2f(0.5f, 0.5f));
        if (objects->HasObjectWithTagAt(search, centre, kDigObstacleTag))
            return true;
    }
    return false;
}

int32_t World::GetCellWorkStatus(const CellPos& c, int32_t kinds, bool ignoreHidden) const
{
    if ((kinds & 2) && IWorldEnvironment::Get().GetWaterLevel(*this, c) > 0)
        return kWorkable;
    if (!(kinds & 1))
        return kWorkNothing;
    if (!ignoreHidden && TestCellFlags(c.x, c.y, CellFlags::kHidden))
        return kWorkable;
    const WorldCell* cell = GetCell(c);
    if (!cell)
        return kWorkNothing;
    const BlockType* type = GetBlockAt(c.x, c.y);
    if (!type || type->HasProperty(Prop_no_break))
        return kWorkNothing;
    if (cell->flags & (cell->front != -1 ? CellFlags::kFrontLocked : CellFlags::kBackLocked))
        return kWorkNothing;
    if (IsWorkObstructed(c, *type, true))
        return kWorkBlocked;
    if (type->HasProperty(Prop_plant))
    {
        const int32_t v = cell->extraFlags;
        return ((v >= 32 && v < 96) || v >= 160) ? kWorkRipePlant : kWorkable;
    }
    return kWorkable;
}

bool World::CheckBuild(int32_t x, int32_t y, int32_t blockIndex, int32_t backIndex)
{
    if (m_level.horizonRow > kHighHorizonRow && y < kUnbuildableTopRows)
        return false;
    m_edits.floorCheckCell = CellPos{x, y};
    const WorldCell* cell = GetCell(x, y);
    if (!cell || (cell->flags & (CellFlags::kJob | CellFlags::kMarked)))
        return false;
    m_edits.floorCheckStatus = kBuildRefused;
    // Objects bound to cells next to a bare wall join here once the world keeps them.
    const BlockType* type = GetBlockType(blockIndex);
    if (!type)
        return false;
    const BlockType* back = GetBlockType(cell->back);
    if (type->HasProperty(Prop_rune) && !(back && back->HasProperty(Prop_rune)))
        return false;
    if (IsStackTooHigh(*this, *type, x, y))
        return false;
    const Item* entityTemplate = type->item.Get();
    if (entityTemplate && !IsDeadRadiusClear(*this, *entityTemplate, x, y, m_edits.floorCheckCell))
        return false;

    const BlockType* front = GetFrontBlock(x, y);
    if (front && front->HasProperty(Prop_crash_time))
        front = nullptr;
    if (cell->back != -1 && backIndex != -1)
        return false;
    const bool hasBack = cell->back != -1;
    if (!entityTemplate && front &&
        (front->HasProperty(Prop_tree) || (front->GetBase() && front->GetBase()->HasProperty(Prop_tree))))
        return false;
    const auto accept = [this]() {
        m_edits.floorCheckStatus = kBuildOk;
        return true;
    };
    switch (CheckBacking(*this, *type, hasBack, front, x, y))
    {
    case Backing::kAccepted: return accept();
    case Backing::kMissing: m_edits.floorCheckStatus = kBuildNeedsBacking; return false;
    case Backing::kGoOn: break;
    }
    if (type->topneed && !front && !IsCellBlocked(x, y - 1, false, false, CellPos{x, y}))
    {
        m_edits.floorCheckCell = CellPos{x, y - 1};
        return false;
    }
    const ItemEntity* standing = FindEntityAt(*this, x, y);
    if ((type->ontop || (hasBack && !front) || entityTemplate) &&
        !FitsOnTop(*this, *type, entityTemplate, standing, x, y, m_edits.floorCheckCell))
        return false;
    if (type->HasProperty(Prop_can_fall) && !IsHeldFromBelow(*this, x, y))
        return false;
    if (IsAcceptedAtLast(*type, entityTemplate, front, hasBack, standing))
        return accept();
    m_edits.floorCheckStatus = kBuildRefused;
    return false;
}

bool World::CheckBuildAtPoint(const vec2f& point, int32_t blockIndex, int32_t backIndex)
{
    const int32_t size = m_grid.cellSize > 0 ? m_grid.cellSize : 1;
    return CheckBuild(static_cast<int32_t>(point.x) / size, static_cast<int32_t>(point.y) / size, blockIndex,
                      backIndex);
}

bool World::CanBuildResource(const CellPos& c, int32_t resourceIndex, int32_t backResourceIndex)
{
    if (m_level.horizonRow > kHighHorizonRow && c.y < kUnbuildableTopRows)
        return false;
    const VoduvResource* resource = GetResource(resourceIndex);
    if (!resource)
        return false;
    if (resource->HasProperty(Prop_water))
    {
        m_edits.floorCheckStatus = kBuildOk;
        return true;
    }
    const VoduvResource* backResource = GetResource(backResourceIndex);
    return CheckBuild(c.x, c.y, resource->blockIndex, backResource ? backResource->blockIndex : -1);
}
