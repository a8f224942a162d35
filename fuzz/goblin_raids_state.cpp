// Fuzz target: the goblin raids' spawn element and their saved block in the creature block. The
// first byte picks the save version the block is read at (one of each loot layout and the project's
// own files before the raids), the text up to the next zero byte is the spawn element's document,
// the rest the block. A block that is read saves, reads back at the current version and saves
// again to the same bytes; the loot never holds a resource that is not defined, nor more entries
// than the stream could hold.
// fuzz-link: game
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Goblin.h"
#include "Source/Game/races/GoblinCommander.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kRaidVersions[] = {SaveVersion::kGoblinLootHashes - 1,
                                 SaveVersion::kGoblinLootHashes,
                                 SaveVersion::kObjectId64,
                                 SaveVersion::kNamesNotHashes,
                                 SaveVersion::kGoblinSpawnStateMissing,
                                 SaveVersion::kGoblinSpawnState - 1,
                                 SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kRaidVersions);

    GoblinCommander::ReleaseInstance();
    GoblinCommander::Params() = GoblinRaidParams();
    TiXmlDocument document;
    document.Parse(input.element.c_str());
    Goblin::LoadSpawnParams(document.RootElement());
    Check(GoblinCommander::Instance()->GetCampCell() == vec2i(0, 0));

    bool read = false;
    {
        FileUtils::LoadVersionScope scope(input.version);
        testsupport::MemoryByteStream in(input.record);
        read = Goblin::LoadSpawnState(in);
    }
    const std::vector<int32_t>& loot = GoblinCommander::Instance()->GetLoot();
    Check(loot.size() * 4 <= input.record.size());
    for (int32_t resource : loot)
        Check(VoduvResource::Get(resource) != nullptr);
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(Goblin::SaveSpawnState(first));
        first.Rewind();
        GoblinCommander::ReleaseInstance();
        Check(Goblin::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(Goblin::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    GoblinCommander::ReleaseInstance();
    GoblinCommander::Params() = GoblinRaidParams();
    return 0;
}
