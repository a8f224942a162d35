// Writing and reading the snapshot buffers of behaviour synchronizers.
#include "Source/Game/objects/GameBehaviourSynchronizer.h"

namespace
{
// Converts between a list of keyed values and one flat buffer: WriteSnapshot sizes the buffer in
// advance and fills it entry by entry, while ReadSnapshot checks the stored count against the
// buffer before it touches the caller's list.
void PutSnapshotU32(uint8_t* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t ReadSnapshotU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
} // namespace

std::vector<uint8_t> GameBehaviourSynchronizerBase::WriteSnapshot(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> out(4 + kEntrySize * entries.size());
    PutSnapshotU32(out.data(), static_cast<uint32_t>(entries.size()));
    uint8_t* at = out.data() + 4;
    for (const Entry& entry : entries)
    {
        PutSnapshotU32(at, entry.first);
        entry.second.Pack(at + 4);
        at += kEntrySize;
    }
    return out;
}

bool GameBehaviourSynchronizerBase::ReadSnapshot(const uint8_t* data, size_t size, std::vector<Entry>& entries)
{
    if (!data || size < 4)
        return false;
    const uint32_t count = ReadSnapshotU32(data);
    // Dividing the remaining bytes avoids an overflow that multiplying a large count could cause.
    // A 46-byte buffer holds (46 - 4) / 21 = 2 entries, so a count of 3 is refused; bytes left
    // over after the last entry are ignored.
    if (count > (size - 4) / kEntrySize)
        return false;
    entries.clear();
    entries.reserve(count);
    const uint8_t* at = data + 4;
    for (uint32_t i = 0; i < count; ++i, at += kEntrySize)
    {
        SimpleVariant value;
        value.Unpack(at + 4);
        entries.emplace_back(ReadSnapshotU32(at), value);
    }
    return true;
}
