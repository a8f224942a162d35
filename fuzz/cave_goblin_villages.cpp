// Fuzz target: the cave goblins' "spawn" element and their saved village state. The first byte
// picks the save version the state is read at (one of each layout), the text up to the next zero
// byte is the spawn element's document, the rest the state. A state that is read saves, reads
// back at the current version and saves again to the same bytes; one that is refused keeps only
// the villages read completely, never more than the stream could hold.
// fuzz-link: game
#include "Source/Game/races/CaveGoblinVillages.h"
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

constexpr int kVersions[] = {SaveVersion::kBoxCorners,
                             SaveVersion::kCaveGoblinVillageSkin,
                             SaveVersion::kCaveGoblinVillageGoblins,
                             SaveVersion::kCaveGoblinVillageStore,
                             SaveVersion::kObjectId64 - 1,
                             SaveVersion::kObjectId64,
                             SaveVersion::kCaveGoblinStateMissing,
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

    CaveGoblinVillages::Reset();
    TiXmlDocument document;
    document.Parse(element.c_str());
    CaveGoblinVillages::LoadParams(document.RootElement());

    bool read = false;
    {
        FileUtils::LoadVersionScope scope(version);
        testsupport::MemoryByteStream in(record);
        read = CaveGoblinVillages::LoadState(in);
    }
    Check(CaveGoblinVillages::GetVillages().size() * static_cast<size_t>(CaveGoblinVillage::MinimumBytes(version)) <=
          record.size());
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(CaveGoblinVillages::SaveState(first));
        first.Rewind();
        CaveGoblinVillages::Reset();
        Check(CaveGoblinVillages::LoadState(first));
        testsupport::MemoryByteStream second;
        Check(CaveGoblinVillages::SaveState(second));
        Check(second.Bytes() == first.Bytes());
    }
    CaveGoblinVillages::Reset();
    return 0;
}
