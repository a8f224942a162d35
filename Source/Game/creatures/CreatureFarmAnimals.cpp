// The creatures' side of the farms: the farm animals are the living creatures of the attackable
// registry that a farm holds; a farm's new animal comes from the creature factory.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/FarmManager.h"

namespace
{
class CreatureFarmAnimals : public IFarmAnimals
{
public:
    void CollectFarmAnimals(std::vector<Animal>& out) override
    {
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        if (!registry)
            return;
        for (IEnemyBase* entry : registry->GetActive())
        {
            auto* creature = dynamic_cast<Creature*>(entry);
            if (!creature || !creature->IsCaughtByFarm() || !creature->IsAlive() || creature->IsGone())
                continue;
            out.push_back(Animal{creature, creature->GetCreatureName(), creature->GetCell(), creature->GetPosition()});
        }
    }

    void ClearFarmMark(AI* creature) override
    {
        if (auto* animal = dynamic_cast<Creature*>(creature))
            animal->SetCaughtByFarm(false);
    }

    bool CreateFarmAnimal(const HashString& kind, const vec2i& cell) override
    {
        Creature* creature = MonstersManager::Instance()->CreateCreature(kind.Text(), cell, true, nullptr);
        if (!creature)
            return false;
        creature->SetCaughtByFarm(true);
        return true;
    }
};
} // namespace

void MonstersManager::InstallFarmAnimals()
{
    static CreatureFarmAnimals animals;
    FarmManager::SetAnimals(&animals);
}
