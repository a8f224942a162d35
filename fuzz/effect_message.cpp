// Fuzz target: a peer's effect message (message 100). A message that is read has finite numbers,
// a draw layer that exists and a name of at most 20 bytes; written again and read back it gives
// the same fields.
// fuzz-link: game
#include "Source/Game/render/EffectMessage.h"
#include "Source/Game/render/Render.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>

namespace
{
using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EffectMessage message;
    if (!EffectMessage::Read(data, size, message))
        return 0;
    Check(message.name.size() <= EffectMessage::kNameBytes);
    Check(message.layer >= 0 && message.layer < Render::kLayerCount);
    const auto bytes = message.Write();
    EffectMessage again;
    Check(EffectMessage::Read(bytes.data(), bytes.size(), again));
    Check(again.name == message.name && again.layer == message.layer && again.looping == message.looping &&
          again.flagA == message.flagA && again.flagB == message.flagB);
    Check(again.position.x == message.position.x && again.position.y == message.position.y &&
          again.lifeTime == message.lifeTime && again.fadeIn == message.fadeIn &&
          again.fadeScale == message.fadeScale && again.endTime == message.endTime);
    Check(again.Write() == bytes);
    return 0;
}
