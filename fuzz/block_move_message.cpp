// Fuzz target: a peer's block-instance move message applied to a small world holding one
// instance. A message is applied only when it has the move id and size and both cells lie in the
// grid; the instance is then found under its new cell.
// fuzz-link: game
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Quiet(int, std::string_view) {}

int32_t Word(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&Quiet);
    static World* s_world = [] {
        World* world = new World();
        world->Create(16, 12);
        CurrentWorld = world;
        return world;
    }();
    BlocksManager* blocks = new BlocksManager();
    const CellPos start{3, 4};
    blocks->Register(Ref<BlockInstance>(new BlockInstance(start, 0)));
    const bool applied = blocks->ApplyMoveMessage(data, size);
    if (applied)
    {
        Check(size == BlocksManager::kMoveMessageSize && data[0] == BlocksManager::kMoveMessage);
        const CellPos from{Word(data, 1), Word(data, 5)};
        const CellPos to{Word(data, 9), Word(data, 13)};
        Check(s_world->IsInside(from) && s_world->IsInside(to));
        if (from == start)
            Check(blocks->GetInstanceAt(to) && blocks->GetInstanceAt(to)->GetCell() == to);
    }
    Check(blocks->GetInstanceCount() == 1);
    BlocksManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
