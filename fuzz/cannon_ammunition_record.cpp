// Fuzz target: the cannon's saved record (its ammunition alone, without the enabled byte) at the
// save version the first two bytes pick, read back and saved again to the same bytes; a read
// takes exactly four bytes.
// fuzz-link: game
#include "Source/Game/combat/CannonBehaviour.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<CannonBehaviour>(); }, [](const CannonBehaviour&) {},
        [](const CannonBehaviour& first, const CannonBehaviour& again) {
            const float a = first.GetAmmunition();
            const float b = again.GetAmmunition();
            Check(std::memcmp(&a, &b, sizeof(float)) == 0);
        });
    return 0;
}
