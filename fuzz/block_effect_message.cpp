// Fuzz target: a peer's block-effect message applied to a small world's effect container. A
// message is applied only when it has the effect id and size and its cell lies in the grid; the
// cell then plays one more effect, and nothing is announced back.
// fuzz-link: game
#include "Source/Game/world/BAEContainer.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "fuzz/support/CellMessageFuzz.h"

#include <cstdint>

using cellmessagefuzz::Check;
using cellmessagefuzz::Word;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World* world = &cellmessagefuzz::SmallWorld();
    BAEContainer& effects = world->GetBlockEffects();
    const size_t before = effects.GetSlotCount();
    const bool applied = effects.ApplyEffectMessage(data, size);
    if (applied)
    {
        Check(size == BAEContainer::kEffectMessageSize && data[0] == BAEContainer::kEffectMessage);
        const CellPos cell{Word(data, 1), Word(data, 5)};
        Check(world->IsInside(cell));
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
