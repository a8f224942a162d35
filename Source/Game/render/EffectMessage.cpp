// Writing, reading and playing effect messages.
#include "Source/Game/render/EffectMessage.h"

#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Render.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace
{
void PutEffectU32(uint8_t* out, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t ReadEffectU32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; a plain byte would promote to a signed
    // int, and 128 or more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void PutEffectFloat(uint8_t* out, float f) { PutEffectU32(out, std::bit_cast<uint32_t>(f)); }
float ReadEffectFloat(const uint8_t* p) { return std::bit_cast<float>(ReadEffectU32(p)); }
} // namespace

std::array<uint8_t, EffectMessage::kSize> EffectMessage::Write() const
{
    std::array<uint8_t, kSize> out{};
    out[0] = kId;
    // The offsets are counted by hand, four bytes for a number and one for a flag: the position
    // fills 1 to 8, so looping sits at 9. Read repeats the same offsets, so both must change
    // together.
    PutEffectFloat(&out[1], position.x);
    PutEffectFloat(&out[5], position.y);
    out[9] = looping ? 1 : 0;
    PutEffectFloat(&out[10], lifeTime);
    PutEffectU32(&out[14], static_cast<uint32_t>(layer));
    PutEffectFloat(&out[18], fadeIn);
    out[22] = flagA ? 1 : 0;
    out[23] = flagB ? 1 : 0;
    PutEffectFloat(&out[24], fadeScale);
    PutEffectFloat(&out[28], endTime);
    // The name with its terminator, cut to the field; the rest of the field stays zero.
    const size_t copied = std::min(name.size() + 1, kNameBytes);
    // A name of 20 characters or more fills the field and leaves no terminator; Read copes with
    // that by bounding its search.
    std::memcpy(&out[32], name.c_str(), copied);
    return out;
}

bool EffectMessage::Read(const uint8_t* data, size_t size, EffectMessage& out)
{
    // The size is tested before the first byte is touched. A longer message passes, and its extra
    // bytes are ignored.
    if (!data || size < kSize || data[0] != kId)
        return false;
    // Decoding goes into a local, so a message refused further down leaves out unchanged.
    EffectMessage m;
    m.position = vec2f(ReadEffectFloat(data + 1), ReadEffectFloat(data + 5));
    m.looping = data[9] != 0;
    m.lifeTime = ReadEffectFloat(data + 10);
    m.layer = static_cast<int32_t>(ReadEffectU32(data + 14));
    m.fadeIn = ReadEffectFloat(data + 18);
    m.flagA = data[22] != 0;
    m.flagB = data[23] != 0;
    m.fadeScale = ReadEffectFloat(data + 24);
    m.endTime = ReadEffectFloat(data + 28);
    const auto* name = reinterpret_cast<const char*>(data + 32);
    m.name.assign(name, strnlen(name, kNameBytes));
    // A NaN must not get through: in Effecter::Update each comparison of the age with a NaN life
    // or end time is false, so the effect would never stop or be freed.
    for (float f : {m.position.x, m.position.y, m.lifeTime, m.fadeIn, m.fadeScale, m.endTime})
        if (!std::isfinite(f))
            return false;
    if (m.layer < 0 || m.layer >= Render::kLayerCount)
        return false;
    out = std::move(m);
    return true;
}

int32_t EffectMessage::Play() const
{
    // flagA arrives as Play's cull, flagB as lit and fadeScale as fadeOut; manual is false, so the
    // layer pass draws the effect.
    return Effecter::Instance()->Play(name.c_str(), &position, looping, false, lifeTime, layer, fadeIn, flagA, flagB,
                                      fadeScale, endTime);
}
