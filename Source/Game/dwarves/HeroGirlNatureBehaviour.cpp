// The tree-planting hero.
#include "Source/Game/dwarves/HeroGirlNatureBehaviour.h"

#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "core/PropertyValue.h"
#include "core/Random.h"

// Counts a timer down and, when it runs out, tries to plant one tree in the cell of the
// behaviour's transform. Update handles the timing and PlantTree the rules, so a success waits the
// full interval and a refusal only the short retry. PlantTree narrows the world's tree kinds to
// those that suit the cell, draws one at random, records the tree and then places its block.
REGISTER_GAME_BEHAVIOUR(HeroGirlNatureBehaviour)

namespace
{
// Whether the ground block has any of the properties a tree kind grows on.
bool PlanterGroundFits(const World& world, int32_t x, int32_t y, const BlockType& tree)
{
    const BlockType* ground = world.GetFrontBlock(x, y);
    if (!ground)
        return false;
    // One shared property is enough; a tree kind with an empty property list fits no ground.
    for (PropertyEnum property : tree.properties.FindValue(Prop_props).props)
        if (ground->HasPropertyOrBase(property))
            return true;
    return false;
}

// The first placed entity standing at the cell, if any, must be a trap.
bool PlanterCellFree(const World& world, int32_t x, int32_t y)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && entity->IsCellInRange(vec2i(x, y), true))
            return entity->HasProperty(Prop_trap);
    return true;
}
} // namespace

HeroGirlNatureBehaviour::HeroGirlNatureBehaviour() = default;

HeroGirlNatureBehaviour::~HeroGirlNatureBehaviour() = default;

void HeroGirlNatureBehaviour::Awake() { m_treeInterval = heroes::ParamFloat(*this, "tree_interval", 40.0f); }

void HeroGirlNatureBehaviour::Update(float dt)
{
    m_treeTimer -= dt;
    if (m_treeTimer > 0.0f)
        return;
    World* world = CurrentWorld;
    const vec2i cell = GetTransform() ? GetTransform()->GetCell() : vec2i(0, 0);
    // A missing world counts as a failed try. The timer is set rather than added to, so any time
    // past zero is dropped.
    m_treeTimer = world && PlantTree(*world, cell.x, cell.y) ? m_treeInterval : kRetrySeconds;
}

bool HeroGirlNatureBehaviour::PlantTree(World& world, int32_t cx, int32_t cy)
{
    // Rows count downwards: the cell itself and the two above it must have no front block, while
    // the ground tested further down is row cy + 1.
    if (world.GetFrontBlock(cx, cy) || world.GetFrontBlock(cx, cy - 1) || world.GetFrontBlock(cx, cy - 2))
        return false;
    Trees* trees = world.GetTrees();
    // The player's orders keep their cells and the ground under them.
    if (!trees || Trees::IsOrderedPlace(world, CellPos{cx, cy}))
        return false;
    std::vector<Trees::Kind> candidates;
    for (const Trees::Kind& kind : trees->GetKinds())
    {
        const BlockType* type = world.GetBlockType(kind.blockIndex);
        if (!type || !PlanterGroundFits(world, cx, cy + 1, *type))
            continue;
        // Neither test depends on the kind, so when one of them refuses the cell no kind becomes a
        // candidate and the call fails.
        if (Water::HasWater(world, CellPos{cx, cy}, kWaterFifths) || !PlanterCellFree(world, cx, cy))
            continue;
        candidates.push_back(kind);
    }
    if (candidates.empty())
        return false;
    const Trees::Kind& kind = candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
    // The draw starts at 2, so a kind lower than 3 skips it and takes its full height: a maxHeight
    // of 1 gives 1, while 6 draws from 2 upwards.
    const int32_t growth = kind.maxHeight < 3 ? kind.maxHeight : Random::Range(2, kind.maxHeight);
    trees->RegisterTree(Trees::Record{cx, cy, growth, 1, kind.blockIndex});
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->OnBlockPlaced(CellPos{cx, cy}, kind.blockIndex, false);
    world.PlaceBlock(cx, cy, kind.blockIndex, true);
    return true;
}
