// Fuzz target: an attackable entity's outside data. The first byte picks what the rest is: 0 the
// entity's net state (a peer's bytes), 1 a peer's record for it (message 50 with the state, or any
// other id), anything else its saved record at the save version the next two bytes pick, read back
// and saved again to the same bytes. A state is used only when it holds a finite health.
// fuzz-link: game
#include "Source/Game/combat/BattleEntity.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode == 0 || mode == 1)
    {
        Ref<BattleEntity> entity(new BattleEntity());
        entity->SetHealth(7.0f);
        const bool used = mode == 0 ? entity->ReadNetState(data, size) : entity->HandleNetMessage(data, size);
        Check(std::isfinite(entity->GetHealth()));
        if (!used)
            Check(entity->GetHealth() == 7.0f);
        return 0;
    }
    fuzzsupport::RecordRoundTripOf<BattleEntity>(data, size);
    return 0;
}
