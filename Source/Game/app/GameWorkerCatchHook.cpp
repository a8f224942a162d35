// What the dwarves' catching asks of the creatures: a caught creature is marked caught, as its own
// operation does it (held, and told to the peers in a network game).
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/dwarves/Worker.h"

namespace
{
bool InstallWorkerCatchHook()
{
    Worker::SetCatchHook([](AI& creature) {
        if (auto* caught = dynamic_cast<Creature*>(&creature))
            caught->SetCaught(true);
    });
    return true;
}

[[maybe_unused]] const bool s_workerCatchHookInstalled = InstallWorkerCatchHook();
} // namespace
