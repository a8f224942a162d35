// Fuzz target: the job list's record of the world file (jobs, dwarves, counters, crafting queue and
// the creature block) at any save version the first two bytes pick, through a stream with a read
// window, in a world that knows one resource and one block. A record that reads is saved, read back
// into a fresh manager and saved again to the same bytes (the time of saving aside); a refused one
// leaves no more jobs or dwarves than its bytes could hold.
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
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{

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
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    FuzzWorld();
    GameObjectManager* objects = new GameObjectManager();
    AIManager* jobs = new AIManager();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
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
