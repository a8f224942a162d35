// What the player sees of the world: a small world of the shipped blocks and pictures drawn by
// the world's passes through the headless engine, compared with committed frames (golden/) within
// a small tolerance. QM_FRAME_DIR keeps the frames drawn; a changed picture is looked at before its
// frame replaces the committed one. The same frames drawn from the atlas pages of the built
// main.pak (gfx_atlas) compare with the same committed frames.
#include "Source/Game/app/Game.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engImage.h"
#include "framework/engImageData.h"
#include "tests/Game/world/ShippedWorldSetUp.h"
#include "tests/Tarnex/Render/PixelCheck.h"
#include "tests/framework/HeadlessFrameSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
using pixeltest::PixelAt;

// A cave under the horizon: dirt over stone, a stone wall behind its open part with a pool of
// water, a torch, a copper vein, lava, sand and ice.
const std::vector<std::string> kCave = {"........", "........", "dddwwddd", "dswwwwsd", "ss~~~tcs", "sslsaiss"};

class WorldDrawnFrameTest : public HeadlessFrameFixture
{
protected:
    vec2i ScreenSize() const override { return {320, 240}; }
    virtual bool FromAtlas() const { return false; }
    void SetUp() override
    {
        const std::filesystem::path source(std::getenv("QM_SOURCE_DIR"));
        std::filesystem::copy(source / "content" / "gfx", "gfx", std::filesystem::copy_options::recursive);
        std::filesystem::copy(source / "content" / "data", "data", std::filesystem::copy_options::recursive);
        std::filesystem::copy(source / "tests" / "Game" / "world" / "golden", "golden",
                              std::filesystem::copy_options::recursive);
        if (FromAtlas())
        {
            // The built pack, which carries the atlas pages, mounted as the game mounts it.
            const std::filesystem::path pak =
                std::filesystem::path(std::getenv("XDG_DATA_HOME")).parent_path() / "main.pak";
            EXPECT_TRUE(std::filesystem::exists(pak)) << "main.pak is not built at " << pak;
            if (std::filesystem::exists(pak))
                std::filesystem::copy(pak, "main.pak");
            // A mod's own picture, named like a packed one inside the mod's folder.
            std::filesystem::create_directories("mods/extra/gfx/level_tiles");
            std::filesystem::copy("gfx/level_tiles/dirt.png", "mods/extra/gfx/level_tiles/dirt.png");
        }
        HeadlessFrameFixture::SetUp();
        worldtest::LoadShippedWorld(world);
        // The frames are of 40-unit cells, whatever the shipped tuning says.
        Config::Instance()->blocksize = 40;
        AtlasTool::Instance();
    }
    void TearDown() override
    {
        worldtest::ReleaseDrawingServices();
        world.ClearContents();
        world.Reset();
        CurrentWorld = nullptr;
        Backgrounds::ReleaseInstance();
        Parallax::ReleaseInstance();
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        ModSystem::ClearModList();
        HeadlessFrameFixture::TearDown();
    }

    void Put(int32_t x, int32_t y, const char* front, const char* back = nullptr)
    {
        WorldCell* cell = world.GetCell(x, y);
        cell->flags = 0;
        if (front)
            cell->front = static_cast<int16_t>(world.FindBlockTypeByName(HashString(front))->id);
        if (back)
            cell->back = static_cast<int16_t>(world.FindBlockTypeByName(HashString(back))->id);
    }
    // Rows: "." open, "d" dirt, "s" stone, "a" sand, "i" ice, "c" copper vein, "l" lava, "w" a
    // stone wall behind open air, "~" water in front of a wall, "t" a torch on a wall, "h" hidden.
    void Build(const std::vector<std::string>& rows)
    {
        world.Reset();
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()) + 8);
        for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y)
            for (int32_t x = 0; x < static_cast<int32_t>(rows[0].size()); ++x)
            {
                const char k = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
                switch (k)
                {
                case 'd': Put(x, y, "dirt"); break;
                case 's': Put(x, y, "stone"); break;
                case 'a': Put(x, y, "sand"); break;
                case 'i': Put(x, y, "ice"); break;
                case 'c': Put(x, y, "copper_vein"); break;
                case 'l': Put(x, y, "lava"); break;
                case 'w': Put(x, y, nullptr, "stone_wall"); break;
                case '~':
                    Put(x, y, nullptr, "stone_wall");
                    world.GetCell(x, y)->water = 0x9F;
                    break;
                case 't': Put(x, y, "torch", "stone_wall"); break;
                case 'h': break;
                default: Put(x, y, nullptr); break;
                }
                world.GetCell(x, y)->variants = static_cast<uint8_t>((x * 7 + y * 3) & 0x11);
            }
        world.UpdateAllNeighbourMasks();
    }
    std::shared_ptr<Tarnex::ITextureData> DrawWorld()
    {
        world.SetScreenSize(320, 240);
        world.SetCameraOffset(0.0f, 0.0f);
        Scale::Instance()->SetIndex(0);
        world.UpdateView();
        // The clouds of the sky take their places from the generator.
        Random::Seed(5489u);
        auto frame = Frame([&] {
            world.DrawSky();
            world.DrawGrid();
            world.DrawBackWater();
            world.DrawWater();
            Render::Instance()->DrawLayers(0, Render::kLastLayer, &world);
            world.DrawOverlay();
        });
        auto& sdl = static_cast<Tarnex::SDLRenderSystem&>(*engine->GetGraphics()->RenderSystem());
        RecordProperty("batches", std::to_string(sdl.GetStats().drawCalls));
        return frame;
    }
    // The share of pixels that differ from the committed frame by more than the tolerance in a
    // channel; 1 when the frame is missing or of another size.
    double Difference(const Tarnex::ITextureData& frame, const std::string& golden, int tolerance)
    {
        engImageData expected(golden);
        if (!expected.IsLoaded() || expected.GetSize() != vec2i(320, 240))
        {
            ADD_FAILURE() << "no committed frame " << golden;
            return 1.0;
        }
        int differing = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
            {
                const Tarnex::Color a = PixelAt(frame, x, y);
                const Color4i b = expected.GetPixel({x, y});
                differing += std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
                             std::abs(a.b - b.b) > tolerance;
            }
        return differing / (320.0 * 240.0);
    }

    World world;
};

class WorldDrawnFrameFromAtlasTest : public WorldDrawnFrameTest
{
protected:
    bool FromAtlas() const override { return true; }
};
} // namespace

TEST_F(WorldDrawnFrameTest, ADayLitCaveWithWaterLavaAndOre)
{
    // The horizon is row 1: the sky shows above the line under row 1.
    Build(kCave);
    world.SetHorizonRow(1);
    world.RebuildStaticLightsTree();
    auto frame = DrawWorld();
    ASSERT_NE(frame, nullptr);
    EXPECT_LT(Difference(*frame, "golden/world_day.png", 6), 0.005);
}

TEST_F(WorldDrawnFrameTest, TheSameCaveAtNightLitByItsLava)
{
    // Night: the sky is the night sky and daylight is tinted deep blue; the lava (a light of radius
    // 4) lights the cells around it, those far from it take the night's blue.
    Build(kCave);
    world.SetHorizonRow(1);
    world.GetRunningState().daySkyAlpha = 0;
    world.GetRunningState().nightSkyAlpha = 255;
    world.SetAmbientColour(Color3i(40, 50, 110));
    world.AddBlockLight(CellPos{2, 5}, *world.FindBlockTypeByName(HashString("lava")));
    world.RebuildStaticLightsTree();
    auto frame = DrawWorld();
    ASSERT_NE(frame, nullptr);
    EXPECT_LT(Difference(*frame, "golden/world_night.png", 6), 0.005);
}

TEST_F(WorldDrawnFrameFromAtlasTest, TheCaveLooksTheSameDrawnFromOneAtlasPage)
{
    Build(kCave);
    world.SetHorizonRow(1);
    world.RebuildStaticLightsTree();
    auto frame = DrawWorld();
    ASSERT_NE(frame, nullptr);
    EXPECT_LT(Difference(*frame, "golden/world_day.png", 6), 0.005);

    // Every picture of the cave's blocks and the edge shading is a rectangle of the one page.
    const Tarnex::ResourceDB& resources = *engine->GetResources();
    std::vector<int> pages;
    resources.FindByName(u"gfx_atlas/world0.png", pages);
    ASSERT_EQ(pages.size(), 1u);
    for (const char* name : {"dirt", "stone", "sand", "ice", "copper_vein", "lava", "torch", "stone_wall"})
    {
        const BlockType* type = world.FindBlockTypeByName(HashString(name));
        ASSERT_NE(type, nullptr) << name;
        for (const auto& image : type->GetImages())
            EXPECT_EQ(resources.GetParent(image->GetHandle()), pages[0]) << name;
    }
    // A mod's loose picture, even one named like a packed picture inside its folder, is its own.
    engImage loose;
    ASSERT_TRUE(loose.LoadFromPath(u"mods/extra/gfx/level_tiles/dirt.png"));
    ASSERT_GE(loose.GetHandle(), 0);
    EXPECT_NE(resources.GetParent(loose.GetHandle()), pages[0]);
    EXPECT_EQ(loose.GetSize(), vec2i(32, 32));
}

TEST_F(WorldDrawnFrameFromAtlasTest, TheNightCaveLooksTheSameDrawnFromOneAtlasPage)
{
    Build(kCave);
    world.SetHorizonRow(1);
    world.GetRunningState().daySkyAlpha = 0;
    world.GetRunningState().nightSkyAlpha = 255;
    world.SetAmbientColour(Color3i(40, 50, 110));
    world.AddBlockLight(CellPos{2, 5}, *world.FindBlockTypeByName(HashString("lava")));
    world.RebuildStaticLightsTree();
    auto frame = DrawWorld();
    ASSERT_NE(frame, nullptr);
    EXPECT_LT(Difference(*frame, "golden/world_night.png", 6), 0.005);
}
