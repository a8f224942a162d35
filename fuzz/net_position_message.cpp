// Fuzz target: a peer's position message (35) handed to a position sync, then a few glide steps.
// A message that is taken names the sync's entity; the copy's position stays finite.
// fuzz-link: game
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetPositionSync.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    // The sync names the entity of the message, so that the rest of it is read.
    NetPositionSync sync(NetMessages::GetU64(data + 1), 5, 100, 0.05f, 35, nullptr);
    // Inputs may hold several messages back to back.
    for (size_t at = 0; at + NetPositionSync::kMessageSize <= size; at += NetPositionSync::kMessageSize)
    {
        if (sync.OnMessage(data + at, size - at))
            fuzzsupport::Check(NetMessages::GetU64(data + at + 1) == sync.GetIdentity());
        sync.Apply(0.016f);
        fuzzsupport::Check(std::isfinite(sync.GetPosition().x) && std::isfinite(sync.GetPosition().y));
    }
    sync.OnMessage(data, size);
    sync.Apply(1.0f);
    fuzzsupport::Check(std::isfinite(sync.GetPosition().x) && std::isfinite(sync.GetPosition().y));
    return 0;
}
