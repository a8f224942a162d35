// Planting while walking: a walking logger plants trees and a walking miller sows seeds on a free
// cell near home, each on its own cool-down that shortens with the skill.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Trees.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/PropertyValue.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr size_t kPlantingTreeCooldown = 0;
constexpr size_t kPlantingSeedCooldown = 1;

World* PlantingWorldOf(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

// Another dwarf plants on the cell already.
bool PlantingTakenByOther(const Worker& dwarf, const vec2i& cell)
{
    const AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return false;
    for (const Worker* other : manager->GetWorkers())
        if (other && other != &dwarf && other->GetState() == Worker::kStatePlanting && other->GetOccupiedCell() == cell)
            return true;
    return false;
}

// A placed entity that occupies the cell and is no trap.
bool PlantingTakenByEntity(const World& world, const vec2i& cell)
{
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->ContainsCell(cell))
            return !entity->HasProperty(Prop_trap);
    return false;
}
} // namespace

// The common steps of both routines: the cool-down runs down; a walking, moving dwarf that does
// not fight, with the skill, near home, and whose cool-down has run out may plant. The first time
// only starts the cool-down.
static bool PlantingMayPlant(Worker& dwarf, float& cooldown, float skill, float dt)
{
    if (cooldown > 0.0f)
        cooldown -= dt;
    if (dwarf.GetState() != Worker::kStateWalking || dwarf.GetVelocity().x == 0.0f ||
        dwarf.GetActivity() == Worker::kActivityFight || cooldown > 0.0f)
        return false;
    if (skill <= 0.0f)
        return false;
    if (cooldown == -1.0f)
        cooldown = std::max(2.0f, 13.0f - std::sqrt(skill)) * 60.0f;
    if (cooldown > 0.0f)
        return false;
    const World* world = PlantingWorldOf(dwarf);
    if (!world)
        return false;
    const CellPos& home = world->GetHomeCell();
    const vec2i at = dwarf.GetOccupiedCell();
    const int64_t dx = static_cast<int64_t>(at.x) - home.x;
    const int64_t dy = static_cast<int64_t>(at.y) - home.y;
    const int64_t radius = Config::Instance()->loggergrownradius;
    return dx * dx + dy * dy <= radius * radius;
}

// Each at most once per max(2, 13 - sqrt(skill)) minutes (TryPlantSeed too).
void Worker::TryPlantTree(float dt)
{
    if (!PlantingMayPlant(*this, m_record.plantingCooldowns[kPlantingTreeCooldown], GetSkillValue(Prop_logger), dt))
        return;
    const World* world = PlantingWorldOf(*this);
    const vec2i at = GetOccupiedCell();
    if (world->GetBlockAtCell(CellPos{at.x, at.y}) || PlantingTakenByOther(*this, at))
        return;
    const Trees* trees = world->GetTrees();
    if (!trees)
        return;
    // Trees grow down to the deepest row any tree type allows below the surface.
    const int32_t horizon = world->GetHorizonRow();
    int32_t deepest = horizon;
    for (const Trees::Kind& kind : trees->GetKinds())
        if (const BlockType* type = world->GetBlockType(kind.blockIndex))
        {
            const float below = static_cast<float>(world->GetHeight() - horizon);
            deepest = std::max(deepest,
                               horizon + static_cast<int32_t>(type->properties.GetFloat(Prop_max_deep, below, 0.0f)));
        }
    if (at.y > deepest)
        return;
    const CellPos cell{at.x, at.y};
    if (Water::HasWater(*world, cell, 2) || PlantingTakenByEntity(*world, at) || Trees::IsOrderedPlace(*world, cell))
        return;
    // The tree types whose soils ("props") include the block under the dwarf.
    const BlockType* ground = world->GetFrontBlock(at.x, at.y + 1);
    if (!ground)
        return;
    std::vector<int32_t> candidates;
    for (const Trees::Kind& kind : trees->GetKinds())
        if (const BlockType* type = world->GetBlockType(kind.blockIndex))
            for (PropertyEnum soil : type->properties.FindValue(Prop_props).props)
                if (ground->HasPropertyOrBase(soil))
                {
                    candidates.push_back(kind.blockIndex);
                    break;
                }
    if (candidates.empty())
        return;
    SetVelocity(vec2f(0.0f, GetVelocity().y));
    m_record.plantingCooldowns[kPlantingTreeCooldown] = -1.0f;
    m_record.plantingChoice = candidates[static_cast<size_t>(Random::Int(static_cast<int>(candidates.size())))];
    GetStateStack().PushStates();
    SetState(kStatePlanting);
}

void Worker::TryPlantSeed(float dt)
{
    if (!PlantingMayPlant(*this, m_record.plantingCooldowns[kPlantingSeedCooldown], GetSkillValue(Prop_miller), dt))
        return;
    std::vector<VoduvResource*> seeds;
    for (VoduvResource* seed : VoduvResource::ListWithProperty(Prop_seed))
        if (seed && seed->enabled)
            seeds.push_back(seed);
    if (seeds.empty())
        return;
    const VoduvResource* seed = seeds[static_cast<size_t>(Random::Int(static_cast<int>(seeds.size())))];
    World* world = PlantingWorldOf(*this);
    const vec2i at = GetOccupiedCell();
    const CellPos cell{at.x, at.y};
    if (world->GetBlockAtCell(cell) || Water::HasWater(*world, cell, 2) || PlantingTakenByOther(*this, at) ||
        PlantingTakenByEntity(*world, at) || Trees::IsOrderedPlace(*world, cell))
        return;
    // The world's test refuses the top rows of a deep-surfaced world, takes a water seed at once
    // and asks the seed's block everywhere else.
    const CellPos below{at.x, at.y + 1};
    if (!world->IsInside(below) || !world->CanBuildResource(below, seed->index, -1))
        return;
    SetVelocity(vec2f(0.0f, GetVelocity().y));
    m_record.plantingCooldowns[kPlantingSeedCooldown] = -1.0f;
    m_record.plantingChoice = seed->blockIndex;
    GetStateStack().PushStates();
    SetState(kStatePlanting);
}
