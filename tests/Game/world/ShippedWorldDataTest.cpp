// The game's own world data as shipped in content/: every loading stage reads it without a
// warning, every name in it resolves, and it holds the blocks a world needs to start.
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/WorldVisuals.h"
#include "core/XmlParam.h"
#include "framework/engFileSys.h"
#include "framework/engParticleEmitterRef.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using worldtest::WorldDataTest;

namespace
{
class ShippedWorldDataTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        EnterShippedContent();
    }
    static void ExpectKnownProperties(const Properties& properties, const std::string& owner)
    {
        for (const PropertyValue& record : properties.Values())
            EXPECT_NE(record.key, Prop_none) << owner << ": unknown property '" << record.name << "'";
    }
    static size_t CountElements(const char* file, const char* name)
    {
        engXml document;
        EXPECT_TRUE(document.LoadFile(file)) << file;
        size_t count = 0;
        for (engXmlNode e = document.GetRoot().GetChild(name); e.IsValid(); e = e.GetNextNamed(name))
            ++count;
        return count;
    }
};
} // namespace

TEST_F(ShippedWorldDataTest, EveryStageLoadsWithoutAWarning)
{
    RunLoadingStages();
    EXPECT_EQ(log.Count(CoreServices::kWarning) + log.Count(CoreServices::kError), 0)
        << (log.lines.empty() ? std::string() : log.lines.front());

    EXPECT_EQ(world.GetResources().size(), CountElements("data/voduv_resources.xml", "resource"));
    for (const VoduvResource& r : world.GetResources())
    {
        ExpectKnownProperties(r.properties, std::string(r.name.Text()));
        EXPECT_EQ(r.buildName.Hash(), 0u) << r.name.Text() << " builds a block that does not exist";
        EXPECT_FALSE(r.planets.empty()) << r.name.Text();
    }
    EXPECT_EQ(world.GetRecipes().size(), CountElements("data/recipes.xml", "recipe")) << "every product exists";
    for (const Recipe& recipe : world.GetRecipes())
        EXPECT_NE(recipe.ingredients.empty(), true) << recipe.name.Text();
    ASSERT_FALSE(world.GetItems().empty());
    for (const Ref<Item>& item : world.GetItems())
        ExpectKnownProperties(item->properties, std::string(item->name.Text()));
    for (const std::shared_ptr<BlockType>& type : world.GetBlockTypes())
        ExpectKnownProperties(type->properties, std::string(type->name.Text()));
    EXPECT_EQ(world.GetMasks().size(), CountElements("data/masks.xml", "mask"));
    EXPECT_EQ(world.GetUndergroundLayers().size(), 1u);
    EXPECT_GE(world.GetDirtIndex(), 0);
    EXPECT_GE(world.GetSandIndex(), 0);
    EXPECT_GE(world.GetLavaIndex(), 0);
    for (size_t i = 0; i < World::kEmitterNames.size(); ++i)
        EXPECT_NE(world.GetWorldEmitter(i), nullptr) << World::kEmitterNames[i];
}

TEST_F(ShippedWorldDataTest, TheBlocksAWorldNeedsToStart)
{
    LoadResourcesAndBlocks();
    EXPECT_TRUE(Block("sand").HasProperty(Prop_fall));
    EXPECT_TRUE(Block("lava").HasProperty(Prop_lava));
    EXPECT_TRUE(Block("water").HasProperty(Prop_water));
    EXPECT_EQ(Block("water").children.size(), 2u) << "its tiles";
    EXPECT_TRUE(Block("ice").HasProperty(Prop_ice));
    EXPECT_EQ(Block("stone_wall").drawLayer, BlockType::kDrawBack);
    EXPECT_EQ(Block("stone_wall").atlasPath, "gfx/atlas/stone_wall");
    EXPECT_EQ(Block("stone_wall").atlasElement, 0) << "the wall atlas's \"block\" tiles";
    EXPECT_TRUE(Block("torch").HasProperty(Prop_light));
    EXPECT_EQ(Block("torch").backneed, 1);
    EXPECT_EQ(Block("torch").buildMask.size(), 9u);
    EXPECT_EQ(Block("door_left").properties.FindValue(Prop_door).bits, PropertyValue::DirLeft);
    EXPECT_EQ(Block("door_right").properties.FindValue(Prop_door).bits, PropertyValue::DirRight);
    EXPECT_EQ(Block("door_right").cornerGroup, 7);
    BlockType& column = Block("stone_column");
    EXPECT_EQ(column.shapeKind, BlockType::kShapeColumn);
    EXPECT_EQ(column.top, Block("topstone_column").id);
    EXPECT_EQ(column.pillar, Block("pillarstone_column").id);
    EXPECT_EQ(column.bottom, Block("bottomstone_column").id);
    EXPECT_TRUE(Block("cave_mushroom").HasProperty(Prop_plant));
    BlockType& vein = Block("copper_vein");
    ASSERT_EQ(vein.drops.size(), 2u);
    EXPECT_EQ(vein.firstDropResourceIndex, ResourceIndex("copper_ore"));
    EXPECT_EQ(vein.drops[0].maximum, 3);
    EXPECT_FLOAT_EQ(vein.drops[1].chance, 50.0f);
    for (const char* block : {"dirt", "stone", "sand", "ice", "stone_wall", "stone_column", "torch", "door"})
    {
        const VoduvResource* r = VoduvResource::FindByName(HashString(block));
        ASSERT_NE(r, nullptr) << block;
        EXPECT_EQ(r->GetBlockType(), &Block(block)) << block;
    }
    EXPECT_EQ(Block("dirt").build, 1) << "it drops a block resource";
}

TEST_F(ShippedWorldDataTest, OnePlanetWithItsLevelFile)
{
    const std::vector<PlanetType>& planets = PlanetTypes::Instance()->GetTypes();
    ASSERT_EQ(planets.size(), 1u);
    EXPECT_EQ(planets[0].id, 1);
    EXPECT_TRUE(planets[0].isDefault);
    EXPECT_TRUE(engFileSys::Instance()->IsFileExist(std::string(planets[0].file))) << planets[0].file;
    EXPECT_TRUE(engFileSys::Instance()->IsFileExist(std::string(planets[0].fileHlk))) << planets[0].fileHlk;
    engXml level;
    ASSERT_TRUE(level.LoadFile(std::string(planets[0].file)));
    EXPECT_EQ(XmlParam::ReadString(level.GetRoot(), "params/planetType", String()) == planets[0].name.Text(), true);
}

TEST_F(ShippedWorldDataTest, LevelFilesNameThePlanetAndTheStartAreaLoads)
{
    RunLoadingStages();
    for (const char* file : {"levels/default.xml", "levels/1.xml"})
    {
        LevelConfig* level = new LevelConfig(String(file));
        EXPECT_EQ(level->GetPlanetIndex(), 1) << file;
        EXPECT_EQ(level->GetTemperatureIndex(), 1) << file;
    }
    LevelConfig::ReleaseInstance();
    World area;
    ASSERT_TRUE(area.LoadFromFile("levels/start.map", &world));
    EXPECT_EQ(area.GetWidth(), 6);
    EXPECT_EQ(area.GetFrontBlockIndex(0, 3), world.FindBlockTypeByName(HashString("stone"))->id);
    EXPECT_EQ(area.GetFrontBlockIndex(0, 4), world.FindBlockTypeByName(HashString("dirt"))->id);
}
