// Fuzz target: a peer's block-effect message applied to a small world's effect container. A
// message is applied only when it has the effect id and size and its cell lies in the grid; the
// cell then plays one more effect, and nothing is announced back.
// fuzz-link: game
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"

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
        return world;
    }();
    BAEContainer& effects = s_world->GetBlockEffects();
    const size_t before = effects.GetSlotCount();
    const bool applied = effects.ApplyEffectMessage(data, size);
    if (applied)
    {
        Check(size == BAEContainer::kEffectMessageSize && data[0] == BAEContainer::kEffectMessage);
        const CellPos cell{Word(data, 1), Word(data, 5)};
        Check(s_world->IsInside(cell));
        Check(!effects.GetEffectsAt(cell).empty());
    }
    else
        Check(effects.GetSlotCount() == before);
    Check(NetNotifyFlag);
    Check(effects.GetEffectsToSend().empty());
    // The shakes end within their half second.
    effects.Update(1.0f);
    Check(effects.GetSlotCount() == 0);
    CoreServices::SetLog(nullptr);
    return 0;
}
