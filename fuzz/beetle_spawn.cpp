// Fuzz target: the beetles' "spawn" element and their saved spawn state. The first byte picks the
// save version the state is read at (one of each layout), the text up to the next zero byte is
// the spawn element's document, the rest the state. A state that is read saves, reads back at the
// current version and saves again to the same bytes; one that is refused keeps the nest records
// read before the failure, never more than the stream could hold.
// fuzz-link: game
#include "Source/Game/races/Beetle.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {84,
                             90,
                             146,
                             413,
                             SaveVersion::kBeetleSpawnStateMissing,
                             SaveVersion::kBeetleSpawnState - 1,
                             SaveVersion::kBeetleSpawnState,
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

    Beetle::ResetSpecies();
    TiXmlDocument document;
    document.Parse(element.c_str());
    Beetle::LoadSpawnParams(document.RootElement());
    Check(Beetle::GetNests().empty());

    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(record);
        read = Beetle::LoadSpawnState(in);
    }
    // Every nest record takes at least 24 bytes of the stream.
    Check(Beetle::GetNests().size() * 24 <= record.size());
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(Beetle::SaveSpawnState(first));
        first.Rewind();
        Beetle::ResetSpecies();
        Check(Beetle::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(Beetle::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    Beetle::ResetSpecies();
    return 0;
}
