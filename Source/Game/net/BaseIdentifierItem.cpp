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

uint64_t BaseIdentifierItem::FoldIdentifier(const std::array<uint8_t, 64>& bytes)
{
    uint64_t h = 5381;
    for (const uint8_t byte : bytes)
    {
        // The byte counts as signed: 128..255 add -128..-1.
        const int64_t signedByte = static_cast<int8_t>(byte);
        h = h * 33u + static_cast<uint64_t>(signedByte);
    }
    return h;
}

uint64_t BaseIdentifierItem::MakeIdentifier()
{
    std::mt19937_64& generator = IdentityGenerator();
    std::array<uint8_t, 64> bytes;
    // Each draw gives four of the bytes (objects are made often; one draw per byte was the
    // larger part of making one): a 16-bit part scaled to 1..255.
    uint64_t draw = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i % 4 == 0)
            draw = generator();
        const uint32_t part = static_cast<uint32_t>((draw >> (16 * (i % 4))) & 0xFFFF);
        bytes[i] = static_cast<uint8_t>(1 + ((part * 255u) >> 16));
    }
    return FoldIdentifier(bytes);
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
