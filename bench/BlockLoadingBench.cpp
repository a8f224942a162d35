// The block stage on mod-sized data: N top-level blocks, each with two children, every fourth one
// importing the children of a block further down the file, every one with a two-entry drop list,
// beside N resources that build them. Measured against parsing the same block file alone, so that
// the numbers show what the stage adds to the XML reading, and over N to show how it scales (the
// resource links and the "import_from" look-ups are linear scans).
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <string>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
std::string BlockFile(int count)
{
    std::string text = "<blocks>";
    for (int i = 0; i < count; ++i)
    {
        const std::string name = "block" + std::to_string(i);
        text += "<block name=\"" + name + "\" file=\"gfx/" + name +
                "\" extract=\"2\" properties=\"stony,light=3\" "
                "resource=\"res" +
                std::to_string((i + 1) % count) + "-1|3-50,res" + std::to_string(i) + "\">";
        text += i % 4 == 0 && i + 1 < count ? "<childs import_from=\"block" + std::to_string(count - 1) + "\">"
                                            : std::string("<childs>");
        text += "<block name=\"left\"/><block name=\"right\"/></childs></block>";
    }
    return text + "</blocks>";
}

std::string ResourceFile(int count)
{
    std::string text = "<resources>";
    for (int i = 0; i < count; ++i)
        text += "<resource name=\"res" + std::to_string(i) + "\" application=\"block\" build=\"block" +
                std::to_string(i) + "\"/>";
    return text + "</resources>";
}

struct BlockData
{
    PictureFileEngine engine;
    World world;

    explicit BlockData(int count)
    {
        engSetEngine(&engine);
        CoreServices::SetLog([](int, std::string_view) {});
        engine.files[u"data/voduv_resources.xml"] = ResourceFile(count);
        engine.files[u"data/resource_bind.xml"] = "<binds/>";
        engine.files[u"data/blocks.xml"] = BlockFile(count);
        CurrentWorld = &world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
    }
    ~BlockData()
    {
        CurrentWorld = nullptr;
        CoreServices::SetLog(nullptr);
        engSetEngine(nullptr);
    }
};

void BM_LoadBlocks(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BlockData data(count);
    for (auto _ : state)
    {
        data.world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        benchmark::DoNotOptimize(data.world.GetBlockTypes().data());
    }
    state.SetComplexityN(count);
    state.counters["types"] = static_cast<double>(data.world.GetBlockTypes().size());
}
BENCHMARK(BM_LoadBlocks)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ParseBlockFileOnly(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    BlockData data(count);
    for (auto _ : state)
    {
        engXml document;
        benchmark::DoNotOptimize(document.LoadFile("data/blocks.xml"));
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ParseBlockFileOnly)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
} // namespace
