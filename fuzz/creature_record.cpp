// Fuzz target: one creature's saved record, at one of the save versions that gate its fields
// (picked by the first byte, together with the base record's own gates). What was read is saved
// in the newest layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/Creature.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ObjectRecordVersions.h"
#include "tests/support/MemoryByteStream.h"

#include <memory>
#include <vector>

namespace
{
// Each side of the creature record's gates, then the base record's versions.
constexpr int kCreatureVersions[] = {144, 145, 188, 189, 191, 192, 256, 257, 265, 266, 280, 281, 282, 292, 293};

int PickVersion(uint8_t selector)
{
    constexpr size_t own = sizeof kCreatureVersions / sizeof kCreatureVersions[0];
    if (selector < own)
        return kCreatureVersions[selector];
    return fuzzsupport::ObjectRecordVersion(static_cast<uint8_t>(selector - own));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto creature = std::make_unique<Creature>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(PickVersion(data[0]));
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = creature->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        creature->SaveState(first);
        first.Rewind();
        auto again = std::make_unique<Creature>();
        Check(again->LoadState(first));
        Check(again->GetWanderHome() == creature->GetWanderHome());
        Check(again->GetSkin() == creature->GetSkin());
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
