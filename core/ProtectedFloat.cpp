// The guarded float: value bits mixed with a key that changes on every store.
#include "core/ProtectedFloat.h"

#include "core/FileUtils.h"

#include <bit>

namespace
{
uint32_t NextKey()
{
    // A cheap, changing key; the guard needs variety, not randomness.
    static uint32_t s_state = 0x9E3779B9u;
    s_state ^= s_state << 13;
    s_state ^= s_state >> 17;
    s_state ^= s_state << 5;
    return s_state;
}
constexpr uint32_t kCheckSalt = 0x5A17C3E1u;
} // namespace

float ProtectedFloat::Get() const
{
    uint32_t bits = m_stored ^ m_key;
    if ((bits ^ std::rotl(m_key, 7) ^ kCheckSalt) != m_check)
        return 0.0f;
    return std::bit_cast<float>(bits);
}

void ProtectedFloat::Set(float value)
{
    uint32_t bits = std::bit_cast<uint32_t>(value);
    m_key = NextKey();
    m_stored = bits ^ m_key;
    m_check = bits ^ std::rotl(m_key, 7) ^ kCheckSalt;
}

bool ProtectedFloat::Load(IByteStream& stream)
{
    uint32_t bits = 0;
    if (!FileUtils::ReadRaw32(stream, bits))
        return false;
    Set(std::bit_cast<float>(bits));
    return true;
}

bool ProtectedFloat::Save(IByteStream& stream) const
{
    return FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(Get()));
}
