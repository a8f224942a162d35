// Fuzz target: an attackable behaviour's record (its health, then the behaviour's enabled byte) as
// a building's base behaviour keeps it, read at any save version the first two bytes pick, through
// a stream with a read window. What was read is saved; that reads back and saves again to the same
// bytes, with the same health.
// fuzz-link: game
#include "Source/Game/buildings/BaseBuildingBehaviour.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<BaseBuildingBehaviour>(); }, [](const BaseBuildingBehaviour&) {},
        [](const BaseBuildingBehaviour& read, const BaseBuildingBehaviour& again) {
            const float a = read.GetHealth();
            const float b = again.GetHealth();
            Check(std::memcmp(&a, &b, sizeof a) == 0);
        });
    return 0;
}
