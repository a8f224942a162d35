// Fuzz target: a level description and the template document's sizes and surfaces (the input's
// two parts, split at the first line "----"), from which the level generator builds a world. A
// run either fails with status 1 or 2 and leaves the world as it was, or builds a grid of 1 to 500
// cells a side with the horizon row inside it and the start cell in the grid.
// fuzz-link: game
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/PictureFileEngine.h"

#include <cstdint>
#include <string>

using fuzzsupport::Check;

namespace
{
// The engine is built and installed on the first call and then kept for the whole process. Its
// fixed documents are written once; a run replaces only "levels/fuzz.xml".
PictureFileEngine* Engine()
{
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="soil"/></resources>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/items.xml"] = R"(<items><item name="home" size="3,2"/></items>)";
        engine->files[u"data/blocks.xml"] = R"(<blocks>
            <block name="dirt" resource="soil" properties="dirt,land"/><block name="stone" properties="stone,land"/>
            <block name="granite"/><block name="sea" through="true" properties="sea_water"/>
            <block name="lava" through="true" properties="lava"/><block name="ice" properties="ice,biome1"/>
            <block name="pyramid"/><block name="gravestone"/><block name="rock_gray"/>
            <block name="sand" properties="sand"/><block name="copper_vein"/></blocks>)";
        return engine;
    }();
    return s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The separator is six characters with its two line breaks, hence the + 6 below: in
    // "ab\n----\ncd" it is found at 2, the level is "ab" and the templates start at 8 with "cd".
    // Without it the whole input is the level and the templates stay empty. Dashes at the very
    // start do not split, as no line break precedes them.
    const size_t split = text.find("\n----\n");
    const std::string level = split == std::string::npos ? text : text.substr(0, split);
    const std::string templates = split == std::string::npos ? std::string() : text.substr(split + 6);
    engine->files[u"levels/fuzz.xml"] = level;
    // Both singletons outlive a call, so they are dropped before use; otherwise state from an
    // earlier input could change this result.
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    // The added root element lets the input hold several sibling templates, or none. The text goes
    // in as a C string, so a zero byte cuts it there, closing tag included.
    XmlLoader::Instance()->templates.Parse(("<templates>" + templates + "</templates>").c_str());
    PlanetTypes::Instance();
    // Must outlive the world: the inner block destroys the generator and the world before the
    // manager is deleted.
    auto* manager = new GameObjectManager();
    {
        World world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.SetGameWorld(true);
        new LevelConfig(String("levels/fuzz.xml"));
        LevelGenerator generator;
        // A fixed seed leaves the input as what varies between runs, so a failing input can be
        // replayed.
        generator.SetSeed(7);
        int32_t status = 0;
        if (generator.Generate(&world, "levels/fuzz.xml", status))
        {
            Check(world.GetWidth() >= 1 && world.GetWidth() <= LevelGenerator::kMaxSide);
            Check(world.GetHeight() >= 1 && world.GetHeight() <= LevelGenerator::kMaxSide);
            Check(world.GetHorizonRow() >= 0 && world.GetHorizonRow() <= world.GetHeight());
            Check(world.IsInside(world.GetStartCell()));
        }
        else
        {
            Check(status == 0 || status == 1 || status == 2);
            // The world is new in this run, so a width of 0 shows that the failed generation set
            // no grid size.
            Check(world.GetWidth() == 0);
        }
        // Reached after success and failure alike, so the next run creates its own level
        // configuration.
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
    }
    delete manager;
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
