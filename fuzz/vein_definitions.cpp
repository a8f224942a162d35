// Fuzz target: the vein list of a level description (the input, a level document with its
// "blocks" element), read by the vein placer and grown into a small world of ground, water and
// blocks that must stay. Every definition kept has counts within the grid and a known block, and
// placing never changes the grid's size.
// fuzz-link: game
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Source/Game/worldgen/VeinPlacer.h"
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
// Rows 12 to 39 get ground below and rows 0 to 11 are left as Resize made them; the whole grid is
// 48 * 40 = 1920 cells, the bound for the counts checked later.
constexpr int32_t kWidth = 48, kHeight = 40, kHorizon = 12;

PictureFileEngine* Engine()
{
    // Built on the first input and kept for the whole process, so later inputs reuse the same
    // engine and fixed files; only the level document changes between runs.
    static PictureFileEngine* s_engine = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        engine->files[u"data/voduv_resources.xml"] = R"(<resources><resource name="soil"/></resources>)";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        engine->files[u"data/blocks.xml"] = R"(<blocks>
            <block name="dirt" resource="soil" properties="dirt,land"><childs><block name="copper"/></childs></block>
            <block name="stone" properties="dirt,stone,land"><childs><block name="copper"/>
                <block name="iron" properties="spawn_water"/></childs></block>
            <block name="granite" properties="no_break"/><block name="marker" properties="gen_priority"/>
            <block name="sand" properties="sand,can_fall"/><block name="ore"/></blocks>)";
        return engine;
    }();
    return s_engine;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PictureFileEngine* engine = Engine();
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    // Replaces the previous input's document, and must be in place before LevelConfig is made from
    // that path.
    engine->files[u"levels/fuzz.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    {
        World world;
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.Resize(kWidth, kHeight);
        world.SetHorizonRow(kHorizon);
        const char* const ground[] = {"stone", "dirt", "granite", "marker", "sand"};
        // Patches are 8 columns wide and step to the next name every 9 rows, counted from row 0:
        // at row 12, x = 0 gives (0 + 1) % 5, dirt, and x = 8 gives granite. The first band is
        // thus only rows 12 to 17.
        for (int32_t y = kHorizon; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                world.SetFrontBlock(x, y, world.FindBlockTypeIndex(HashString(ground[(x / 8 + y / 9) % 5])), false);
        for (int32_t x = 0; x < kWidth; ++x)
            Water::SetCellWater(world, CellPos{x, kHorizon + 2}, 5);
        new LevelConfig(String("levels/fuzz.xml"));
        // A fixed seed makes the same input grow the same veins, so a failure can be replayed.
        Random::Seed(9);
        VeinPlacer placer;
        placer.Init(world);
        placer.SetStartPoints({CellPos{kWidth / 2, kHorizon}});
        placer.LoadVeins();
        // Checked between loading and placing, so a bad definition stops here before it is used to
        // change the grid.
        for (const VeinDefinition& vein : placer.GetDefinitions())
        {
            Check(world.GetBlockType(vein.block) != nullptr);
            Check(vein.points >= 0 && vein.points <= kWidth * kHeight);
            Check(vein.countMin >= 0 && vein.countMax <= kWidth * kHeight);
        }
        placer.PlaceVeins();
        Check(world.GetWidth() == kWidth && world.GetHeight() == kHeight);
        // The config is released with each input, so the next one starts from its own document.
        LevelConfig::ReleaseInstance();
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
