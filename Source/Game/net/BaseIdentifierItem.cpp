// Making, saving and loading network identities.
#include "Source/Game/net/BaseIdentifierItem.h"

#include "core/FileUtils.h"
#include "core/SaveVersion.h"

#include <random>

namespace
{
// Identities must differ between machines, so they come from a generator of their own that is
// seeded from the system, never from the game's reproducible generator.
std::mt19937_64& IdentityGenerator()
{
    static std::mt19937_64 generator{std::random_device{}()};
    return generator;
}
} // namespace

BaseIdentifierItem::BaseIdentifierItem() : m_identifier(MakeIdentifier()) { ++s_changes; }

void BaseIdentifierItem::SeedIdentifiers(uint64_t seed) { IdentityGenerator().seed(seed); }

uint64_t BaseIdentifierItem::MakeIdentifier()
{
    std::mt19937_64& generator = IdentityGenerator();
    uint32_t high = 5381;
    uint32_t low = 5381;
    // Each draw gives eight of the bytes (objects are made often; one draw per byte was the
    // larger part of making one).
    uint64_t draw = 0;
    for (int i = 0; i < 64; ++i)
    {
        if (i % 8 == 0)
            draw = generator();
        const uint32_t byte = 1 + static_cast<uint32_t>((draw >> (8 * (i % 8))) & 0xFF) % 255;
        uint32_t& accumulator = i < 32 ? high : low;
        accumulator = accumulator * 33u + byte;
    }
    return (static_cast<uint64_t>(high) << 32) | low;
}

void BaseIdentifierItem::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt64(stream, static_cast<int64_t>(m_identifier));
    FileUtils::WriteRaw8(stream, m_flag);
}

bool BaseIdentifierItem::LoadState(IByteStream& stream)
{
    ++s_changes;
    if (!FileUtils::ReadId64(stream, m_identifier))
        return false;
    if (FileUtils::GetLoadVersion() >= SaveVersion::kIdentityFlag && !FileUtils::ReadRaw8(stream, m_flag))
        return false;
    return true;
}
