// The game's own world data as shipped in content/: every loading stage reads it without a
// warning, every name in it resolves, and it holds the blocks a world needs to start.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/races/Beholder.h"
#include "Source/Game/races/DigWormSpawner.h"
#include "Source/Game/races/YetiNew.h"
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldVisuals.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "Source/Game/worldgen/SchemeWorld.h"
#include "core/Config.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SimpleVariant.h"
#include "core/XmlParam.h"
#include "framework/engFileSys.h"
#include "framework/engParticleEmitterRef.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>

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
    // The entries the resource file makes: one per definition, and one more per colour after the
    // first of a "colors" list.
    static size_t CountResourceEntries()
    {
        engXml document;
        EXPECT_TRUE(document.LoadFile("data/voduv_resources.xml"));
        size_t count = 0;
        for (engXmlNode e = document.GetRoot().GetChild("resource"); e.IsValid(); e = e.GetNext())
        {
            ++count;
            const char* colours = e.GetChild("colors").GetText();
            std::vector<String> pieces;
            String(colours ? colours : "").Split(',', pieces);
            count += pieces.size() >= 6 ? pieces.size() / 3 - 1 : 0;
        }
        return count;
    }
};
} // namespace

TEST_F(ShippedWorldDataTest, EveryStageLoadsWithoutAWarning)
{
    RunLoadingStages();
    EXPECT_EQ(log.Count(CoreServices::kWarning) + log.Count(CoreServices::kError), 0)
        << (log.lines.empty() ? std::string() : log.lines.front());

    EXPECT_EQ(world.GetResources().size(), CountResourceEntries());
    EXPECT_GT(world.GetResources().size(), CountElements("data/voduv_resources.xml", "resource"))
        << "the shipped colour variants";
    for (const VoduvResource& r : world.GetResources())
    {
        ExpectKnownProperties(r.properties, std::string(r.name.Text()));
        EXPECT_EQ(r.buildName.Hash(), 0u) << r.name.Text() << " builds a block that does not exist";
        EXPECT_FALSE(r.planets.empty()) << r.name.Text();
    }
    EXPECT_EQ(world.GetRecipes().size(), CountElements("data/recipes.xml", "recipe")) << "every product exists";
    for (const Recipe& recipe : world.GetRecipes())
        EXPECT_FALSE(recipe.ingredients.empty() && recipe.randomGroups.empty()) << recipe.name.Text();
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

// Saves key a resource's stock and a cell's block by name: a name defined twice would give the
// second definition's stock and cells to the first on every load.
TEST_F(ShippedWorldDataTest, EveryResourceAndBlockNameIsDefinedOnce)
{
    RunLoadingStages();
    std::map<uint32_t, std::string> resources;
    for (const VoduvResource& r : world.GetResources())
    {
        const auto [first, fresh] = resources.emplace(HashNoCaseSdbm(r.name.Text().c_str()), r.name.Text());
        EXPECT_TRUE(fresh) << r.name.Text() << " shares its save key with " << first->second;
    }
    std::map<uint32_t, std::string> blocks;
    for (const std::shared_ptr<BlockType>& type : world.GetBlockTypes())
    {
        const auto [first, fresh] = blocks.emplace(type->name.Hash(), type->name.Text());
        EXPECT_TRUE(fresh) << "the block " << type->name.Text() << " is defined twice";
    }
}

// A staff casts what its "ammo" names: each name is a shipped spell charge (an elixir with an
// attack), and the spell a charge names has its item, without which the cast does nothing.
TEST_F(ShippedWorldDataTest, EveryStaffsAmmunitionIsASpellChargeWhoseSpellHasItsItem)
{
    RunLoadingStages();
    int staffs = 0;
    for (const VoduvResource& staff : world.GetResources())
    {
        if (!staff.HasProperty(Prop_magic_staff))
            continue;
        ++staffs;
        std::vector<String> names;
        staff.GetParam("ammo").Split(',', names);
        EXPECT_FALSE(names.empty()) << staff.name.Text();
        for (const String& name : names)
        {
            const VoduvResource* charge = world.GetResource(world.FindResourceIndex(HashString(name)));
            ASSERT_NE(charge, nullptr) << staff.name.Text() << " names " << name.c_str();
            EXPECT_TRUE(charge->HasProperty(Prop_magic_elexir) && charge->HasProperty(Prop_attack)) << name.c_str();
            if (!charge->HasProperty(Prop_magic_item))
                continue;
            const std::vector<PropertyEnum>& spells =
                charge->properties.FindValue(static_cast<PropertyEnum>(Prop_magic_item)).props;
            ASSERT_FALSE(spells.empty()) << name.c_str();
            EXPECT_NE(world.FindItemWithProperty(static_cast<int32_t>(spells.front())), nullptr) << name.c_str();
        }
    }
    EXPECT_GE(staffs, 2) << "the healing and the transforming staff";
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
    // The wheat crop names its skeleton and its stage animations, and yields its grain.
    BlockType& wheat = Block("wheat");
    EXPECT_TRUE(wheat.HasProperty(Prop_plant));
    EXPECT_EQ(std::string(wheat.properties.GetString(Prop_param1).c_str()), "wheat");
    EXPECT_EQ(std::string(wheat.properties.GetString(Prop_param6).c_str()), "frozen");
    EXPECT_EQ(wheat.firstDropResourceIndex, ResourceIndex("wheat"));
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
    // The floors the generator lays under its shrines, above and below the horizon.
    for (const char* floor : {"stone_dirt", "stone_china"})
        EXPECT_GE(world.FindBlockTypeIndex(HashString(floor)), 0) << floor;
}

TEST_F(ShippedWorldDataTest, TheShippedPlanetsWithTheirLevelFiles)
{
    const std::vector<PlanetType>& planets = PlanetTypes::Instance()->GetTypes();
    ASSERT_EQ(planets.size(), 5u);
    // The frozen, forest, deep and windy planets after greenvale, each on greenvale's scenery, each with
    // a level file that names it.
    const struct
    {
        int32_t id;
        const char* name;
    } others[] = {{5, "frostvale"}, {2, "wildwood"}, {3, "stonedeep"}, {4, "skyreach"}};
    for (size_t i = 0; i < std::size(others); ++i)
    {
        const PlanetType& planet = planets[i + 1];
        SCOPED_TRACE(others[i].name);
        EXPECT_EQ(planet.id, others[i].id);
        EXPECT_EQ(planet.name.Text(), String(others[i].name));
        EXPECT_FALSE(planet.isDefault);
        EXPECT_EQ(PlanetTypes::Instance()->GetBaseName(planet.id), String("greenvale")) << "its scenery";
        engXml file;
        ASSERT_TRUE(file.LoadFile(std::string(planet.file)));
        EXPECT_EQ(XmlParam::ReadString(file.GetRoot(), "params/planetType", String()) == planet.name.Text(), true);
        EXPECT_TRUE(engFileSys::Instance()->IsFileExist(std::string(planet.fileHlk))) << planet.fileHlk;
    }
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
    EXPECT_EQ(area.GetWidth(), 40);
    EXPECT_EQ(area.GetHorizonRow(), 8);
    EXPECT_EQ(area.GetFrontBlockIndex(0, 9), world.FindBlockTypeByName(HashString("dirt"))->id);
    EXPECT_EQ(area.GetFrontBlockIndex(0, 12), world.FindBlockTypeByName(HashString("stone"))->id);
    EXPECT_EQ(area.GetBackBlockIndex(12, 16), world.FindBlockTypeByName(HashString("stone_wall"))->id);
    EXPECT_EQ(area.GetCell(12, 16)->water, 0x9F) << "the cave's pool";
}

// With QM_START_AREA set to a file, writes the start area of a new game there (the shipped one is
// content/levels/start.map): a strip of land under the sky, dirt over stone with sand, copper and
// ice, a cave behind stone walls holding a pool of water and a torch, and lava deeper down; the
// land near the surface and the cave explored. Made by the game's own save code.
TEST_F(ShippedWorldDataTest, WritesTheStartAreaWhenAsked)
{
    const char* path = std::getenv("QM_START_AREA");
    if (!path)
        GTEST_SKIP() << "QM_START_AREA not set";
    RunLoadingStages();
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    World& area = world;
    area.Create(40, 28);
    area.ResetAreaProperties();
    area.SetHorizonRow(8);
    for (int32_t y = 0; y < 28; ++y)
        for (int32_t x = 0; x < 40; ++x)
        {
            WorldCell& cell = *area.GetCell(x, y);
            cell.variants = static_cast<uint8_t>((x * 7 + y * 3) & 0x11);
            if (y <= 8)
            {
                cell.flags = 0;
                continue;
            }
            const bool cave = y >= 13 && y <= 17 && x >= 8 && x <= 20;
            const bool explored = y <= 14 || cave || (y <= 18 && x >= 7 && x <= 21);
            cell.flags = explored ? 0 : CellFlags::kHidden;
            if (cave)
            {
                cell.back = id("stone_wall");
                if (y >= 16 && x >= 10 && x <= 16)
                    cell.water = 0x9F;
                continue;
            }
            const char* block = y <= 11 ? "dirt" : "stone";
            if (y >= 10 && y <= 11 && x >= 25 && x <= 30)
                block = "sand";
            else if (y >= 13 && y <= 14 && x >= 32 && x <= 35)
                block = "ice";
            else if (y >= 12 && (x * 5 + y * 11) % 23 == 0)
                block = "copper_vein";
            else if (y >= 20 && y <= 21 && x >= 26 && x <= 30)
                block = "lava";
            cell.front = id(block);
        }
    area.GetCell(19, 15)->front = id("torch");
    area.SetStartCell(CellPos{14, 12});
    WorldArea start;
    start.name = String("start");
    area.GetAreas().push_back(start);
    ASSERT_TRUE(area.SaveToFile(path));
}

// The hand-made areas the level generator may paste into a new world: (file, width, height,
// required, grotto, height range in percent, the one planet it is bound to: every planet when
// null, the item standing on the floor in the middle: none when null, solid, rats: the generator
// fills the area with rats that wait until their cell is explored).
struct ShippedArea
{
    const char* file;
    int32_t width, height;
    bool required, grotto;
    float rangeTop, rangeBottom;
    const char* planet = nullptr;
    const char* item = nullptr;
    // Solid rock through and through, the item buried in the middle: nothing is open inside.
    bool solid = false;
    bool rats = false;
    // The least distance in cells from the home.
    int32_t minRadius = 25;
};
constexpr ShippedArea kShippedAreas[] = {
    // A forgotten cellar, where rats live.
    {"cellar.map", 12, 7, false, false, 10.0f, 60.0f, nullptr, nullptr, false, true},
    {"den.map", 9, 6, false, true, 30.0f, 80.0f},
    {"vault.map", 10, 8, true, false, 40.0f, 70.0f},
    {"greenvale_store.map", 8, 6, false, false, 20.0f, 50.0f, "greenvale"},
    // The troll's cave, deep down in every world; its marker becomes the troll.
    {"troll_den.map", 14, 7, true, true, 55.0f, 90.0f, nullptr, "troll_den"},
    // The kraken's rock, deep down in every world: big enough for the lair it carves when it wakes.
    {"kraken_lair.map", 21, 21, true, false, 70.0f, 92.0f, nullptr, "kraken_den", true},
    // A cave of cave orcs and battle toads in every greenvale world: its totem sleeps until the
    // colony's dwarves see into the cave. The orcs hold it: a grotto, no beholders, no lair.
    {"orc_colony.map", 24, 7, true, true, 25.0f, 60.0f, "greenvale", "cave_orc_colony"},
    // A sealed chamber right under the surface layer of every greenvale world, with a monster spawn
    // cube on its floor: its cave brutes fill the chamber and wait there until the colony digs in.
    // A grotto: no beholders, and no lair the waves come out of so near the home.
    {"cube_chamber.map", 9, 5, true, true, 0.0f, 5.0f, "greenvale", "spawn_cube", false, false, 15},
};

// With QM_AREA_FOLDER set to a folder, writes the shipped hand-made areas there (content/levels/):
// rooms of stone walls with an open inside (or solid stone), a floor of stone and a ring of copper; ready for
// every planet or the one they are bound to, at least 25 cells from the home. Made by the game's
// own save code.
TEST_F(ShippedWorldDataTest, WritesTheHandMadeAreasWhenAsked)
{
    const char* folder = std::getenv("QM_AREA_FOLDER");
    if (!folder)
        GTEST_SKIP() << "QM_AREA_FOLDER not set";
    RunLoadingStages();
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    for (const ShippedArea& a : kShippedAreas)
    {
        World& area = world;
        // Each file holds its own entities only.
        area.ClearContents();
        area.Create(a.width, a.height);
        area.ResetAreaProperties();
        for (int32_t y = 0; y < a.height; ++y)
            for (int32_t x = 0; x < a.width; ++x)
            {
                WorldCell& cell = *area.GetCell(x, y);
                // Unexplored, as every cell of a new world is: pasted into a world, the area stays
                // hidden until the colony digs its way there.
                cell.flags = CellFlags::kHidden;
                cell.back = id("stone_wall");
                const bool rim = x == 0 || y == 0 || x == a.width - 1 || y == a.height - 1;
                const bool floor = y == a.height - 2 || a.solid;
                cell.front = rim ? ((x + y) % 3 == 0 ? id("copper_vein") : id("stone")) : floor ? id("stone") : -1;
            }
        area.ComputeUsedBounds();
        WorldVariables& vars = area.GetVariables();
        vars.Set(HashString("ready"), SimpleVariant(true));
        vars.Set(HashString(a.planet ? (std::string("planet_") + a.planet).c_str() : "planet_all"),
                 SimpleVariant(true));
        vars.Set(HashString("required"), SimpleVariant(a.required));
        vars.Set(HashString("height_range"), SimpleVariant(vec2f(a.rangeTop, a.rangeBottom)));
        vars.Set(HashString("min_radius_from_start"), SimpleVariant(a.minRadius));
        if (a.grotto)
            vars.Set(HashString(LevelGenerator::kGrottoVariable), SimpleVariant(true));
        if (a.rats)
            vars.Set(HashString(LevelGenerator::kRatsVariable), SimpleVariant(true));
        if (a.item)
        {
            // The marker is stored as itself: a world in play turns it into its creature.
            area.SetCreatureTemplatesEnabled(false);
            const CellPos at = a.solid ? CellPos{a.width / 2, a.height / 2} : CellPos{a.width / 2, a.height - 3};
            ASSERT_NE(area.CreateItemEntity(area.FindItem(HashString(a.item)), at, nullptr, -1), nullptr);
            area.SetCreatureTemplatesEnabled(true);
        }
        ASSERT_TRUE(area.SaveToFile(std::string(folder) + "/" + a.file));
    }
}

// The special maps the level generator pastes: (file, item at the middle of the floor, the
// boolean variable that marks the map).
struct ShippedMap
{
    const char* file;
    const char* item;
    const char* variable;
};
constexpr ShippedMap kShippedMaps[] = {
    {"portal.map", "level_portal", "portal"},
    {"temple_hall.map", "temple_ground", "temple"},
};

// With QM_AREA_FOLDER set to a folder, also writes the portal level and the temple map there
// (content/levels/): a hall of stone walls, 11 x 7 cells, with a stone floor and the item standing
// on it in the middle; neither is a hand-made area the catalogue hands out. Made by the game's
// own save code.
TEST_F(ShippedWorldDataTest, WritesThePortalLevelAndTheTempleMapWhenAsked)
{
    const char* folder = std::getenv("QM_AREA_FOLDER");
    if (!folder)
        GTEST_SKIP() << "QM_AREA_FOLDER not set";
    RunLoadingStages();
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    for (const ShippedMap& m : kShippedMaps)
    {
        World& area = world;
        area.Create(11, 7);
        area.ResetAreaProperties();
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 11; ++x)
            {
                WorldCell& cell = *area.GetCell(x, y);
                cell.flags = 0;
                cell.back = id("stone_wall");
                const bool rim = x == 0 || y == 0 || x == 10 || y == 6;
                cell.front = rim || y == 5 ? id("stone") : -1;
            }
        ASSERT_NE(area.CreateItemEntity(area.FindItem(HashString(m.item)), CellPos{5, 4}, nullptr, -1), nullptr);
        area.ComputeUsedBounds();
        WorldVariables& vars = area.GetVariables();
        vars.Clear();
        vars.Set(HashString(m.variable), SimpleVariant(true));
        ASSERT_TRUE(area.SaveToFile(std::string(folder) + "/" + m.file));
    }
}

TEST_F(ShippedWorldDataTest, ThePortalLevelAndTheTempleMapHoldTheirItems)
{
    RunLoadingStages();
    for (const ShippedMap& m : kShippedMaps)
    {
        const std::string path = std::string("levels/") + m.file;
        World area;
        ASSERT_TRUE(area.LoadFromFile(path, &world)) << path;
        EXPECT_TRUE(area.GetVariables().Get(HashString(m.variable)).AsBool(false)) << path;
        EXPECT_FALSE(area.GetVariables().Get(HashString("ready")).AsBool(false)) << path << ": no hand-made area";
        EXPECT_EQ(area.FindEntitiesByTemplate(HashString(m.item)).size(), 1u) << path;
    }
}

// The room files of the schema "levels/generate/halls" and the lighthouse's ship: (file, width,
// height, open at the top, the marker item on the floor, the light block inside).
struct ShippedRoom
{
    const char* file;
    int32_t width;
    int32_t height;
    bool open;
    const char* marker;
    const char* light;
};
constexpr ShippedRoom kShippedRooms[] = {
    {"room_entrance.map", 12, 7, true, "level_warehouse", "torch"},
    {"room_store.map", 10, 7, true, "level_shop", "torch"},
    {"room_cellar_a.map", 10, 6, false, nullptr, "lamp"},
    {"room_cellar_b.map", 10, 6, false, nullptr, "torch"},
};

// With QM_AREA_FOLDER set to a folder, also writes the room files and the pirate ship's prefab
// there (content/levels/). A room is a hall of brick walls with a floor and a back wall of stone,
// open at the top (its upper rows only back wall) when it stands on the surface, with its light on the back wall and its marker on
// the floor. The ship is a hull of planks in the water with a deck on the horizon, a mast, a lamp
// at the stern and the pirates' ship standing on its deck; its start point, the end of the deck at
// the bow, is where the lighthouse puts it. Made by the game's own save code.
TEST_F(ShippedWorldDataTest, WritesTheRoomFilesAndTheShipWhenAsked)
{
    const char* folder = std::getenv("QM_AREA_FOLDER");
    if (!folder)
        GTEST_SKIP() << "QM_AREA_FOLDER not set";
    RunLoadingStages();
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    for (const ShippedRoom& r : kShippedRooms)
    {
        World& area = world;
        // Each file holds its own entities only.
        area.ClearContents();
        area.Create(r.width, r.height);
        area.ResetAreaProperties();
        for (int32_t y = 0; y < r.height; ++y)
            for (int32_t x = 0; x < r.width; ++x)
            {
                WorldCell& cell = *area.GetCell(x, y);
                cell.flags = 0;
                const bool side = x == 0 || x == r.width - 1;
                const bool floor = y == r.height - 1;
                const bool top = y == 0 && !r.open;
                const bool wallRow = !r.open || y >= 3;
                cell.front = floor || top || (side && wallRow) ? id("brick_wall") : -1;
                // Above an open room's walls the back wall keeps its rows in the file.
                cell.back = !floor && (!side || (r.open && y < 3)) ? id("stone_wall") : -1;
            }
        area.GetCell(2, r.height - 4)->front = id(r.light);
        if (r.marker)
        {
            ASSERT_NE(area.CreateItemEntity(area.FindItem(HashString(r.marker)), CellPos{r.width / 2, r.height - 2},
                                            nullptr, -1),
                      nullptr);
        }
        area.ComputeUsedBounds();
        area.GetVariables().Clear();
        ASSERT_TRUE(area.SaveToFile(std::string(folder) + "/" + r.file));
    }
    World& ship = world;
    ship.ClearContents();
    ship.Create(16, 8);
    ship.ResetAreaProperties();
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
        {
            WorldCell& cell = *ship.GetCell(x, y);
            cell.flags = 0;
            const bool deck = y == 4;
            const bool hull = (y == 5 || y == 6) ? x >= y - 4 && x <= 19 - y : y == 7 && x >= 3 && x <= 12;
            cell.front = deck || hull ? id("wooden_wall") : -1;
            cell.back = (x == 7 && y < 4) || (x == 14 && y == 3) ? id("wooden_wall") : -1;
        }
    ship.GetCell(14, 3)->front = id("lamp");
    ASSERT_NE(ship.CreateItemEntity(ship.FindItem(HashString("pirate_ship")), CellPos{6, 3}, nullptr, -1), nullptr);
    ship.SetStartCell(CellPos{15, 4});
    ship.ComputeUsedBounds();
    ship.GetVariables().Clear();
    ASSERT_TRUE(ship.SaveToFile(std::string(folder) + "/prefab_pirate_ship.map"));
}

// The sand court of the schema "levels/generate/sand_temple", in a folder of its own so that no
// other level's rooms or areas reach it: 28 x 7 cells open to the sky, brick walls on its sides
// below the top rows, a floor of sand on stone, the scorpion temple and the level's sphinx spawner
// standing on the sand near its left wall and a long free stretch of sand beyond them.
constexpr const char* kSandCourt = "scorpio/room_sand_court.map";
constexpr int32_t kSandCourtWidth = 28;
constexpr int32_t kSandCourtHeight = 7;
constexpr CellPos kSandCourtTemple{4, 4};
constexpr CellPos kSandCourtSpawner{8, 4};

// With QM_SAND_COURT set to a file, writes the sand court there (the shipped one is
// content/levels/scorpio/room_sand_court.map). Made by the game's own save code.
TEST_F(ShippedWorldDataTest, WritesTheSandCourtWhenAsked)
{
    const char* path = std::getenv("QM_SAND_COURT");
    if (!path)
        GTEST_SKIP() << "QM_SAND_COURT not set";
    RunLoadingStages();
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    World& area = world;
    area.ClearContents();
    area.Create(kSandCourtWidth, kSandCourtHeight);
    area.ResetAreaProperties();
    for (int32_t y = 0; y < kSandCourtHeight; ++y)
        for (int32_t x = 0; x < kSandCourtWidth; ++x)
        {
            WorldCell& cell = *area.GetCell(x, y);
            cell.flags = 0;
            const bool side = x == 0 || x == kSandCourtWidth - 1;
            const bool sand = y == kSandCourtHeight - 2 && !side;
            const bool floor = y == kSandCourtHeight - 1;
            cell.front = floor ? id("stone") : sand ? id("sand") : side && y >= 3 ? id("brick_wall") : -1;
            cell.back = floor || sand ? id("stone") : !side ? id("stone_wall") : -1;
        }
    for (const auto& [item, at] :
         {std::pair{"scorpio_temple", kSandCourtTemple}, {"sphinx_spawner", kSandCourtSpawner}})
        ASSERT_NE(area.CreateItemEntity(area.FindItem(HashString(item)), at, nullptr, -1), nullptr) << item;
    area.ComputeUsedBounds();
    area.GetVariables().Clear();
    ASSERT_TRUE(area.SaveToFile(path));
}

TEST_F(ShippedWorldDataTest, TheSandCourtHoldsTheScorpionTempleAndTheSphinxSpawnerOnItsSand)
{
    RunLoadingStages();
    const std::string path = std::string("levels/") + kSandCourt;
    World area;
    ASSERT_TRUE(area.LoadFromFile(path, &world)) << path;
    EXPECT_EQ(World::AreaRect(area), (std::array<int32_t, 4>{0, 0, kSandCourtWidth, kSandCourtHeight}));
    EXPECT_FALSE(area.GetVariables().Get(HashString("ready")).AsBool(false)) << "no hand-made area";
    EXPECT_EQ(area.FindEntitiesByTemplate(HashString("scorpio_temple")).size(), 1u);
    EXPECT_EQ(area.FindEntitiesByTemplate(HashString("sphinx_spawner")).size(), 1u);
    for (int32_t x = 1; x < kSandCourtWidth - 1; ++x)
        EXPECT_EQ(area.GetFrontBlockIndex(x, kSandCourtHeight - 2), Block("sand").id) << x;
}

// The orc cave of the schema "levels/generate/orc_caves", in a folder of its own: 24 x 7 hidden
// cells of stone closed on every side, a back wall of stone, and the colony of cave orcs and battle toads
// standing on its floor in the middle.
constexpr const char* kOrcCave = "orcs/room_orc_cave.map";
constexpr int32_t kOrcCaveWidth = 24;
constexpr int32_t kOrcCaveHeight = 7;
constexpr CellPos kOrcCaveColony{12, 5};

// With QM_ORC_CAVE set to a file, writes the orc cave there (the shipped one is
// content/levels/orcs/room_orc_cave.map). Made by the game's own save code.
TEST_F(ShippedWorldDataTest, WritesTheOrcCaveWhenAsked)
{
    const char* path = std::getenv("QM_ORC_CAVE");
    if (!path)
        GTEST_SKIP() << "QM_ORC_CAVE not set";
    RunLoadingStages();
    const auto id = [&](const char* name) { return static_cast<int16_t>(Block(name).id); };
    World& area = world;
    area.ClearContents();
    area.Create(kOrcCaveWidth, kOrcCaveHeight);
    area.ResetAreaProperties();
    for (int32_t y = 0; y < kOrcCaveHeight; ++y)
        for (int32_t x = 0; x < kOrcCaveWidth; ++x)
        {
            WorldCell& cell = *area.GetCell(x, y);
            // Hidden until the colony's dwarves see into the cave: the totem wakes then.
            cell.flags = CellFlags::kHidden;
            const bool rim = x == 0 || y == 0 || x == kOrcCaveWidth - 1 || y == kOrcCaveHeight - 1;
            cell.front = rim ? id("stone") : -1;
            cell.back = id("stone_wall");
        }
    ASSERT_NE(area.CreateItemEntity(area.FindItem(HashString("cave_orc_colony")), kOrcCaveColony, nullptr, -1),
              nullptr);
    area.ComputeUsedBounds();
    area.GetVariables().Clear();
    ASSERT_TRUE(area.SaveToFile(path));
}

TEST_F(ShippedWorldDataTest, TheOrcCaveHoldsItsColonyOnAnOpenFloor)
{
    RunLoadingStages();
    const std::string path = std::string("levels/") + kOrcCave;
    World area;
    ASSERT_TRUE(area.LoadFromFile(path, &world)) << path;
    EXPECT_EQ(World::AreaRect(area), (std::array<int32_t, 4>{0, 0, kOrcCaveWidth, kOrcCaveHeight}));
    EXPECT_FALSE(area.GetVariables().Get(HashString("ready")).AsBool(false)) << "no hand-made area";
    const std::vector<ItemEntity*> colonies = area.FindEntitiesByTemplate(HashString("cave_orc_colony"));
    ASSERT_EQ(colonies.size(), 1u);
    EXPECT_EQ(colonies.front()->GetCellPos(), (vec2i{kOrcCaveColony.x, kOrcCaveColony.y}));
    for (int32_t x = 1; x < kOrcCaveWidth - 1; ++x)
    {
        EXPECT_TRUE(area.TestCellFlags(x, kOrcCaveHeight - 2, CellFlags::kHidden)) << x;
        EXPECT_EQ(area.GetFrontBlockIndex(x, kOrcCaveHeight - 2), -1) << x;
        EXPECT_EQ(area.GetFrontBlockIndex(x, kOrcCaveHeight - 1), Block("stone").id) << x;
    }
    // The schema names the cave in a row of its own below the cellars.
    SchemeWorld scheme;
    scheme.Load("orc_caves");
    bool named = false;
    for (const auto& row : scheme.GetRows())
        for (const SchemeWorld::RoomSlot& slot : row->slots)
            named = named || (slot.prefix == "orcs/room_orc_cave" && slot.variants.size() == 1u);
    EXPECT_TRUE(named);
}

TEST_F(ShippedWorldDataTest, TheRoomFilesHoldTheirMarkersAndTheShipItsSpawner)
{
    RunLoadingStages();
    for (const ShippedRoom& r : kShippedRooms)
    {
        const std::string path = std::string("levels/") + r.file;
        World area;
        ASSERT_TRUE(area.LoadFromFile(path, &world)) << path;
        EXPECT_EQ(World::AreaRect(area), (std::array<int32_t, 4>{0, 0, r.width, r.height})) << path;
        EXPECT_FALSE(area.GetVariables().Get(HashString("ready")).AsBool(false)) << path << ": no hand-made area";
        for (const char* marker : {"level_warehouse", "level_shop"})
            EXPECT_EQ(area.FindEntitiesByTemplate(HashString(marker)).size(),
                      r.marker && std::string(r.marker) == marker ? 1u : 0u)
                << path;
    }
    World ship;
    ASSERT_TRUE(ship.LoadFromFile("levels/prefab_pirate_ship.map", &world));
    EXPECT_EQ(ship.GetStartCell(), (CellPos{15, 4}));
    EXPECT_EQ(ship.FindEntitiesByTemplate(HashString("pirate_ship")).size(), 1u);
    // The lighthouse names its ship by the item's "ship" parameter.
    const Item* lighthouse = world.FindItem(HashString("pirate_lighthouse"));
    ASSERT_NE(lighthouse, nullptr);
    EXPECT_EQ(std::string(lighthouse->GetParam(HashString("ship")).c_str()), "pirate_ship");
}

TEST_F(ShippedWorldDataTest, TheFirstLevelGrowsTreesAndAFieldOfWheat)
{
    RunLoadingStages();
    world.SetGameWorld(true);
    new LevelConfig(String("levels/1.xml"));
    LevelGenerator generator;
    generator.SetSeed(7);
    int32_t status = 0;
    ASSERT_TRUE(generator.Generate(&world, "levels/1.xml", status));
    EXPECT_GT(generator.GetPlantedTrees(), 0);
    const int32_t wheat = Block("wheat").id;
    int32_t crops = 0;
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            crops += world.GetFrontBlockIndex(x, y) == wheat ? 1 : 0;
    EXPECT_GE(crops, 4) << "a field of four cells or more";
    // A body walks through every cell of a tree, its top and trunk parts as much as the tree
    // itself: solid parts turn every planted tree into a wall that dwarves climb over.
    int32_t treeCells = 0;
    for (int32_t y = 0; y < world.GetHeight(); ++y)
        for (int32_t x = 0; x < world.GetWidth(); ++x)
            if (const BlockType* block = world.GetFrontBlock(x, y);
                block &&
                (block->HasProperty(Prop_tree) || (block->GetBase() && block->GetBase()->HasProperty(Prop_tree))))
            {
                ++treeCells;
                EXPECT_FALSE(world.IsCellBlocked(x, y, false, false, CellPos{0, 0})) << x << "," << y;
            }
    EXPECT_GE(treeCells, generator.GetPlantedTrees());
    // The generated level's outline and objects stay with this test.
    LevelConfig::ReleaseInstance();
    LevelPrism::ReleaseInstance();
    delete GameObjectManager::InstanceIfExists();
}

// The first level's caves hold a colony of cave orcs and battle toads, asleep in its hidden cave
// below the horizon, away from the home. The orcs hold their cave alone: no beholder waits in it
// and it is no lair that monster waves come out of.
TEST_F(ShippedWorldDataTest, TheFirstLevelHasACaveOrcColonyInItsCaves)
{
    RunLoadingStages();
    // The share of the grid the hand-made areas take and the cells per beholder of a lair, as
    // "data/world.xml" gives them; put back for the tests after this one.
    Config* config = Config::Instance();
    const auto share = config->predefinedroomsareaprocent;
    const auto perBeholder = config->beholderonblocks;
    config->predefinedroomsareaprocent = 10.0f;
    config->beholderonblocks = 50;
    for (const uint32_t seed : {7u, 21u})
    {
        SCOPED_TRACE(seed);
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String("levels/1.xml"));
        // The game's creature registry is there before its world is generated.
        MonstersManager::Instance();
        LevelGenerator generator;
        generator.SetSeed(seed);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, "levels/1.xml", status));
        const std::vector<ItemEntity*> colonies = world.FindEntitiesByTemplate(HashString("cave_orc_colony"));
        ASSERT_EQ(colonies.size(), 1u);
        const vec2i at = colonies.front()->GetCellPos();
        EXPECT_GT(at.y, world.GetHorizonRow()) << "in the caves";
        EXPECT_TRUE(world.IsCellHidden(CellPos{at.x, at.y})) << "asleep until the cave is seen";
        const CellPos home = world.GetStartCell();
        EXPECT_GE(std::abs(at.x - home.x) + std::abs(at.y - home.y), 25) << "away from the home";
        // The cave: 24 by 7 cells, the totem in the middle of its floor.
        const auto inCave = [&at](const vec2i& cell) {
            return cell.x >= at.x - 12 && cell.x < at.x + 12 && cell.y >= at.y - 4 && cell.y < at.y + 3;
        };
        int32_t beholders = 0;
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            beholders += dynamic_cast<const Beholder*>(creature) && inCave(creature->GetCell()) ? 1 : 0;
        EXPECT_EQ(beholders, 0) << "no beholder in the orcs' cave";
        for (const CellPos& lair : world.GetLairs())
            EXPECT_FALSE(inCave(vec2i(lair.x, lair.y))) << "the orcs' cave is no lair: " << lair.x << "," << lair.y;
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }
    config->predefinedroomsareaprocent = share;
    config->beholderonblocks = perBeholder;
}

// The first level's spawn cube stands in its sealed chamber just under the horizon, away from the
// home, hidden until the colony digs its way there: the cave brutes it brings fill the chamber's
// inside and wait there, and no beholder and no wave comes out of it so near the home.
TEST_F(ShippedWorldDataTest, TheFirstLevelHasASealedSpawnCubeChamberUnderTheHorizon)
{
    RunLoadingStages();
    // The share of the grid the hand-made areas take and the cells per beholder of a lair, as
    // "data/world.xml" gives them; put back for the tests after this one.
    Config* config = Config::Instance();
    const auto share = config->predefinedroomsareaprocent;
    const auto perBeholder = config->beholderonblocks;
    config->predefinedroomsareaprocent = 10.0f;
    config->beholderonblocks = 50;
    const ShippedArea& chamber =
        *std::find_if(std::begin(kShippedAreas), std::end(kShippedAreas),
                      [](const ShippedArea& a) { return std::string(a.file) == "cube_chamber.map"; });
    for (const uint32_t seed : {7u, 21u})
    {
        SCOPED_TRACE(seed);
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String("levels/1.xml"));
        MonstersManager::Instance();
        LevelGenerator generator;
        generator.SetSeed(seed);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, "levels/1.xml", status));
        const std::vector<ItemEntity*> cubes = world.FindEntitiesByTemplate(HashString("spawn_cube"));
        ASSERT_EQ(cubes.size(), 1u);
        const vec2i at = cubes.front()->GetCellPos();
        EXPECT_GT(at.y, world.GetHorizonRow()) << "under the horizon";
        EXPECT_LE(at.y, world.GetHorizonRow() + 10) << "a short dig from the surface";
        EXPECT_TRUE(world.IsCellHidden(CellPos{at.x, at.y})) << "hidden until the colony digs there";
        const CellPos home = world.GetStartCell();
        const int64_t dx = at.x - home.x, dy = at.y - home.y;
        EXPECT_GT(dx * dx + dy * dy, int64_t{chamber.minRadius} * chamber.minRadius) << "away from the home";
        // Sealed: the open cells reached from the cube's are the chamber's inside, and nothing more.
        std::vector<vec2i> open{at};
        std::set<std::pair<int32_t, int32_t>> seen{{at.x, at.y}};
        const size_t inside = static_cast<size_t>((chamber.width - 2) * (chamber.height - 3));
        while (!open.empty() && seen.size() <= inside)
        {
            const vec2i cell = open.back();
            open.pop_back();
            for (const vec2i step : {vec2i(1, 0), vec2i(-1, 0), vec2i(0, 1), vec2i(0, -1)})
            {
                const vec2i next(cell.x + step.x, cell.y + step.y);
                if (world.IsInside(CellPos{next.x, next.y}) && !world.IsCellBlockedAt(next.x, next.y) &&
                    seen.insert({next.x, next.y}).second)
                    open.push_back(next);
            }
        }
        EXPECT_EQ(seen.size(), inside) << "the chamber is closed on every side";
        const auto inChamber = [&](const vec2i& cell) {
            return std::abs(cell.x - at.x) <= chamber.width / 2 && cell.y >= at.y - 2 && cell.y <= at.y + 2;
        };
        for (const Creature* creature : MonstersManager::Instance()->GetCreatures())
            EXPECT_FALSE(dynamic_cast<const Beholder*>(creature) && inChamber(creature->GetCell()))
                << "a beholder in the chamber";
        for (const CellPos& lair : world.GetLairs())
            EXPECT_FALSE(inChamber(vec2i(lair.x, lair.y))) << "the chamber is no lair: " << lair.x << "," << lair.y;
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }
    config->predefinedroomsareaprocent = share;
    config->beholderonblocks = perBeholder;
}

// The frozen planet's level: its great ice cave holds the elves' camp with the ice crystal, the
// huts that can be attacked and the captive yetis (penned behind fences or led by spearmen); the
// world file keeps the huts and the crystal. The first level, of greenvale, has none of them.
TEST_F(ShippedWorldDataTest, TheFrozenLevelsIceCaveHoldsTheElvesCampWithItsHutsAndCaptiveYetis)
{
    RunLoadingStages();
    const auto yetis = [] {
        std::vector<const YetiNew*> found;
        if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
            for (const Creature* creature : creatures->GetCreatures())
                if (const auto* yeti = dynamic_cast<const YetiNew*>(creature))
                    found.push_back(yeti);
        return found;
    };
    for (const uint32_t seed : {3u, 8u})
    {
        SCOPED_TRACE(seed);
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String("levels/frostvale.xml"));
        ASSERT_EQ(LevelConfig::Instance()->GetPlanetIndex(), 5);
        // The game's creature registry is there before its world is generated.
        MonstersManager::Instance();
        LevelGenerator generator;
        generator.SetSeed(seed);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, "levels/frostvale.xml", status));
        EXPECT_EQ(world.FindEntitiesByTemplate(HashString("biome_crystal")).size(), 1u) << "the camp's crystal";
        const size_t huts = world.FindEntitiesByTemplate(HashString("enemy_hut")).size();
        EXPECT_GE(huts, 1u) << "the camp's huts";
        const std::vector<const YetiNew*> captives = yetis();
        EXPECT_GE(captives.size(), 3u) << "a yeti for each spearman at least";
        for (const YetiNew* yeti : captives)
        {
            EXPECT_FALSE(yeti->IsFree());
            EXPECT_EQ(yeti->GetFreedState(), 0) << "captive until a dwarf frees it";
        }
        int32_t fences = 0;
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                fences += world.GetFrontBlockIndex(x, y) == Block("elf_fence").id ? 1 : 0;
        const auto penned =
            std::count_if(captives.begin(), captives.end(), [](const YetiNew* y) { return y->IsPenned(); });
        EXPECT_EQ(penned, fences) << "a penned yeti on every fence cell";

        testsupport::TempDir folder;
        const std::string path = std::string(folder.Path()) + "/frozen.map";
        ASSERT_TRUE(world.SaveToFile(path));
        World loaded;
        ASSERT_TRUE(loaded.LoadFromFile(path, &world));
        EXPECT_EQ(loaded.FindEntitiesByTemplate(HashString("enemy_hut")).size(), huts);
        EXPECT_EQ(loaded.FindEntitiesByTemplate(HashString("biome_crystal")).size(), 1u);
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        MonstersManager::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }

    world.ClearContents();
    world.SetGameWorld(true);
    new LevelConfig(String("levels/1.xml"));
    MonstersManager::Instance();
    LevelGenerator generator;
    generator.SetSeed(3);
    int32_t status = 0;
    ASSERT_TRUE(generator.Generate(&world, "levels/1.xml", status));
    EXPECT_TRUE(yetis().empty());
    EXPECT_TRUE(world.FindEntitiesByTemplate(HashString("enemy_hut")).empty());
    LevelConfig::ReleaseInstance();
    LevelPrism::ReleaseInstance();
    MonstersManager::ReleaseInstance();
    delete GameObjectManager::InstanceIfExists();
}

TEST_F(ShippedWorldDataTest, TheHallsLevelIsAWorldOfRoomsWithItsHomeInTheEntranceHall)
{
    RunLoadingStages();
    world.SetGameWorld(true);
    new LevelConfig(String("levels/halls.xml"));
    LevelGenerator generator;
    generator.SetSeed(11);
    int32_t status = 0;
    ASSERT_TRUE(generator.Generate(&world, "levels/halls.xml", status));
    // 46 x 19 cells of rooms in 20 columns and 25 rows of land on each side; the entrance row's
    // bottom is the horizon.
    EXPECT_EQ(world.GetWidth(), 86);
    EXPECT_EQ(world.GetHeight(), 69);
    EXPECT_EQ(world.GetHorizonRow(), 32);
    // The entrance hall is the second slot of the first row: columns 32 to 43, its floor on row 31;
    // its marker stood in the middle of the floor's row above.
    EXPECT_EQ(world.GetStartCell(), (CellPos{38, 30}));
    EXPECT_EQ(world.FindEntitiesByTemplate(HashString("home")).size(), 1u);
    EXPECT_EQ(world.GetShopCell(), (CellPos{49, 30}));
    EXPECT_EQ(world.FindEntitiesByTemplate(HashString("shop")).size(), 1u);
    EXPECT_EQ(world.GetFrontBlockIndex(40, 31), Block("brick_wall").id);
    LevelConfig::ReleaseInstance();
    LevelPrism::ReleaseInstance();
    delete GameObjectManager::InstanceIfExists();
}

TEST_F(ShippedWorldDataTest, TheHandMadeAreasLoadWithTheirVariables)
{
    RunLoadingStages();
    for (const ShippedArea& a : kShippedAreas)
    {
        const std::string path = std::string("levels/") + a.file;
        World header;
        ASSERT_TRUE(header.ReadAreaHeader(path)) << path;
        EXPECT_TRUE(header.GetVariables().Get(HashString("ready")).AsBool(false)) << path;
        EXPECT_EQ(header.GetVariables().Get(HashString("required")).AsBool(false), a.required) << path;
        EXPECT_EQ(header.GetVariables().Get(HashString("height_range")).AsVec2f(), vec2f(a.rangeTop, a.rangeBottom));
        EXPECT_EQ(header.GetVariables().Get(HashString("min_radius_from_start")).AsInt(-1), a.minRadius) << path;
        EXPECT_EQ(header.GetVariables().Get(HashString(LevelGenerator::kGrottoVariable)).AsBool(false), a.grotto)
            << path;
        EXPECT_EQ(header.GetVariables().Get(HashString(LevelGenerator::kRatsVariable)).AsBool(false), a.rats) << path;
        if (a.planet)
        {
            EXPECT_TRUE(
                header.GetVariables().Get(HashString((std::string("planet_") + a.planet).c_str())).AsBool(false))
                << path;
            EXPECT_FALSE(header.GetVariables().Get(HashString("planet_all")).AsBool(false)) << path;
        }
        World area;
        ASSERT_TRUE(area.LoadFromFile(path, &world)) << path;
        EXPECT_EQ(World::AreaRect(area), (std::array<int32_t, 4>{0, 0, a.width, a.height})) << path;
        if (a.solid)
            EXPECT_EQ(area.GetFrontBlockIndex(a.width / 2, a.height / 2), Block("stone").id) << path << ": solid rock";
        else
            EXPECT_EQ(area.GetFrontBlockIndex(1, 1), -1) << path << ": the inside is open";
        EXPECT_EQ(area.FindEntitiesByTemplate(HashString(a.item ? a.item : "")).size(), a.item ? 1u : 0u) << path;
        EXPECT_TRUE(area.IsCellHidden(a.width / 2, a.height / 2)) << path << ": unexplored until the colony comes";
    }
}

TEST_F(ShippedWorldDataTest, ThePlanetsSceneryAndTheBordersAreShipped)
{
    LoadResourcesAndBlocks();
    ASSERT_NE(Block("dirt").grassBorder.Get(), nullptr);
    EXPECT_EQ(Block("dirt").grassBorder->GetName().Text(), String("grass"));
    const Border* snow = Borderer::Instance()->Find(HashString("snow_surface"));
    ASSERT_NE(snow, nullptr);
    const Border* borders[] = {Block("dirt").grassBorder.Get(), snow};
    for (const Border* border : borders)
    {
        ASSERT_FALSE(border->GetLayers().empty());
        for (const Border::Layer& layer : border->GetLayers())
            EXPECT_NE(layer.alignBack & Border::kTop, 0) << "grass and snow lie on the top side";
    }

    const PlanetType& planet = PlanetTypes::Instance()->GetTypes().front();
    World shown;
    shown.SetPlanetType(planet.name);
    const auto& layers = Backgrounds::Instance()->GetLayers();
    ASSERT_EQ(layers.size(), 3u) << "sky, clouds, hills";
    EXPECT_TRUE(layers[0]->fullscreen);
    EXPECT_EQ(layers[1]->type, BackgroundLayer::kCloud);
    EXPECT_TRUE(layers[2]->repeat);
    for (const auto& layer : layers)
        for (const Ref<qoMPImage>& image : layer->images)
        {
            const std::string path = image ? std::string(image->GetName().c_str()) + ".png" : std::string();
            EXPECT_TRUE(path.empty() || engFileSys::Instance()->IsFileExist(path)) << path;
        }
    ASSERT_EQ(Parallax::Instance()->GetSets().size(), 2u) << "the caves' scenery for all planets";
    for (const ParallaxSet& set : Parallax::Instance()->GetSets())
        for (const ParallaxLayer& layer : set.layers)
        {
            ASSERT_NE(layer.image.Get(), nullptr);
            EXPECT_TRUE(engFileSys::Instance()->IsFileExist(std::string(layer.image->GetName().c_str()) + ".png"))
                << layer.image->GetName();
        }
    Backgrounds::ReleaseInstance();
    Parallax::ReleaseInstance();
    Borderer::ReleaseInstance();
}

// The shop of a generated first level: one shop, on the surface one screen from the home,
// standing on the ground with open sky above it, so that the player finds it and the dwarves walk
// to it. The screen is the game window's 800 pixels in cells of 60, as the game shows it.
TEST_F(ShippedWorldDataTest, TheFirstLevelsShopStandsOnTheSurfaceOneScreenFromTheHome)
{
    RunLoadingStages();
    const int32_t columns = 800 / 60;
    world.SetScreenSize(columns * world.GetCellSize(), 10 * world.GetCellSize());
    for (uint32_t seed : {31u, 7u, 3u})
    {
        SCOPED_TRACE(seed);
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String("levels/1.xml"));
        LevelGenerator generator;
        generator.SetSeed(seed);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, "levels/1.xml", status));
        const std::vector<ItemEntity*> shops = world.FindEntitiesByTemplate(HashString("shop"));
        ASSERT_EQ(shops.size(), 1u);
        const CellPos shop{shops[0]->GetCellPos().x, shops[0]->GetCellPos().y};
        EXPECT_EQ(world.GetShopCell(), shop);
        const CellPos home = world.GetStartCell();
        EXPECT_EQ(std::abs(shop.x - home.x), columns) << "one screen from the home";
        EXPECT_LE(std::abs(shop.y - home.y), 10) << "on the home's stretch of surface";
        EXPECT_TRUE(world.IsCellBlockedAt(shop.x, shop.y + 1)) << "ground below the shop";
        for (int32_t y = 0; y <= shop.y; ++y)
            EXPECT_FALSE(world.IsCellBlockedAt(shop.x, y)) << "open above the shop, row " << y;
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }
}

// The first level's skeletons rise from its bone blocks and stand in their cells: every bone block
// of a new world of the level lies on the surface, open up to the sky, on ground, where a dwarf
// walking about meets the skeletons that rise there.
TEST_F(ShippedWorldDataTest, TheFirstLevelsBoneBlocksStandOnTheSurfaceUnderTheSky)
{
    RunLoadingStages();
    for (uint32_t seed : {31u, 7u, 3u})
    {
        SCOPED_TRACE(seed);
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String("levels/1.xml"));
        LevelGenerator generator;
        generator.SetSeed(seed);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, "levels/1.xml", status));
        int32_t bones = 0;
        for (int32_t y = 1; y + 1 < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
            {
                const BlockType* block = world.GetFrontBlock(x, y);
                if (!block || !block->HasProperty(Prop_bone))
                    continue;
                ++bones;
                EXPECT_FALSE(world.IsCellBlockedAt(x, y))
                    << "a skeleton stands in the bone block's cell " << x << "," << y;
                EXPECT_TRUE(world.IsCellBlockedAt(x, y + 1)) << "ground below the bone block " << x << "," << y;
                for (int32_t above = 0; above < y; ++above)
                    EXPECT_FALSE(world.IsCellBlockedAt(x, above))
                        << "open above the bone block " << x << "," << y << ", row " << above;
            }
        EXPECT_GE(bones, 2) << "the graveyards' gravestones";
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }
}

// The beetle mode's two levels hold the beetles' hives, asleep in their caves: alone or with a
// partner, the main hive among them; against a partner none, and both players start on the floor
// of the arena cave across the middle, on its stone.
TEST_F(ShippedWorldDataTest, TheBeetleModesLevelsHoldTheHivesAndTheWarLevelItsArena)
{
    RunLoadingStages();
    const struct
    {
        const char* file;
        int32_t networkMode;
        int32_t mains;
        const char* arena;
    } cases[] = {
        {"levels/biome_beetles_coop.xml", 0, 1, nullptr},
        {"levels/biome_beetles_pvp.xml", 1, 0, "pvpCave"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        NetworkHelper::SetGameNetworkMode(c.networkMode);
        BeetleHiveRegistry::Reset();
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String(c.file));
        LevelGenerator generator;
        generator.SetSeed(5);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, c.file, status));
        int32_t mains = 0, plain = 0;
        for (const BeetleHive& hive : BeetleHiveRegistry::GetHives())
        {
            ++(hive.main ? mains : plain);
            EXPECT_FALSE(hive.active) << "asleep until a dwarf comes near";
        }
        EXPECT_EQ(mains, c.mains);
        EXPECT_GE(plain, 1) << "the hives of the plain beetle rooms";
        if (c.arena)
        {
            const WorldArea* arena = nullptr;
            for (const WorldArea& area : world.GetAreas())
                if (area.name == String(c.arena))
                    arena = &area;
            ASSERT_NE(arena, nullptr);
            ASSERT_EQ(world.GetStartPoints().size(), 2u);
            for (const CellPos& start : world.GetStartPoints())
            {
                EXPECT_TRUE(arena->box.Contains(vec2f(static_cast<float>(start.x), static_cast<float>(start.y))))
                    << start.x << "," << start.y;
                EXPECT_EQ(world.GetFrontBlockIndex(start.x, start.y + 1), Block("stone").id) << "on the arena's stone";
            }
        }
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }
    NetworkHelper::SetGameNetworkMode(0);
    BeetleHiveRegistry::Reset();
}

// The rock under the campaign levels and the custom world holds pockets of soft earth below the
// depth where the home's digging worms come (its spawner's "depth" in data/items.xml) and above
// the deepest rows they keep out of: the only ground a worm tunnels through there. A pocket is an
// unexplored earth cell with at least 12 earth cells in the 7 by 7 box around it.
TEST_F(ShippedWorldDataTest, TheGreenvaleLevelsHoldPocketsOfEarthWhereTheWormsTunnel)
{
    RunLoadingStages();
    constexpr int32_t kWormDepth = 15;
    const int32_t earth = Block("dirt1").id;
    for (const char* file : {"levels/1.xml", "levels/2.xml", "levels/3.xml", "levels/4.xml", "levels/default.xml"})
    {
        SCOPED_TRACE(file);
        world.ClearContents();
        world.SetGameWorld(true);
        new LevelConfig(String(file));
        LevelGenerator generator;
        generator.SetSeed(5);
        int32_t status = 0;
        ASSERT_TRUE(generator.Generate(&world, file, status));
        const auto isEarth = [&](int32_t x, int32_t y) { return world.GetFrontBlockIndex(x, y) == earth; };
        const int32_t top = world.GetHorizonRow() + kWormDepth;
        const int32_t bottom =
            static_cast<int32_t>(DigWormSpawner::kDeepestShare * static_cast<float>(world.GetHeight()));
        int32_t pockets = 0;
        for (int32_t y = top + 3; y <= bottom - 3; ++y)
            for (int32_t x = 3; x < world.GetWidth() - 3; ++x)
            {
                if (!isEarth(x, y) || !world.IsCellHidden(x, y))
                    continue;
                int32_t around = 0;
                for (int32_t j = -3; j <= 3; ++j)
                    for (int32_t i = -3; i <= 3; ++i)
                        around += (i != 0 || j != 0) && isEarth(x + i, y + j) ? 1 : 0;
                pockets += around >= 12 ? 1 : 0;
            }
        EXPECT_GE(pockets, 1) << "no pocket of earth between rows " << top << " and " << bottom;
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        delete GameObjectManager::InstanceIfExists();
    }
}
