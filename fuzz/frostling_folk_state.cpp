// Fuzz target: the frost folk's spawn element and its saved state in the creature block. The first
// byte picks the save version the state is read at (one of each layout), the text up to the next
// zero byte is the spawn element's document, the rest the state. A state that is read saves, reads
// back at the current version and saves again to the same bytes; the camp stock never holds more
// than its limit, nor more entries than the stream could hold.
// fuzz-link: game
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Frostling.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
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

constexpr int kFolkVersions[] = {SaveVersion::kFrostlingSpawnStateBegin, SaveVersion::kFrostlingHostilityTimer,
                                 SaveVersion::kFrostlingDwarfKilled,     SaveVersion::kSpeciesResourceNames - 1,
                                 SaveVersion::kSpeciesResourceNames,     SaveVersion::kFrostlingSpawnStateMissing,
                                 SaveVersion::kFrostlingSpawnState - 1,  SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kFolkVersions);
    const int version = input.version;
    const std::string& element = input.element;
    const std::vector<uint8_t>& record = input.record;

    Frostling::ResetFolk();
    TiXmlDocument document;
    document.Parse(element.c_str());
    Frostling::LoadSpawnParams(document.RootElement());
    Check(Frostling::Folk().campCell == vec2i(0, 0));

    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(record);
        read = Frostling::LoadSpawnState(in);
    }
    Check(Frostling::Folk().campStock.size() <= Frostling::kCampStockLimit);
    Check(Frostling::Folk().campStock.size() * 4 <= record.size());
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(Frostling::SaveSpawnState(first));
        first.Rewind();
        Frostling::ResetFolk();
        Check(Frostling::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(Frostling::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    Frostling::ResetFolk();
    return 0;
}
