// The forest spell: the search for places, the planting and the growth of the trees.
#include "Source/Game/combat/MForest.h"

#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/WorldCell.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cstdlib>

// Trees are planted in one cast and then grown block by block. The cast searches columns outward
// from its cell for open ground that suits some tree kind, draws places and kinds at random, and
// sets the lowest block of each tree. The spell entity keeps the list of its trees, and its Update
// adds one block to each unfinished tree per growth step. Once a step finds nothing left to grow,
// the spell winds down its emitter and goes.
REGISTER_GAME_OBJECT(MForest)

namespace
{
// The player's casts are never forced.
const bool kForestCastRegistered =
    (SpellCasts::Register(Prop_magic_forest, [](World& world, const CellPos& cell,
                                                Item* spell) { return MForest::Cast(world, cell, spell, false); }),
     true);

MForest::ColumnTest& ColumnTestSlot()
{
    // The test lives in a function-local static, so it exists from its first use on. While it is
    // empty, the view frustum decides.
    static MForest::ColumnTest s_test;
    return s_test;
}

bool IsColumnOnScreen(const CellPos& cell)
{
    if (const MForest::ColumnTest& test = ColumnTestSlot())
        return test(cell);
    return Frustum::IsCellVisibleNow(vec2i(cell.x, cell.y));
}

bool HasAnyBlock(const IGameWorld& world, int32_t x, int32_t y)
{
    // A missing cell counts as having no block, so callers that care about the edge of the map
    // must check the bounds themselves.
    const WorldCell* cell = world.GetCell(x, y);
    return cell && (cell->front != -1 || cell->back != -1);
}

// Whether a placed entity other than a trap stands at the cell.
bool IsTakenByEntity(const IGameWorld& world, const CellPos& cell)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && entity->GetCellPos() == vec2i(cell.x, cell.y))
            return !entity->HasProperty(Prop_trap);
    return false;
}

// The tree kinds (block type, maximum height) that suit the ground at (x, ground) with the open
// cell above it.
std::vector<std::pair<int32_t, int32_t>> KindsFor(World& world, const IGameWorld& cells, const Trees& trees, int32_t x,
                                                  int32_t ground)
{
    // An empty result means that nothing can grow here: no front block as soil, or a cell above it
    // that is blocked, wet or taken.
    std::vector<std::pair<int32_t, int32_t>> kinds;
    const CellPos above{x, ground - 1};
    const BlockType* soil = cells.GetFrontBlock(x, ground);
    if (!soil || HasAnyBlock(cells, above.x, above.y) || Water::HasWater(world, above, MForest::kWetFifths) ||
        IsTakenByEntity(cells, above))
        return kinds;
    for (const Trees::Kind& kind : trees.GetKinds())
    {
        const BlockType* type = cells.GetBlockType(kind.blockIndex);
        if (!type)
            continue;
        const std::vector<PropertyEnum>& suits = type->properties.FindValue(Prop_props).props;
        // One matching property is enough for a kind to suit the soil.
        const bool fits =
            std::any_of(suits.begin(), suits.end(), [soil](PropertyEnum p) { return soil->HasPropertyOrBase(p); });
        const std::pair<int32_t, int32_t> entry{kind.blockIndex, kind.maxHeight};
        // A pair listed twice would be drawn twice as often by the cast.
        if (fits && std::find(kinds.begin(), kinds.end(), entry) == kinds.end())
            kinds.push_back(entry);
    }
    return kinds;
}
} // namespace

void MForest::SetColumnTest(ColumnTest test) { ColumnTestSlot() = std::move(test); }

// Yields at most one place per column, ordered by distance from the cast's column. The search goes
// on ring by ring until a ring has no column that passes the checks below.
std::vector<MForest::Place> MForest::FindPlaces(World& world, const CellPos& cell)
{
    std::vector<Place> places;
    const IGameWorld* cells = IGameWorld::Of(&world);
    const Trees* trees = TreesOf(world);
    if (!cells || !trees)
        return places;
    const int32_t height = cells->GetHeight();
    const int32_t width = cells->GetWidth();
    const int32_t home = cells->GetHomeCell().x;
    const ItemEntity* shop = cells->FindItemEntity(Prop_shop);
    for (int32_t ring = 0;; ++ring)
    {
        bool anyOnScreen = false;
        // Ring 0 is a single column; written as a pair it would be searched twice and could give
        // the same place two times.
        for (const int32_t x :
             ring == 0 ? std::vector<int32_t>{cell.x} : std::vector<int32_t>{cell.x - ring, cell.x + ring})
        {
            // The columns of the home cell and the shop stay free, with one more on each side: a
            // home at x 40 rules out 39, 40 and 41.
            if (x < 0 || x >= width || std::abs(x - home) <= 1 || (shop && std::abs(x - shop->GetCellPos().x) <= 1))
                continue;
            if (!IsColumnOnScreen(CellPos{x, cell.y}))
                continue;
            anyOnScreen = true;
            bool found = false;
            // Each pass drops from the row to the first block below. If rows 5 to 8 are solid,
            // starting at row 3 finds ground 5 with row 4 open; if that soil suits no tree, rows 6
            // to 8 are passed over one by one, as each has a block above it.
            for (int32_t row = std::max(cell.y - kRowsAbove, 0); !found && row < cell.y + kRowsBelow && row < height;)
            {
                int32_t ground = row;
                while (ground < height - 1 && !HasAnyBlock(*cells, x, ground))
                    ++ground;
                // Ground in row 0 has no cell above it to plant in.
                if (ground == 0 || HasAnyBlock(*cells, x, ground - 1))
                {
                    row = ground + 1;
                    continue;
                }
                std::vector<std::pair<int32_t, int32_t>> kinds = KindsFor(world, *cells, *trees, x, ground);
                if (kinds.empty())
                {
                    row = ground + 1;
                    continue;
                }
                // The tree's cell is the open one above the ground. The kinds are never empty
                // here, which the cast relies on when it draws one of them.
                places.push_back(Place{CellPos{x, ground - 1}, std::move(kinds)});
                found = true;
            }
        }
        if (!anyOnScreen)
            break;
    }
    return places;
}

bool MForest::Cast(World& world, const CellPos& cell, Item* spell, bool force)
{
    (void)kForestCastRegistered;
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!spell || !cells)
        return false;
    std::vector<Place> places = FindPlaces(world, cell);
    if (!force)
    {
        // The refusal comes before the entity is made, so there is nothing to undo.
        if (places.size() < static_cast<size_t>(kMinPlaces))
        {
            ShowRefusalHintAtCell("NoTreePlace", cell, cells->GetCellSize());
            return false;
        }
        const float size = static_cast<float>(cells->GetCellSize());
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("spell_forest_long"),
                         vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
                         vec2f(0.0f, 0.0f));
    }
    // Without its entity there is nothing to grow the trees: no block is placed.
    auto* forest = dynamic_cast<MForest*>(CreateAt(world, spell, cell));
    if (!forest)
        return false;
    Trees* trees = TreesOf(world);
    const int32_t count = static_cast<int32_t>(spell->properties.GetFloat(Prop_count, 0.0f, kDefaultCount));
    // The limit by the number of places keeps the random pick from ever seeing an empty list.
    const size_t n = count > 0 ? std::min(places.size(), static_cast<size_t>(count)) : 0;
    for (size_t i = 0; i < n; ++i)
    {
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(places.size())));
        // This has to be a copy: the place is erased from the list below but still used
        // afterwards.
        const Place place = places[pick];
        const std::pair<int32_t, int32_t> kind =
            place.kinds[static_cast<size_t>(Random::Int(static_cast<int>(place.kinds.size())))];
        const int32_t tallest = kind.second;
        // The tree starts with one grown block, the one placed in this pass. The lower bound of 2
        // gives way to the maximum for kinds that reach only 1.
        const Tree tree{place.cell.x, place.cell.y, Random::Range(std::min(2, tallest), tallest), 1, kind.first};
        forest->m_trees.push_back(tree);
        if (trees)
            trees->RegisterTree(Trees::Record{tree.x, tree.y, tree.height, tree.grown, tree.blockType});
        places.erase(places.begin() + static_cast<std::ptrdiff_t>(pick));
        if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
            blocks->OnBlockPlaced(place.cell, tree.blockType, false);
        PlaceBlockAt(world, place.cell, tree.blockType, true);
    }
    return n > 0;
}

void MForest::Update(float dt)
{
    MTimeredSpell::Update(dt);
    m_growTimer -= dt;
    World* world = GetWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (m_growTimer < 0.0f)
    {
        // The spell counts as done until a tree proves otherwise. A tree that gets its last block
        // in this step still clears the flag, so the end comes one step later.
        SetDone(true);
        // The timer is set anew and carries nothing over, so even a very long frame adds at most
        // one block per tree.
        m_growTimer = kGrowSeconds;
        for (Tree& tree : m_trees)
        {
            if (tree.grown >= tree.height || !cells || !cells->GetBlockType(tree.blockType))
                continue;
            SetDone(false);
            // Rows count downward, so a tree rises toward smaller y: planted at y 10 with height
            // 3, it gets y 9 at grown 1, y 8 at grown 2, and then stops.
            const CellPos top{tree.x, tree.y - tree.grown};
            // The range check is needed because a cell off the map would otherwise look open.
            const bool open = top.y >= 0 && top.y < cells->GetHeight() && !HasAnyBlock(*cells, top.x, top.y);
            if (!open)
            {
                // Something stands in the way: the tree stays at its height for good.
                tree.height = tree.grown;
                continue;
            }
            // The variant is taken from the block beneath, so it passes up the tree from the
            // lowest block.
            SetCellVariantOf(*world, top, CellVariantOf(*world, CellPos{top.x, top.y + 1}));
            PlaceBlockAt(*world, top, tree.blockType, false);
            ++tree.grown;
        }
    }
    // The wind-down is asked again each frame until it reports true; once the spell is marked, it
    // is not called any more.
    if (IsDone() && !IsRemoveMarked() && WindDownEmitter(false))
        MarkRemoved();
}
