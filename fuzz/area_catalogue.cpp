// Fuzz target: an area file as the area catalogue meets it. The input is "levels/fuzz.map" (an
// int32 version and a world stream); the catalogue reads its header and variables, and an area it
// hands out is loaded whole with a game world as reference, stretched by its region marks and
// pasted into that world's middle as the level generator does. The game world keeps its size.
// fuzz-link: game
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/AreaLoader.h"
#include "core/CoreServices.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

namespace
{
constexpr int32_t kWidth = 40, kHeight = 30;

PictureFileEngine* Engine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="soil"/></resources>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/items.xml"] = R"(<items><item name="home" size="3,2"/></items>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks><block name="dirt" resource="soil"/>
            <block name="stone"/><block name="pyramid"/></blocks>)";
        return engine;
    }();
    return s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    engine->files[u"levels/fuzz.map"] = std::string(reinterpret_cast<const char*>(data), size);
    {
        World world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Create(kWidth, kHeight);
        Random::Seed(3);
        AreaLoader loader;
        loader.Scan();
        for (int32_t misses = 0; misses < 3;)
        {
            AreaLoader::AreaInfo* area = loader.PickNext();
            if (!area)
            {
                ++misses;
                continue;
            }
            Check(area->world != nullptr && !area->excluded);
            if (!area->world->LoadFromFile(area->path, &world))
                continue;
            area->world->StretchByRegionMarks();
            const auto rect = World::AreaRect(*area->world);
            Check(rect[2] >= 0 && rect[3] >= 0 && rect[0] + rect[2] <= area->world->GetWidth() &&
                  rect[1] + rect[3] <= area->world->GetHeight());
            world.PasteArea(kWidth / 2, kHeight / 2, *area->world, false, -1);
            loader.MarkUsed(area->name, area->path);
        }
        Check(world.GetWidth() == kWidth && world.GetHeight() == kHeight);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
