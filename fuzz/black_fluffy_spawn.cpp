// Fuzz target: the black fluffies' "black_fluffy" definition and their saved spawner state, and
// the beholders' placeholder state after it. The first byte picks the save version the states are
// read at (one of each layout), the text up to the next zero byte is the definition's document,
// the rest the states. States that are read save, read back at the current version and save again
// to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Beholder.h"
#include "Source/Game/races/BlackFluffy.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {84,
                             413,
                             SaveVersion::kNightSpawnStatesMissing,
                             SaveVersion::kNightSpawnStates - 1,
                             SaveVersion::kNightSpawnStates,
                             SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kVersions);
    const int version = input.version;
    const std::string& element = input.element;
    const std::vector<uint8_t>& record = input.record;

    BlackFluffy::ResetSpecies();
    TiXmlDocument document;
    document.Parse(element.c_str());
    BlackFluffy::LoadSpawnParams(document.RootElement());
    // The countdown starts at the period read (bit for bit, a period that is no number included).
    Check(std::bit_cast<uint32_t>(BlackFluffy::GetSpawner().timer) ==
          std::bit_cast<uint32_t>(BlackFluffy::GetSpawner().spawnTime));

    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(record);
        read = BlackFluffy::LoadSpawnState(in) && Beholder::LoadSpawnState(in);
    }
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(BlackFluffy::SaveSpawnState(first) && Beholder::SaveSpawnState(first));
        first.Rewind();
        BlackFluffy::ResetSpecies();
        Check(BlackFluffy::LoadSpawnState(first) && Beholder::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(BlackFluffy::SaveSpawnState(second) && Beholder::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    BlackFluffy::ResetSpecies();
    return 0;
}
