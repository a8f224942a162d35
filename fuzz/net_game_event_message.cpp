// Fuzz target: a peer's game event (40). One that reads is at least 17 bytes with finite
// coordinates, and writes back to the same first 17 bytes.
// fuzz-link: game
#include "Source/Game/net/NetworkHelper.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetworkHelper::SentGameEvent event;
    if (!NetworkHelper::ReadGameEvent(data, size, event))
        return 0;
    fuzzsupport::Check(size >= NetworkHelper::kGameEventSize && std::isfinite(event.x) && std::isfinite(event.y));
    const NetMessages::Buffer again = NetworkHelper::BuildGameEvent(event.kind, event.x, event.y, event.value);
    fuzzsupport::Check(std::memcmp(again.data(), data, NetworkHelper::kGameEventSize) == 0);
    return 0;
}
