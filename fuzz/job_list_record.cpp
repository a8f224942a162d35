// Fuzz target: the job list's record of the world file (jobs, dwarves, counters, crafting queue and
// the creature block) at a version on either side of each of its gates (picked by the first byte),
// in a world that knows one resource and one block. A record that reads is saved, read back into a
// fresh manager and saved again to the same bytes (the time of saving aside); a refused one leaves
// no more jobs or dwarves than its bytes could hold.
// fuzz-link: game
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
const int kJobListVersions[] = {
    SaveVersion::kJobCraftQueue - 1,
    SaveVersion::kJobCraftQueue,
    SaveVersion::kJobRespawnCountdown,
    SaveVersion::kJobObjectId,
    SaveVersion::kCraftQueueProductKey - 1,
    SaveVersion::kCraftQueueProductKey,
    SaveVersion::kJobWorkplace,
    SaveVersion::kJobDwarfCounters,
    SaveVersion::kCraftQueueProgress - 1,
    SaveVersion::kCraftQueueProgress,
    SaveVersion::kJobSaveTime,
    SaveVersion::kCraftQueueStarted,
    SaveVersion::kObjectId64 - 1,
    SaveVersion::kObjectId64,
    SaveVersion::kJobSavedInt - 1,
    SaveVersion::kJobSavedInt,
    SaveVersion::kNamesNotHashes,
    SaveVersion::kJobServiceValue - 1,
    SaveVersion::kJobServiceValue,
    SaveVersion::kCurrent,
};
constexpr size_t kVersionCount = sizeof kJobListVersions / sizeof kJobListVersions[0];

World& FuzzWorld()
{
    static World* s_world = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&fuzzsupport::QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="stone" build="rock"/></resources>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="rock"/></blocks>)";
        auto* world = new World();
        CurrentWorld = world;
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(8, 8);
        return world;
    }();
    CurrentWorld = s_world;
    return *s_world;
}

std::vector<uint8_t> SavedWithoutTime(const AIManager& jobs)
{
    testsupport::MemoryByteStream out;
    fuzzsupport::Check(jobs.SaveState(out));
    std::vector<uint8_t> bytes = out.Bytes();
    bytes.resize(bytes.size() - 4);
    return bytes;
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzWorld();
    GameObjectManager* objects = new GameObjectManager();
    AIManager* jobs = new AIManager();
    bool read;
    {
        FileUtils::LoadVersionScope scope(kJobListVersions[data[0] % kVersionCount]);
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
        read = jobs->LoadState(in);
    }
    // A job entry takes at least 39 bytes, a dwarf entry its name's length word.
    Check(jobs->GetTasks().size() * 39 <= size);
    Check(jobs->GetWorkers().size() * 4 <= size);
    if (read)
    {
        const std::vector<uint8_t> first = SavedWithoutTime(*jobs);
        const size_t taskCount = jobs->GetTasks().size();
        AIManager* again = new AIManager();
        {
            std::vector<uint8_t> whole = first;
            whole.resize(whole.size() + 4, 0);
            testsupport::MemoryByteStream in(whole);
            Check(again->LoadState(in));
        }
        Check(again->GetTasks().size() == taskCount);
        Check(SavedWithoutTime(*again) == first);
    }
    AIManager::ReleaseInstance();
    MonstersManager::ReleaseInstance();
    delete objects;
    Worker::ResetSharedTables();
    XmlLoader::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    return 0;
}
