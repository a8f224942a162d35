// A world with the generator's blocks, a template document with sizes, surfaces, planets and
// humidities, and level descriptions written per test: the ground on which the level generator's
// tests run it.
#pragma once

#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "core/Config.h"
#include "core/XmlLoader.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace gentest
{
// The blocks of the tests: three land layers, the walls, sea, lava, ice and the features' blocks.
inline const char* const kBlocks = R"(
    <block name="dirt" resource="soil" properties="dirt,land"/>
    <block name="stone" resource="rubble" properties="stone,land"/>
    <block name="deep" resource="rubble" properties="stone,land"/>
    <block name="granite" properties="no_break"/>
    <block name="sea" through="true" properties="sea_water,no_break"/>
    <block name="lava" through="true" properties="lava,no_break"/>
    <block name="ice" resource="rubble" properties="ice"/>
    <block name="sand" resource="soil" properties="sand"/>
    <block name="pyramid" resource="rubble"/>
    <block name="gravestone" resource="rubble"/>
    <block name="rock_gray" resource="rubble"/>
    <block name="grass" resource="soil"/>)";

// The template document of the tests; surfaces, when given, replace the one plain surface.
inline std::string TemplatesDocument(const std::string& surfaces = R"(<surface block="grass" range="3"/>)")
{
    return R"(<sizes><small value="120,80"/><square value="150"/><wide value="200,60"/><tall value="600,90"/>
        <negative value="-1,90"/><three value="1,2,3"/><words value="abc,40"/></sizes>
        <surfaces>)" +
           surfaces + R"(</surfaces>
        <planets><planet id="1" name="sandy" temp="hot" landscape="none"/>
            <planet id="3" name="meadow" temp="normal" landscape="hills"/>
            <planet id="4" name="frost" temp="cold" landscape="none"/></planets>
        <humidity><wet><waterPondsArea value="30%"/><waterPondsHeight value="2,3"/>
            <waterPondsWidth value="6,8"/></wet></humidity>)";
}

class GeneratorTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="soil"/><resource name="rubble"/>)");
        Blocks(kBlocks);
        dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/></items>)");
        UseTemplates(TemplatesDocument());
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.SetGameWorld(true);
        Config* config = Config::Instance();
        config->hillbase = vec2i(10, 14);
        config->hillmaxheight = vec2i(4, 6);
        config->hillelevation = vec2i(1, 2);
        // Water freezes 60 rows above the horizon on normal planets; cold ones freeze from it.
        config->tcoldline = 0;
        config->tnormalline = 60;
        config->thotline = 90;
    }
    void TearDown() override
    {
        LevelConfig::ReleaseInstance();
        Config::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
        LevelPrism::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // A new template document, read again with the planet types.
    void UseTemplates(const std::string& inner)
    {
        Templates(inner);
        XmlLoader::ReleaseInstance();
        PlanetTypes::ReleaseInstance();
        PlanetTypes::Instance();
    }
    // A level description "levels/NAME.xml": the level element's attributes, its parameters and
    // what follows them (the blocks element by default).
    void Level(const std::string& name, const std::string& attributes, const std::string& params,
               const std::string& rest = "<blocks/>")
    {
        dir.Write("levels/" + name + ".xml", "<level name=\"" + name + "\" " + attributes + "><params>" + params +
                                                 "</params>" + rest + "</level>");
    }
    // Runs the generator on the level with the seed; the level's configuration becomes current.
    bool Run(const std::string& name, uint32_t seed = 5)
    {
        const std::string path = "levels/" + name + ".xml";
        new LevelConfig(String(path.c_str()));
        generator = LevelGenerator();
        generator.SetSeed(seed);
        status = 0;
        return generator.Generate(&world, path, status);
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    // The first row from the top with a front block in the column; the height when none.
    int32_t Surface(int32_t x) const
    {
        int32_t y = 0;
        while (y < world.GetHeight() && world.GetFrontBlockIndex(x, y) < 0)
            ++y;
        return y;
    }

    LevelGenerator generator;
    int32_t status = 0;
};
} // namespace gentest
