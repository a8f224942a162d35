// Stamping a room template into the world, stretching a template by its repeatable regions and
// pasting an area world into it: the steps level generation builds a world with.
#include "Source/Game/world/WorldAreaPaste.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldEntityLists.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// These two flags go onto each stamped cell, even one whose own blocks are kept, after the
// template's flags have been copied.
constexpr uint16_t kStampSet = CellFlags::kHidden | CellFlags::kAreaCell;
constexpr uint16_t kLocks = CellFlags::kBackLocked | CellFlags::kFrontLocked;

// A type's own shape kind wins and its base is asked only when the type has none. The search goes
// one level up, so a base without a kind ends it with kShapeNone.
int32_t ShapeKindOf(const BlockType& type)
{
    if (type.shapeKind != BlockType::kShapeNone)
        return type.shapeKind;
    return type.GetBase() ? type.GetBase()->shapeKind : BlockType::kShapeNone;
}

// Columns that marks and entities are moved to saturate far beyond any grid, so that a long run of
// stretches cannot overflow them.
constexpr int64_t kFarColumn = int64_t{1} << 28;

// The sum is made in 64 bits and cut to plus or minus 2^28 before it is narrowed, so shifting an
// already saturated column again still fits an int32_t.
int32_t ShiftedColumn(int32_t column, int32_t by)
{
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(column) + by, -kFarColumn, kFarColumn));
}

// Both far edges count as inside: a mark at x 3 with width 4 takes in columns 3 to 7.
bool InRect(const vec2i& cell, const RegionMark& mark)
{
    return mark.x <= cell.x && cell.x <= mark.x + mark.width && mark.y <= cell.y && cell.y <= mark.y + mark.height;
}
} // namespace

// Works in three passes: the cells, then the mirroring of aligned blocks, then the placed
// entities. Mirroring waits for the first pass so that it is decided on the finished blocks and on
// flags already copied from the template.
void WorldAreaPaste::StampTemplate(int32_t x, int32_t y, World& stamp, bool useStartCell, int32_t thirdIndex)
{
    World& world = m_world;
    const std::array<int32_t, 4> bounds = stamp.GetUsedBounds();
    // The middle rounds down: used columns 2 to 7 give 2 + 5 / 2 = 4 as the anchor column.
    const CellPos anchor =
        useStartCell ? stamp.GetStartCell()
                     : CellPos{bounds[0] + (bounds[2] - bounds[0]) / 2, bounds[1] + (bounds[3] - bounds[1]) / 2};
    // Land types are gathered once for the whole stamp. In session mode 1 the first one is
    // dropped, but only when there are several, so this step never empties the list.
    std::vector<int32_t> lands = world.FindBlockTypesWithProperty(Prop_land);
    if (lands.size() > 1)
        if (const LevelConfig* level = LevelConfig::InstanceIfExists(); level && level->IsSessionMode1())
            lands.erase(lands.begin());

    // The land type this world uses at the cell in place of a template's land type or child.
    const auto adaptLand = [&world, &lands](const BlockType* type, const CellPos& at) -> const BlockType* {
        // An empty layer stays empty, which lets the caller tell "nothing here" from a block to
        // place.
        if (!type)
            return nullptr;
        if (type->HasProperty(Prop_land))
            return world.GetBlockType(world.PickDepthLayer(at, lands));
        // A child of a land type is swapped for the child at the same position under the land
        // chosen for this cell, so a variant keeps its role in the new ground.
        const BlockType* base = type->GetBase();
        if (!base || !base->HasProperty(Prop_land))
            return type;
        const auto position = std::find(base->children.begin(), base->children.end(), type);
        const BlockType* chosen = world.GetBlockType(world.PickDepthLayer(at, lands));
        // Without a chosen land, or when the base doesn't list the type among its children, the
        // template's own type is used unchanged.
        if (!chosen || position == base->children.end())
            return type;
        // This relies on a land type's children having the ids directly after its own, in child
        // order: with chosen id 40 and position 2 the result is block 43.
        return world.GetBlockType(chosen->id + 1 + static_cast<int32_t>(position - base->children.begin()));
    };

    // With x 100 and an anchor column of 4, template column 2 lands on world column 98.
    const auto target = [&](int32_t column, int32_t row) { return CellPos{x + column - anchor.x, y + row - anchor.y}; };
    for (int32_t row = bounds[1]; row <= bounds[3]; ++row)
        for (int32_t column = bounds[0]; column <= bounds[2]; ++column)
        {
            const WorldCell* from = stamp.GetCell(column, row);
            const CellPos t = target(column, row);
            WorldCell* to = world.GetCell(t);
            if (!from || !to)
                continue;
            // Only the low five bits of the water value are taken over, so the result is 0 to 31.
            // This happens before the keep test, so kept cells get the template's water too.
            to->water = static_cast<uint8_t>(from->water & 0x1F);
            const BlockType* tf = world.GetBlockType(from->front);
            const BlockType* tb = world.GetBlockType(from->back);
            const BlockType* wf = world.GetFrontBlock(t.x, t.y);
            // Dirt counts as a match only when the template's front and back and the world's
            // present front all have the property; an empty layer in any of the three makes this
            // false.
            const bool allDirt = tf && tb && wf && tf->HasProperty(Prop_dirt) && tb->HasProperty(Prop_dirt) &&
                                 wf->HasProperty(Prop_dirt);
            // Keeping protects the blocks, third layer and variants; water and flags are still
            // replaced.
            const bool keep = allDirt || (wf && wf->HasProperty(Prop_no_break));
            if (!keep)
            {
                const BlockType* front = adaptLand(tf, t);
                const BlockType* back = adaptLand(tb, t);
                // A template cell with both layers empty leaves the world's blocks standing, so
                // gaps in a template do not dig holes.
                if (front || back)
                {
                    // The standing block is crashed before it is overwritten when it or its base
                    // is a tree, or when the template's front has shape kind 1. The shape test
                    // uses the template's own type, not the adapted one.
                    const BlockType* current = world.GetBlockAt(t.x, t.y);
                    if ((current && current->HasPropertyOrBase(Prop_tree)) || (tf && ShapeKindOf(*tf) == 1))
                        world.CrashBlock(t.x, t.y, -1, 0, 0, false, false);
                    // A back block from the template first removes the old front, so a cell with
                    // only a back ends up open in front. A cell with only a front leaves the
                    // world's old back in place.
                    if (back)
                    {
                        world.SetFrontBlock(t.x, t.y, -1, false);
                        world.SetBackBlock(t.x, t.y, back->id);
                    }
                    if (front)
                        world.SetFrontBlock(t.x, t.y, front->id, true);
                    // A negative index means no third block and is passed on as it is; other
                    // indices go through the world's remapping first.
                    const int32_t third = thirdIndex >= 0 ? world.RemapBlock(thirdIndex) : thirdIndex;
                    to = world.GetCell(t);
                    to->third = static_cast<int16_t>(third);
                    // The used bounds are extended here only for a third index that names a block
                    // type.
                    if (world.GetBlockType(third))
                        world.ExtendUsedBounds(t.x, t.y);
                    // Variants follow the template only if one of its two blocks asks for its
                    // pattern to be saved; the test uses the template's types, before land is
                    // adapted.
                    if ((tf && tf->HasProperty(Prop_save_pattern)) || (tb && tb->HasProperty(Prop_save_pattern)))
                        to->variants = from->variants;
                }
            }
            // The order matters: the template's flags go in first and the fixed ones are applied
            // on top, so a lock carried by the template does not survive the stamp.
            world.AssignCellFlags(t.x, t.y, from->flags);
            world.SetCellFlags(t.x, t.y, kStampSet);
            world.ClearCellFlags(t.x, t.y, kLocks);
        }

    for (int32_t row = bounds[1]; row <= bounds[3]; ++row)
        for (int32_t column = bounds[0]; column <= bounds[2]; ++column)
        {
            const CellPos t = target(column, row);
            const BlockType* front = world.GetFrontBlock(t.x, t.y);
            // A cell flagged with player orientation keeps the mirroring it has, including one
            // just copied from the template.
            if (!front || !front->HasProperty(Prop_align) ||
                world.TestCellFlags(t.x, t.y, CellFlags::kPlayerOrientation))
                continue;
            if (world.IsPassageMirrored(front, t))
                world.SetCellFlags(t.x, t.y, CellFlags::kMirrored);
            else
                world.ClearCellFlags(t.x, t.y, CellFlags::kMirrored);
        }

    // Items are matched by position: the template's item at index k stands for this world's item
    // at index k, so both lists must be in the same order.
    const std::vector<Ref<Item>>& stampItems = stamp.GetItems();
    const std::vector<Ref<Item>>& items = world.GetItems();
    const auto positionOf = [&stampItems](const auto& matches) -> int32_t {
        const auto it = std::find_if(stampItems.begin(), stampItems.end(), matches);
        return it == stampItems.end() ? -1 : static_cast<int32_t>(it - stampItems.begin());
    };
    for (const Ref<ItemEntity>& entity : stamp.GetItemEntities())
    {
        const Item* item = entity->GetItem();
        int32_t k = positionOf([item](const Ref<Item>& i) { return i.Get() == item; });
        // A "home" entity is placed as "home_add" instead. If the template's list has no such
        // item, k becomes -1 and the entity is skipped.
        if (k >= 0 && stampItems[static_cast<size_t>(k)]->name == HashString("home"))
            k = positionOf([](const Ref<Item>& i) { return i->name == HashString("home_add"); });
        if (k < 0 || static_cast<size_t>(k) >= items.size())
            continue;
        const vec2i cell = entity->GetCellPos();
        const CellPos t = target(cell.x, cell.y);
        Item* chosen = items[static_cast<size_t>(k)].Get();
        // An entity of the same item already on the cell stops a second one, so stamping the same
        // template twice at one place does not double its entities.
        const std::vector<ItemEntity*> standing = world.FindEntitiesAtCell(t);
        if (std::any_of(standing.begin(), standing.end(), [chosen](ItemEntity* e) { return e->GetItem() == chosen; }))
            continue;
        world.CreateItemEntity(chosen, t, nullptr, -1);
    }
}

// Marks are copied, cut and given counts; each group is thinned to one survivor; the grid is
// resized; then each group member either has its columns taken out or is repeated at the place of
// the group's first mark. Cells, entities and marks must shift together, since later steps read
// the shifted marks.
void WorldAreaPaste::StretchByRegionMarks()
{
    World& world = m_world;
    // The work is done on stretchMarks, so the cutting, counts and shifts below leave regionMarks
    // unchanged.
    std::vector<RegionMark>& marks = world.m_level.stretchMarks;
    marks = world.m_level.regionMarks;
    // The marks come from area files: each rectangle is bounded by the grid and each repeat range
    // by the largest grid before any arithmetic, so that no sum overflows and no loop runs away.
    for (RegionMark& mark : marks)
    {
        // Position is cut before size because the size limit depends on it: in a grid 40 wide, x
        // 35 with width 10 becomes width 5.
        mark.x = std::clamp(mark.x, 0, world.m_grid.width);
        mark.y = std::clamp(mark.y, 0, world.m_grid.height);
        mark.width = std::clamp(mark.width, 0, world.m_grid.width - mark.x);
        mark.height = std::clamp(mark.height, 0, world.m_grid.height - mark.y);
        mark.repeatCount = Random::Range(std::clamp(mark.repeatMin, -World::kMaxSize, World::kMaxSize),
                                         std::clamp(mark.repeatMax, -World::kMaxSize, World::kMaxSize));
    }

    // Groups in order of first appearance; each keeps the positions of its marks.
    std::vector<std::pair<int32_t, std::vector<size_t>>> groups;
    for (size_t i = 0; i < marks.size(); ++i)
    {
        // A mark with a negative group joins no group, so the loops over groups neither zero its
        // count nor repeat or remove its columns, though it can still be shifted by others.
        if (marks[i].group < 0)
            continue;
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == marks[i].group; });
        if (group == groups.end())
            group = groups.insert(groups.end(), {marks[i].group, {}});
        group->second.push_back(i);
    }
    for (const auto& [number, members] : groups)
    {
        // A lone mark has no rivals and keeps the count it drew.
        if (members.size() < 2)
            continue;
        const size_t chosen = static_cast<size_t>(std::rand()) % members.size();
        // A count of zero adds nothing to the grid's width and later makes the mark's columns be
        // taken out.
        for (size_t p = 0; p < members.size(); ++p)
            if (p != chosen)
                marks[members[p]].repeatCount = 0;
    }
    // Summed in 64 bits and clamped afterwards. Negative counts make the sum smaller and can
    // narrow the grid.
    int64_t widen = 0;
    for (const RegionMark& mark : marks)
        widen += static_cast<int64_t>(mark.repeatCount) * mark.width;
    world.ResizeKeep(static_cast<int32_t>(std::clamp<int64_t>(world.m_grid.width + widen, 0, World::kMaxSize)),
                     world.m_grid.height);

    // The size is read after the resize and stays fixed below, so the cell pointers handed out by
    // cellAt remain valid through the loops.
    const int32_t width = world.m_grid.width;
    const int32_t height = world.m_grid.height;
    const auto cellAt = [&world, width, height](int32_t cx, int32_t cy) -> WorldCell* {
        return cx >= 0 && cy >= 0 && cx < width && cy < height
                   ? &world.m_grid.cells[static_cast<size_t>(cx + cy * width)]
                   : nullptr;
    };
    for (const auto& [number, members] : groups)
    {
        for (size_t p = 0; p < members.size(); ++p)
        {
            // The group's first mark fixes where the survivor is laid down. It is read again for
            // each member, so shifts made for earlier groups are already in it.
            const RegionMark& first = marks[members[0]];
            RegionMark& mark = marks[members[p]];
            const int32_t w = mark.width;
            int32_t count = mark.repeatCount;
            int32_t x0 = mark.x;
            int32_t y0 = mark.y;
            // Taking the mark's columns out is the default: everything to the right moves left by
            // its width. A positive count replaces this shift below.
            int32_t f = -w;
            if (count > 0)
            {
                x0 = first.x;
                y0 = first.y;
                // The first mark already stands in place and counts as one repetition. With x 10,
                // width 4 and count 3, two copies remain, x0 becomes 14 and the rest shifts by 8.
                // With count 1 nothing moves.
                if (p == 0)
                {
                    --count;
                    x0 = first.x + w;
                }
                f = count * w;
            }
            if (f != 0)
            {
                for (int32_t row = 0; row < height; ++row)
                {
                    // A shift to the right runs from the right edge inwards and a shift to the
                    // left runs the other way, so each source cell is read before it is
                    // overwritten.
                    if (f > 0)
                        for (int32_t t = width - 1; t >= x0 + f; --t)
                        {
                            WorldCell* to = cellAt(t, row);
                            WorldCell* from = cellAt(t - f, row);
                            if (!to || !from)
                                continue;
                            *to = *from;
                            // The moved cell's old place loses its blocks, which opens the gap
                            // that the repetitions fill.
                            from->front = -1;
                            from->back = -1;
                        }
                    else
                        for (int32_t t = std::max(x0, 0); t <= width + f - 1; ++t)
                            if (WorldCell* to = cellAt(t, row); to && cellAt(t - f, row))
                                *to = *cellAt(t - f, row);
                }
                std::vector<Ref<ItemEntity>>& entities = world.m_entities->itemEntities;
                // The index does not advance after an erase, because the next entity slides into
                // the same slot.
                for (size_t i = 0; i < entities.size();)
                {
                    const vec2i cell = entities[i]->GetCellPos();
                    if (cell.x > x0)
                    {
                        if (f < 0 && InRect(cell, mark))
                        {
                            entities.erase(entities.begin() + static_cast<std::ptrdiff_t>(i));
                            continue;
                        }
                        entities[i]->SetCellXY(ShiftedColumn(cell.x, f), cell.y);
                    }
                    ++i;
                }
                for (size_t other = 0; other < marks.size(); ++other)
                {
                    // The first member stays put so that its position remains the group's
                    // insertion point. A later member's own mark does shift, so the copy below
                    // finds its source where the columns have gone.
                    if (p == 0 && other == members[p])
                        continue;
                    RegionMark& moved = marks[other];
                    // When columns are taken out, marks that start at that same column are zeroed,
                    // since the region they describe is gone.
                    if (moved.x == x0 && f < 0)
                    {
                        moved.x = moved.y = moved.width = moved.height = 0;
                        continue;
                    }
                    if (moved.x >= x0 && moved.y >= 0 && moved.y + moved.height <= height && moved.x - x0 <= width)
                        moved.x = ShiftedColumn(moved.x, f);
                }
            }
            // Nothing is left to lay down: the columns were taken out, or the only repetition is
            // the original already in place.
            if (count <= 0)
                continue;
            // Repetitions that lie wholly left or right of the grid place nothing.
            const int32_t firstInside = x0 < 0 && w > 0 ? -x0 / w : 0;
            // With x0 -10 and width 4 the first repetition tried is 10 / 4 = 2, which starts at
            // column -2 and still reaches into the grid.
            for (int32_t r = firstInside; r < count && x0 + r * w < width; ++r)
                for (int32_t i = 0; i < mark.height; ++i)
                    for (int32_t j = 0; j < w; ++j)
                    {
                        WorldCell* to = cellAt(x0 + r * w + j, y0 + i);
                        const WorldCell* from = cellAt(mark.x + j, mark.y + i);
                        if (to && from && to != from)
                            *to = *from;
                    }
            // A later member is moved to the first mark's place, not repeated beside itself, so
            // its source cells are blanked. The first member's source stays as its first
            // repetition.
            if (p != 0)
                for (int32_t i = 0; i < mark.height; ++i)
                    for (int32_t j = 0; j < w; ++j)
                        if (WorldCell* source = cellAt(mark.x + j, mark.y + i))
                        {
                            source->front = -1;
                            source->back = -1;
                            source->water = 0;
                            source->extraFlags = 0;
                            source->flags = 0;
                        }
            // Entities are not multiplied with the cells. Each one in the mark keeps its offset
            // and moves to the first rectangle laid here: with mark.x 20 and x0 5, column 22
            // becomes 7.
            for (const Ref<ItemEntity>& entity : world.m_entities->itemEntities)
            {
                const vec2i cell = entity->GetCellPos();
                if (InRect(cell, mark))
                    entity->SetCellXY(cell.x - mark.x + x0, cell.y - mark.y + y0);
            }
        }
    }
    // The cells were written straight into the grid, so the bounds have to be worked out again at
    // the end.
    world.ComputeUsedBounds();
}

// ---- Pasting an area world (a hand-made area, a temple map, the portal level) ----

std::array<int32_t, 4> WorldAreaPaste::AreaRect(const World& area)
{
    const std::array<int32_t, 4>& b = area.GetUsedBounds();
    const int32_t left = std::clamp(b[0], 0, area.GetWidth());
    const int32_t top = std::clamp(b[1], 0, area.GetHeight());
    // The bounds' corners are inclusive; a whole-grid sentinel (width, height) is cut to the grid.
    const int32_t right = std::clamp(b[2], -1, area.GetWidth() - 1);
    const int32_t bottom = std::clamp(b[3], -1, area.GetHeight() - 1);
    // On a 40 by 30 grid, bounds 0, 0, 40, 30 are cut to corners 39 and 29 and give 0, 0, 40, 30
    // as a rectangle. Reversed corners give zero, not a negative size.
    return {left, top, std::max(right - left + 1, 0), std::max(bottom - top + 1, 0)};
}

// Unlike StampTemplate this replaces whatever stands on the target cells: no land is adapted, no
// block is kept, and empty area cells clear the world's blocks.
std::vector<ItemEntity*> WorldAreaPaste::PasteArea(int32_t x, int32_t y, const World& area, bool anchorAtStart,
                                                   int32_t thirdIndex)
{
    World& world = m_world;
    std::vector<ItemEntity*> made;
    const auto [left, top, width, height] = AreaRect(area);
    if (width <= 0 || height <= 0)
        return made;
    // Subtracting 1 gives the same middle as the inclusive corners would: left 2 and width 6 give
    // 2 + 5 / 2 = 4.
    const CellPos anchor =
        anchorAtStart ? area.GetStartCell() : CellPos{left + (width - 1) / 2, top + (height - 1) / 2};
    const int32_t blockCount = static_cast<int32_t>(world.GetBlockTypes().size());
    // An index outside this world's block table becomes -1, an empty layer, so a foreign index
    // never reaches the grid.
    const auto known = [blockCount](int32_t index) { return index >= 0 && index < blockCount ? index : -1; };
    for (int32_t row = top; row < top + height; ++row)
        for (int32_t column = left; column < left + width; ++column)
        {
            const WorldCell* from = area.GetCell(column, row);
            const int32_t tx = x + column - anchor.x, ty = y + row - anchor.y;
            if (!from || !world.GetCell(tx, ty))
                continue;
            world.SetBackBlock(tx, ty, known(from->back));
            world.SetFrontBlock(tx, ty, known(from->front), false);
            WorldCell* to = world.GetCell(tx, ty);
            to->water = from->water;
            to->third = static_cast<int16_t>(known(thirdIndex));
            // The area's flags are taken as they are, with locks left in and neither the hidden
            // nor the area flag forced on.
            world.AssignCellFlags(tx, ty, from->flags);
            world.ExtendUsedBounds(tx, ty);
        }
    for (const Ref<ItemEntity>& entity : area.GetItemEntities())
    {
        const Item* item = entity ? entity->GetItem() : nullptr;
        if (!item)
            continue;
        const vec2i cell = entity->GetCellPos();
        const CellPos at{x + cell.x - anchor.x, y + cell.y - anchor.y};
        if (!world.IsInside(at))
            continue;
        // Items are matched by name here, so the two worlds' item lists may differ in order. An
        // entity that could not be made is left out of the answer.
        if (ItemEntity* placed = world.CreateItemEntity(world.FindItem(item->name), at, nullptr, -1))
            made.push_back(placed);
    }
    return made;
}
