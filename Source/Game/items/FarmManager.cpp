// The farms of the world: the runs of farm blocks, their capacity and breeding.
#include "Source/Game/items/FarmManager.h"

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/UpdateTrace.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The breeding progress grows per minute.
constexpr float kSecondsPerMinute = 60.0f;
// The farm resource that a full run still lays (though it does not hatch).
constexpr const char* kEgg = "egg";

// Compares without regard to ASCII case, so "Egg" and "EGG" both match. A resource without a
// definition is not an egg.
bool IsEgg(int32_t resource)
{
    const VoduvResource* definition = VoduvResource::Get(resource);
    if (!definition)
        return false;
    std::string name = definition->name.Text().c_str();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return name == kEgg;
}

// A cell without a block counts as having no dirt; a block also qualifies through its base type.
bool HasDirt(const World& world, int32_t x, int32_t y)
{
    const BlockType* block = world.GetBlockAt(x, y);
    return block && block->HasPropertyOrBase(Prop_dirt);
}
} // namespace

// Derives capacity and spawn column from the current bounds, then rebuilds the animal and kind
// lists from the registry. Call it after first or last changes. Rebuilding the kinds sets their
// breeding progress back to 0, and it invalidates references into both lists.
void Farms::Recount()
{
    const World* world = CurrentWorld;
    const BlockType* block = world ? world->GetBlockType(blockIndex) : nullptr;
    const int32_t previousCapacity = capacity;
    if (block)
    {
        const auto minimum = static_cast<int32_t>(block->properties.GetFloat(Prop_count, 0.0f, 5.0f));
        const auto perCell = static_cast<int32_t>(block->properties.GetFloat(Prop_ratio, 0.0f, 1.5f));
        const int32_t width = last - first + 1;
        // A run below the minimum width holds nothing, and -1 matches no spawn column.
        if (width < minimum)
        {
            capacity = 0;
            spawnColumn = -1;
        }
        else
        {
            capacity = width * perCell;
            // A column of 0 means not chosen yet and takes the middle: cells 10 to 19 give 10 + 10
            // / 2 = 15. A column chosen earlier stays put unless it comes closer than two cells to
            // an end; if that run shrinks to 10 to 15, the 15 becomes 13.
            if (spawnColumn == 0)
                spawnColumn = first + width / 2;
            else if (spawnColumn < first + 2)
                spawnColumn = first + 2;
            else if (spawnColumn > last - 2)
                spawnColumn = last - 2;
        }
    }

    IFarmAnimals* registry = FarmManager::GetAnimals();
    // This walks the old animal list, so it must come before the clear below. Animals whose farm
    // cell left the run, or whose run lost its capacity, lose their farm mark.
    if (previousCapacity > 0 && registry)
        for (const IFarmAnimals::Animal& animal : animals)
            if (capacity == 0 || !Holds(animal.farmCell))
                registry->ClearFarmMark(animal.creature);
    kindStates.clear();
    animals.clear();
    if (!registry)
        return;
    std::vector<IFarmAnimals::Animal> all;
    registry->CollectFarmAnimals(all);
    FarmManager* manager = FarmManager::Instance();
    for (const IFarmAnimals::Animal& animal : all)
    {
        if (!Holds(animal.farmCell))
            continue;
        animals.push_back(animal);
        auto state = std::find_if(kindStates.begin(), kindStates.end(),
                                  [&](const KindState& entry) { return entry.name == animal.kind; });
        if (state == kindStates.end())
            state = kindStates.insert(kindStates.end(), KindState{animal.kind, 0.0f, 0, 0.0f, -1});
        // A kind that the creature definitions gave no ratio gets an entry with ratio 0 here, so
        // it is counted but never makes breeding progress.
        const FarmManager::Kind& kind = manager->KindOf(animal.kind);
        ++state->count;
        state->ratio = kind.ratio;
        state->resource = kind.resource;
    }
}

void Farms::Update(float dt)
{
    World* world = CurrentWorld;
    if (!world)
        return;
    // The manager drops a run as soon as its last cell goes, so the width is at least 1 and can
    // serve as a divisor below.
    const int32_t width = last - first + 1;
    int32_t dirt = 0;
    for (int32_t x = first; x <= last; ++x)
        if (HasDirt(*world, x, row + 1))
            ++dirt;
    // Indexed: a spawn recounts the run, which rebuilds the kind list.
    for (size_t i = 0; i < kindStates.size(); ++i)
    {
        KindState& kind = kindStates[i];
        // Growth follows the square root of the herd and the share of cells with dirt beneath.
        // Four animals at ratio 0.5 over dirt under 3 of 6 cells make 2 * 0.5 * 0.5 = 0.5 a
        // minute, so one offspring takes two minutes.
        kind.progress += std::sqrt(static_cast<float>(kind.count)) * kind.ratio *
                         (static_cast<float>(dirt) / static_cast<float>(width)) * dt / kSecondsPerMinute;
        if (kind.progress < 1.0f)
            continue;
        // The remainder carries over, and a kind yields at most once per update. The unit is spent
        // even if the run is full or the spawn fails, so no backlog builds up to burst out later.
        kind.progress -= 1.0f;
        const bool full = !HasRoom();
        if (full && !IsEgg(kind.resource))
            continue;
        // A kind without a farm resource breeds directly, as a new animal at the spawn cell.
        if (kind.resource == -1)
        {
            IFarmAnimals* registry = FarmManager::GetAnimals();
            if (registry && registry->CreateFarmAnimal(kind.name, GetSpawnCell()))
            {
                // The recount replaces kindStates, which leaves the kind reference dangling, so
                // the loop has to end here.
                Recount();
                return;
            }
            continue;
        }
        // These pointers lead into animals and hold only until the next recount; this branch does
        // none itself.
        std::vector<const IFarmAnimals::Animal*> parents;
        for (const IFarmAnimals::Animal& animal : animals)
            if (animal.kind == kind.name)
                parents.push_back(&animal);
        if (parents.empty())
            continue;
        const IFarmAnimals::Animal* parent =
            parents[static_cast<size_t>(Random::Int(static_cast<int>(parents.size())))];
        DynamicEntity* drop = world->SpawnDroppedResource(kind.resource, parent->position, 0);
        if (!drop)
            continue;
        drop->SetPosition(parent->position);
        const auto size = static_cast<float>(Config::Instance()->resourcesize);
        drop->SetSize(size, size);
        drop->SetCollectState(0);
        drop->SetReady(true);
        // Only a run with room lets the drop hatch. An egg laid in a full run skips this and keeps
        // the lifetime it was spawned with.
        if (!full)
        {
            drop->SetHatchEnabled(true);
            const VoduvResource* resource = VoduvResource::Get(kind.resource);
            drop->SetLifeTime(resource ? resource->properties.GetFloat(Prop_spawn_hide, 0.0f, 60.0f) : 60.0f);
        }
    }
}

// Collects the creatures with a positive farm_population_ratio. The resource stays -1 when none is
// named or no world is current yet, and Farms::Update then breeds that kind directly.
FarmManager::FarmManager()
{
    const TiXmlElement* root = XmlLoader::Instance()->creatures.RootElement();
    for (const TiXmlElement* definition = root ? root->FirstChildElement() : nullptr; definition;
         definition = definition->NextSiblingElement())
    {
        const float ratio = XmlParam::ReadFloat(definition, "params/farm_population_ratio", 0.0f);
        if (ratio <= 0.0f)
            continue;
        const String resourceName = XmlParam::ReadString(definition, "params/farm_resource", String());
        int32_t resource = -1;
        if (!resourceName.empty() && CurrentWorld)
            resource = CurrentWorld->FindResourceIndex(HashString(resourceName));
        Kind& kind = KindOf(HashString(XmlParam::GetString(definition, "name", String())));
        kind.ratio = ratio;
        kind.resource = resource;
    }
}

// Adds an entry with ratio 0 and no resource for an unknown name, so a lookup can grow the list.
FarmManager::Kind& FarmManager::KindOf(const HashString& name)
{
    for (Kind& kind : kinds)
        if (kind.name == name)
            return kind;
    kinds.push_back(Kind{name, 0.0f, -1});
    return kinds.back();
}

void FarmManager::AddFarm(const vec2i& cell, int32_t blockIndex)
{
    for (size_t i = 0; i < runs.size(); ++i)
    {
        Farms& run = *runs[i];
        if (run.row != cell.y || run.Holds(cell))
            continue;
        if (cell.x != run.first - 1 && cell.x != run.last + 1)
            continue;
        // The cell may close the gap between two runs: adding 6 between 3 to 5 and 7 to 9 leaves
        // one run, 3 to 9. The merged run keeps the block index of the one found first.
        for (size_t j = 0; j < runs.size(); ++j)
        {
            Farms& other = *runs[j];
            if (j == i || other.row != cell.y || cell.x < other.first - 1 || cell.x > other.last + 1)
                continue;
            run.first = std::min(run.first, other.first);
            run.last = std::max(run.last, other.last);
            run.Recount();
            // Erasing shifts the indices, so the method returns at once.
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(j));
            return;
        }
        run.first = std::min(run.first, cell.x);
        run.last = std::max(run.last, cell.x);
        run.Recount();
        return;
    }
    runs.push_back(Ref<Farms>(new Farms(cell.y, cell.x, cell.x, blockIndex)));
}

// Cuts the run at the cell: the existing object keeps the left part and a new one takes the right.
// Removing 6 from 3 to 9 leaves 3 to 5 and 7 to 9.
void FarmManager::RemoveFarm(const vec2i& cell, int32_t blockIndex)
{
    for (size_t i = 0; i < runs.size(); ++i)
    {
        // This counted reference keeps the run alive after it is erased from the list.
        Ref<Farms> run = runs[i];
        if (!run->Holds(cell))
            continue;
        const int32_t oldLast = run->last;
        run->last = cell.x - 1;
        if (run->last < run->first)
        {
            runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
            // Steps back because the next run moved into this slot. At index 0 the unsigned value
            // wraps, and the loop's increment brings it back to 0.
            --i;
        }
        else
            run->Recount();
        if (cell.x + 1 > oldLast)
            return;
        Ref<Farms> rest(new Farms(cell.y, cell.x + 1, oldLast, blockIndex));
        rest->Recount();
        runs.push_back(rest);
    }
}

// The list owns the run, and a later AddFarm or RemoveFarm may drop it, so look it up again
// instead of keeping the pointer.
Farms* FarmManager::FindRun(const vec2i& cell) const
{
    for (const Ref<Farms>& run : runs)
        if (run->Holds(cell))
            return run.Get();
    return nullptr;
}

// False when there are no runs.
bool FarmManager::HasRoom() const
{
    return std::any_of(runs.begin(), runs.end(), [](const Ref<Farms>& run) { return run->HasRoom(); });
}

void FarmManager::Update(float dt)
{
    UpdateTrace::Record("FarmManager", dt);
    // While such a game runs, only the side with authority breeds; the others would otherwise
    // create animals and drops of their own.
    if (NetworkHelper::IsHlkGameRunning() && !NetworkHelper::HasAuthority())
        return;
    // Indexed: a run's breeding may recount, never adding or removing runs.
    for (size_t i = 0; i < runs.size(); ++i)
        runs[i]->Update(dt);
}
