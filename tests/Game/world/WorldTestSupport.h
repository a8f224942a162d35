// Shared pieces of the world data tests: a fixture that runs in a folder of its own holding the
// game's data files (and a "mods" folder), with an image engine double, a world that is the
// current world, and the core log captured.
#pragma once

#include "Source/Game/render/Borderer.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/Singleton.h"
#include "core/XmlLoader.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Named only: its header would bring the creature names into every world test.
class MonstersManager;

namespace worldtest
{
using Bytes = testsupport::Bytes;

class WorldDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
        GameXmlDataSource::Install();
        CurrentWorld = &world;
        // The game's planet bindings, which the resource stage reports when they are missing.
        dir.Write(World::kResourceBindFile, "<binds/>");
    }
    void TearDown() override
    {
        // The creature registry keeps the world that was current when it was made: it goes with
        // this test's world, so that a later test never reaches into a world already freed.
        IInstance<MonstersManager>::ReleaseInstance();
        CurrentWorld = nullptr;
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        // Linking block types reads the border catalogue of this test's folder: the next test
        // reads its own.
        Borderer::ReleaseInstance();
        IXmlDataSource::Install(nullptr);
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // The game's data files; the resources file also marks the data package.
    void Resources(const std::string& inner)
    {
        dir.Write("data/voduv_resources.xml", "<resources>" + inner + "</resources>");
    }
    void Blocks(const std::string& inner) { dir.Write("data/blocks.xml", "<blocks>" + inner + "</blocks>"); }
    void Templates(const std::string& inner)
    {
        dir.Write("data/templates.xml", "<templates>" + inner + "</templates>");
    }
    // An enabled mod with one data file.
    void Mod(const std::string& name, const std::string& file, const std::string& text)
    {
        if (!std::filesystem::exists(dir / ("mods/" + name + "/data/voduv_resources.xml")))
            dir.Write("mods/" + name + "/data/voduv_resources.xml", "<resources/>");
        dir.Write("mods/" + name + "/" + file, text);
    }
    // Works in the game's own data, content/ of the source tree, from here on.
    void EnterShippedContent()
    {
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::current_path(std::filesystem::path(source) / "content");
    }
    // A file that the engine reports as existing.
    void Exists(const std::u16string& path) { engine.existing.insert(path); }

    // Stages 1 and 4, the two that block tests need.
    void LoadResourcesAndBlocks()
    {
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    }
    // The seven stages in the running game's order, with its arguments.
    void RunLoadingStages()
    {
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.LoadMasks(String("data/masks.xml"));
        world.LoadImages();
        world.InitServices();
    }
    BlockType& Block(const char* name)
    {
        BlockType* type = world.FindBlockTypeByName(HashString(name));
        if (!type)
        {
            ADD_FAILURE() << "no block type " << name;
            static BlockType s_missing;
            return s_missing;
        }
        return *type;
    }
    int32_t ResourceIndex(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    // One block element read on its own, with the given id.
    std::unique_ptr<BlockType> ReadBlock(const std::string& xml, BlockType* base = nullptr, int32_t id = 5)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(xml.c_str())) << xml;
        auto type = std::make_unique<BlockType>();
        type->id = id;
        type->LoadFromXml(document.GetRoot(), &world, base);
        return type;
    }

    FakeImageEngine engine;
    testsupport::TempDir dir;
    World world;
    testsupport::CoreLogCapture log;

private:
    std::filesystem::path m_previous;
};
} // namespace worldtest
