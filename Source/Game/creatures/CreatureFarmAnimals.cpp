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
        // The run's pointer may have outlived its creature: it is only compared with the living
        // entries of the registry, and the entry found is the one followed.
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        if (!registry || !creature)
            return;
        for (IEnemyBase* entry : registry->GetActive())
            if (auto* animal = dynamic_cast<Creature*>(entry); animal && static_cast<AI*>(animal) == creature)
            {
                animal->SetCaughtByFarm(false);
                return;
            }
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

void MonstersManager::AdoptIntoFarm(GameObject* made)
{
    auto* creature = dynamic_cast<Creature*>(made);
    FarmManager* farms = FarmManager::InstanceIfExists();
    if (!creature || !farms)
        return;
    Farms* run = farms->FindRun(creature->GetCell());
    if (!run || !run->HasRoom())
        return;
    creature->SetCaughtByFarm(true);
    run->Recount();
}

void MonstersManager::InstallFarmAnimals()
{
    static CreatureFarmAnimals animals;
    FarmManager::SetAnimals(&animals);
}
