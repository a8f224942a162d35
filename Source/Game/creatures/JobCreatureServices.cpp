// The species' answers to the job manager's creature orders: a creature that can be cut is
// sheared, and stands still while its shearer comes.
#include "Source/Game/ai/IJobCreatures.h"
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
};

JobCreatureServices s_jobCreatureServices;
const bool s_jobCreatureServicesInstalled = (IJobCreatures::Install(&s_jobCreatureServices), true);
} // namespace
