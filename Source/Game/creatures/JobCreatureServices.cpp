// The species' answers to the job manager: a creature that can be cut is sheared, and stands still
// while its shearer comes; the hunters mark the animals.
#include "Source/Game/ai/IJobCreatures.h"
#include "Source/Game/creatures/Animal.h"
#include "Source/Game/creatures/Creature.h"

namespace
{
class JobCreatureServices final : public IJobCreatures
{
public:
    bool CanBeSheared(AI& creature) const override
    {
        const auto* species = dynamic_cast<const Creature*>(&creature);
        return species && species->CanBeCut();
    }

    void HoldForShearing(AI& creature) override
    {
        if (auto* species = dynamic_cast<Creature*>(&creature))
            species->StartCutting();
    }

    int64_t MarkNearestPrey(const vec2i& from, int64_t atLeast, float value) override
    {
        Animal* prey = nullptr;
        int64_t nearest = -1;
        for (Animal* animal : Animal::GetAnimals())
        {
            if (!animal->IsAlive())
                continue;
            const int64_t distance = animal->CellDistanceSquared(from);
            if (distance >= atLeast && (!prey || distance < nearest))
            {
                prey = animal;
                nearest = distance;
            }
        }
        if (prey)
            prey->SetHuntingValue(value);
        return nearest;
    }
};

JobCreatureServices s_jobCreatureServices;
const bool s_jobCreatureServicesInstalled = (IJobCreatures::Install(&s_jobCreatureServices), true);
} // namespace
