// Fuzz target: a peer's ambush message (a grave or an elf point woken) applied to a small world
// with one active point of each kind. A message is applied only when it is 9 bytes of id 55 or 56
// and its cell lies in the grid and holds an active point of that kind, which it puts out.
// fuzz-link: game
#include "Source/Game/ai/AIManager.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cstdint>

using cellmessagefuzz::Check;
using cellmessagefuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    CurrentWorld = world;
    WorldRunningState& running = world->GetRunningState();
    running.zombiePoints.assign(1, World::ZombiePoint{CellPos{3, 4}, 0, -1, 1, 0});
    running.elfPoints.assign(1, WorldElfPoint{CellPos{5, 1}, 1});
    AIManager* jobs = AIManager::Instance();
    if (jobs->ApplyAmbushMessage(data, size))
    {
        Check(size == 9 && (data[0] == 55 || data[0] == 56));
        const CellPos cell{Word(data, 1), Word(data, 5)};
        Check(world->IsInside(cell));
        if (data[0] == 55)
            Check(cell == running.zombiePoints[0].cell && running.zombiePoints[0].active == 0);
        else
            Check(cell == running.elfPoints[0].cell && running.elfPoints[0].active == 0);
    }
    else
        Check(running.zombiePoints[0].active == 1 && running.elfPoints[0].active == 1);
    CoreServices::SetLog(nullptr);
    return 0;
}
