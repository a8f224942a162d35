// The farms of the world: horizontally adjacent farm blocks of one row form a run (Farms) with a
// population limit, a spawn column and the tame creatures living on it, which breed every frame.
// The farm blocks (Farm) add and remove themselves; the creatures reach the runs through
// IFarmAnimals, which the creature layer registers; until it does, a run has no animals and breeds
// nothing.
#pragma once

#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AI;
class World;

// What the farms need of the creatures: the farm animals, their kind and farm cell, the creation of
// a new one and the loss of the farm mark.
class IFarmAnimals
{
public:
    struct Animal
    {
        AI* creature = nullptr;
        HashString kind;
        vec2i farmCell{0, 0};
        vec2f position{0.0f, 0.0f};
    };
    virtual ~IFarmAnimals() = default;
    // Every living creature of the attackable registry whose farm-animal mark is set.
    virtual void CollectFarmAnimals(std::vector<Animal>& out) = 0;
    // A run's animal may have gone since the run counted it: the pointer is only compared with the
    // living farm animals, never followed before it is found among them.
    virtual void ClearFarmMark(AI* creature) = 0;
    // A new creature of the kind at the cell with its farm-animal mark set; false when none was made.
    virtual bool CreateFarmAnimal(const HashString& kind, const vec2i& cell) = 0;
};

// One run of farm blocks.
class Farms : public ReferenceCount
{
public:
    struct KindState
    {
        HashString name;
        float progress = 0.0f;
        int32_t count = 0;
        float ratio = 0.0f;
        int32_t resource = -1;
    };

    Farms(int32_t row, int32_t first, int32_t last, int32_t blockIndex)
        : row(row), first(first), last(last), blockIndex(blockIndex)
    {
    }
    ~Farms() override = default;

    // Capacity and spawn column from the block type's "count" (minimum width, 5) and "ratio"
    // (animals per cell, 1.5, both truncated), then the animals and kinds gathered again: every
    // breeding progress starts at 0. Animals that no longer qualify lose their farm mark.
    void Recount();
    bool HasRoom() const { return static_cast<int32_t>(animals.size()) < capacity; }
    vec2i GetSpawnCell() const { return vec2i(spawnColumn, row); }
    vec2i GetMiddleCell() const { return vec2i(first + (last - first) / 2, row); }
    bool Holds(const vec2i& cell) const { return cell.y == row && cell.x >= first && cell.x <= last; }
    // Breeding of every kind: progress grows by sqrt(count) x ratio x (dirt share) x dt / 60; at 1
    // the run spawns an animal or, for a kind with a farm resource, drops it beside an animal.
    void Update(float dt);

    int32_t row;
    int32_t first;
    int32_t last;
    int32_t capacity = 0;
    int32_t blockIndex;
    int32_t spawnColumn = -1;
    std::vector<IFarmAnimals::Animal> animals;
    std::vector<KindState> kindStates;
};

class FarmManager : public IInstance<FarmManager>
{
public:
    struct Kind
    {
        HashString name;
        float ratio = 0.0f;
        int32_t resource = -1;
    };

    // Reads the farm kinds from the creature definitions ("params/farm_population_ratio" above 0,
    // "params/farm_resource").
    FarmManager();
    ~FarmManager() = default;

    // The runs follow the farm blocks: a block beside a run grows it (joining two runs it touches
    // both), one inside a run cuts it in two.
    void AddFarm(const vec2i& cell, int32_t blockIndex);
    void RemoveFarm(const vec2i& cell, int32_t blockIndex);
    // Drops every run without a recount: their world is being torn down, and the animals they
    // counted may be gone.
    void ForgetRuns() { runs.clear(); }
    Farms* FindRun(const vec2i& cell) const;
    bool HasRoom() const;
    // Every run breeds (in a game of the second network layer only on the host).
    void Update(float dt);

    const std::vector<Ref<Farms>>& GetRuns() const { return runs; }
    const std::vector<Kind>& GetKinds() const { return kinds; }
    // The kind of the name, added with ratio 0 and no resource when it is not one yet.
    Kind& KindOf(const HashString& name);

    // The creature layer registers its side (null: none).
    static void SetAnimals(IFarmAnimals* animals) { s_animals = animals; }
    static IFarmAnimals* GetAnimals() { return s_animals; }

    std::vector<Ref<Farms>> runs;
    std::vector<Kind> kinds;

private:
    static inline IFarmAnimals* s_animals = nullptr;
};
