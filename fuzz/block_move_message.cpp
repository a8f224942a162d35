// Fuzz target: a peer's block-instance move message applied to a small world holding one
// instance. A message is applied only when it has the move id and size and both cells lie in the
// grid; the instance is then found under its new cell.
// fuzz-link: game
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cstdint>

using cellmessagefuzz::Check;
using cellmessagefuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    CurrentWorld = world;
    BlocksManager* blocks = new BlocksManager();
    const CellPos start{3, 4};
    blocks->Register(Ref<BlockInstance>(new BlockInstance(start, 0)));
    const bool applied = blocks->ApplyMoveMessage(data, size);
    if (applied)
    {
        Check(size == BlocksManager::kMoveMessageSize && data[0] == BlocksManager::kMoveMessage);
        const CellPos from{Word(data, 1), Word(data, 5)};
        const CellPos to{Word(data, 9), Word(data, 13)};
        Check(world->IsInside(from) && world->IsInside(to));
        if (from == start)
            Check(blocks->GetInstanceAt(to) && blocks->GetInstanceAt(to)->GetCell() == to);
    }
    Check(blocks->GetInstanceCount() == 1);
    BlocksManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
