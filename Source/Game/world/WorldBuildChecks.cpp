// What can be done at a cell before a job is given (the work status) and whether a block type
// may stand at a cell before it is placed (the build check, which keeps its status and the cell
// that decided it for the build preview).
#include "Source/Game/world/World.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/PropertyEnum.h"

#include <cmath>

namespace
{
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
    return !entity.HasProperty(Prop_crash_time) && !entity.HasProperty(Prop_staging) && !entity.HasProperty(Prop_allow_build);
}

int32_t WholeValue(const Properties& properties, PropertyEnum number)
{
    return static_cast<int32_t>(properties.GetFloat(number, 0.0f, 0.0f));
}
} // namespace

int32_t World::GetCellWorkStatus(const CellPos& c, int32_t kinds, bool ignoreHidden) const
{
    if ((kinds & 2) && Water::GetWaterLevel(*this, c) > 0)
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
    const BlockType* above = GetBlockAt(c.x, c.y - 1);
    if (above && (above->nodigunder || (above->GetBase() && above->GetBase()->nodigunder)) && above != type && !SameShape(above, type))
        return kWorkBlocked;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && entity->GetCellPos() == vec2i(c.x, c.y))
            return kWorkBlocked;
    // Objects of the quadtree that block digging (gates, lift cars) join here with their tag.
    if (type->HasProperty(Prop_plant))
    {
        const int32_t v = cell->extraFlags;
        return ((v >= 32 && v < 96) || v >= 160) ? kWorkRipePlant : kWorkable;
    }
    return kWorkable;
}

bool World::CheckBuild(int32_t x, int32_t y, int32_t blockIndex, int32_t backIndex)
{
    if (m_level.horizonRow > 10 && y < 5)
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
    if (type->HasProperty(Prop_max_height))
    {
        const int32_t n = WholeValue(type->properties, Prop_max_height);
        if (n < 1)
            return false;
        bool allStacked = true;
        for (int32_t i = 1; i <= n && allStacked; ++i)
        {
            const BlockType* below = GetFrontBlock(x, y + i);
            allStacked = below && below->HasProperty(Prop_max_height);
        }
        if (allStacked)
            return false;
    }
    const Item* entityTemplate = type->item.Get();
    if (entityTemplate &&
        (entityTemplate->HasProperty(Prop_dead_radius) || entityTemplate->HasProperty(Prop_dead_radius_x) ||
         entityTemplate->HasProperty(Prop_dead_radius_y)))
    {
        int32_t rx = WholeValue(entityTemplate->properties, Prop_dead_radius);
        int32_t ry = rx;
        if (rx <= 1)
        {
            rx = WholeValue(entityTemplate->properties, Prop_dead_radius_x);
            ry = WholeValue(entityTemplate->properties, Prop_dead_radius_y);
        }
        const bool narrowTemplate = entityTemplate->HasProperty(Prop_narrow);
        for (int32_t j = y - (ry - 1); j <= y; ++j)
            for (int32_t i = x - (rx - 1); i <= x + (rx - 1); ++i)
            {
                const BlockType* front = GetFrontBlock(i, j);
                if (narrowTemplate && front && front->HasProperty(Prop_narrow))
                    continue;
                bool taken = front != nullptr;
                for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
                    taken = taken || (entity && entity->GetCellPos() == vec2i(i, j) && EntityBlocksBuilding(*entity));
                if (taken)
                {
                    m_edits.floorCheckCell = CellPos{i, j};
                    return false;
                }
            }
    }
    const BlockType* front = GetFrontBlock(x, y);
    if (front && front->HasProperty(Prop_crash_time))
        front = nullptr;
    if (cell->back != -1 && backIndex != -1)
        return false;
    const bool hasBack = cell->back != -1;
    if (!entityTemplate && front && (front->HasProperty(Prop_tree) || (front->GetBase() && front->GetBase()->HasProperty(Prop_tree))))
        return false;
    const auto accept = [this]() {
        m_edits.floorCheckStatus = kBuildOk;
        return true;
    };
    if (type->backneed)
    {
        if (!hasBack && !IsCellBacked(x, y))
        {
            if (!front)
            {
                m_edits.floorCheckStatus = kBuildNeedsBacking;
                return false;
            }
        }
        else if (!front || front->HasProperty(Prop_path_permeable))
            return accept();
    }
    if (type->topneed && !front && !IsCellBlocked(x, y - 1, false, false, CellPos{x, y}))
    {
        m_edits.floorCheckCell = CellPos{x, y - 1};
        return false;
    }
    const ItemEntity* standing = nullptr;
    for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
        if (entity && entity->GetCellPos() == vec2i(x, y))
        {
            standing = entity.Get();
            break;
        }
    if (type->ontop || (hasBack && !front) || entityTemplate)
    {
        if (standing && EntityBlocksBuilding(*standing))
            return false;
        const auto neighbourHas = [this](int32_t i, int32_t j, PropertyEnum property) {
            if (const BlockType* b = GetFrontBlock(i, j); b && b->HasProperty(property))
                return true;
            for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
                if (entity && entity->GetCellPos() == vec2i(i, j) && entity->HasProperty(property))
                    return true;
            return false;
        };
        const bool wide = type->HasProperty(Prop_wide);
        const bool narrow = type->HasProperty(Prop_narrow);
        if (wide && (neighbourHas(x - 1, y, Prop_narrow) || neighbourHas(x + 1, y, Prop_narrow)))
            return false;
        if (!wide && !narrow && (neighbourHas(x - 1, y, Prop_wide) || neighbourHas(x + 1, y, Prop_wide)))
            return false;
        if (type->buildMaskSize > 0 && type->buildMask.size() >= static_cast<size_t>(type->buildMaskSize * type->buildMaskSize))
        {
            const int32_t size = type->buildMaskSize;
            const std::vector<int32_t> around = GetFrontIndicesAround(x, y, size);
            for (size_t k = 0; k < around.size(); ++k)
            {
                const int32_t want = type->buildMask[k];
                if (want != BlockType::kMaskAnyBlock && want != around[k])
                {
                    m_edits.floorCheckCell = CellPos{x - size / 2 + static_cast<int32_t>(k) % size, y - size / 2 + static_cast<int32_t>(k) / size};
                    return false;
                }
            }
        }
        if (entityTemplate && entityTemplate->HasProperty(Prop_narrow))
        {
            const int32_t w = WholeValue(entityTemplate->properties, Prop_nodig_under) - 1;
            for (int32_t i = x - w; i <= x + w; ++i)
                if (!HasFrontBlock(i, y + 1))
                {
                    m_edits.floorCheckCell = CellPos{i, y + 1};
                    return false;
                }
        }
    }
    if (type->HasProperty(Prop_can_fall))
    {
        const BlockType* below = GetFrontBlock(x, y + 1);
        bool held = IsCellBlocked(x, y + 1, false, true, CellPos{x, y}) || (below && below->stayon);
        for (const Ref<ItemEntity>& entity : m_entities->itemEntities)
            held = held || (entity && entity->GetCellPos() == vec2i(x, y + 1) && entity->IsActiveSelf() &&
                            entity->HasProperty(Prop_stayon) && !entity->HasProperty(Prop_user_entity));
        if (!held)
            return false;
    }
    // Seeds (the front block must be the seed's target) join here once block types name it.
    const bool entityOrOnTop = type->ontop || entityTemplate;
    if (!entityOrOnTop &&
        (hasBack ? !front : (!front || front->through || front->HasProperty(Prop_door))))
        return accept();
    if (entityOrOnTop && (!front || (entityTemplate && front->through)))
        return accept();
    if (standing && !standing->HasProperty(Prop_staging) && !standing->HasProperty(Prop_magic) && !standing->HasProperty(Prop_allow_build) &&
        !type->backneed && !type->ontop && !entityTemplate)
        return accept();
    if (standing && standing->HasProperty(Prop_crash_time))
        return accept();
    if (type->HasProperty(Prop_water))
        return accept();
    m_edits.floorCheckStatus = kBuildRefused;
    return false;
}

bool World::CheckBuildAtPoint(const vec2f& point, int32_t blockIndex, int32_t backIndex)
{
    const int32_t size = m_grid.cellSize > 0 ? m_grid.cellSize : 1;
    return CheckBuild(static_cast<int32_t>(point.x) / size, static_cast<int32_t>(point.y) / size, blockIndex, backIndex);
}

bool World::CanBuildResource(const CellPos& c, int32_t resourceIndex, int32_t backResourceIndex)
{
    if (m_level.horizonRow > 10 && c.y < 5)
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
