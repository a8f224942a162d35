// World variables of each type and of older files, the level description's keys and templates
// with its saved state, the land outline, area properties and the world state block.
#include "Source/Game/dwarves/BloodMoonBehaviour.h"
#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/WaterController.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/LevelPrism.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

using testsupport::MemoryByteStream;
using worldtest::WorldDataTest;

namespace
{
// Checks the world's variables, the level description, the land outline and the world state block,
// mostly by saving an object to memory, loading the bytes into a second one and comparing values
// or bytes. The templates must be in place before the XML loader and the planet table are created,
// so a test that needs other templates releases them and creates them again. A level description
// or outline made with new becomes the shared instance, which is why tests do not delete them and
// teardown releases both. Loading of older files is steered by a version scope around the call.
std::vector<uint8_t> VarBytes(const WorldVariables& v)
{
    MemoryByteStream s;
    v.Save(s);
    return s.Bytes();
}

class WorldLevelTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        // Only the first planet has a temperature, a fauna and a block replacement, and only its
        // name starts with "usual_". The "wet" values apply to levels that name that humidity
        // template.
        Templates(R"(<planets><planet name="usual_forest" id="1" temp="hot" fauna="woods"/>
            <planet name="desert" id="2"/></planets>
            <humidity><wet><rainInterval value="1,2"/><mrain value="15%"/><waterAbsorb value="7"/></wet></humidity>
            <block_replace><usual_forest><dirt to="sand"/></usual_forest></block_replace>)");
        // Created only now, so that both work from the templates above.
        XmlLoader::Instance();
        PlanetTypes::Instance();
    }
    void TearDown() override
    {
        // Released so that the next test does not start with this one's level or outline.
        LevelConfig::ReleaseInstance();
        LevelPrism::ReleaseInstance();
        WorldDataTest::TearDown();
    }
};

TEST_F(WorldLevelTest, VariablesOfEachTypeRoundTrip)
{
    WorldVariables v;
    v.Set(HashString("b"), SimpleVariant(true));
    v.Set(HashString("i"), SimpleVariant(int32_t(-5)));
    v.Set(HashString("f"), SimpleVariant(2.5f));
    v.Set(HashString("s"), SimpleVariant(String("text")));
    v.Set(HashString("v"), SimpleVariant(vec2f(1, 2)));
    v.Set(HashString("i"), SimpleVariant(int32_t(6))); // replaces
    // Six calls but five names, since setting a name again replaces its value and type.
    EXPECT_EQ(v.Size(), 5u);
    // A missing name gives an empty variant and is not an error.
    EXPECT_EQ(v.Get(HashString("missing")).type, SimpleVariant::None);
    MemoryByteStream s(VarBytes(v));
    WorldVariables back;
    ASSERT_TRUE(back.Load(s));
    EXPECT_EQ(back.Get(HashString("i")).AsInt(0), 6);
    EXPECT_EQ(back.Get(HashString("s")).text, String("text"));
    EXPECT_FLOAT_EQ(back.Get(HashString("v")).AsVec2f().y, 2.0f);
    // Saving the loaded set gives the same bytes, which also covers the types, the order and the
    // two variables not read back by name.
    EXPECT_EQ(VarBytes(back), VarBytes(v));
}

TEST_F(WorldLevelTest, OlderVariableNamesAndPlanetNumbers)
{
    // The bytes are loaded as if written by the given version, and the value must then be found
    // under the given name.
    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        const char* name;
    };
    // The oldest form: a count, then for each variable a case-insensitive hash of its name and the
    // value. The name itself is not stored.
    MemoryByteStream hashed;
    FileUtils::WriteInt(hashed, 2);
    FileUtils::WriteInt(hashed, int32_t(HashNoCaseSdbm("ready")));
    FileUtils::WriteVariant(hashed, SimpleVariant(true));
    FileUtils::WriteInt(hashed, int32_t(HashNoCaseSdbm("planet_2")));
    FileUtils::WriteVariant(hashed, SimpleVariant(true));
    // The later form, with the name written as text in place of the hash.
    MemoryByteStream named;
    FileUtils::WriteInt(named, 1);
    FileUtils::WriteString(named, "planet_2");
    FileUtils::WriteVariant(named, SimpleVariant(true));
    // Up to version 512 a planet's number in a name is exchanged for the planet's name: "planet_2"
    // becomes "planet_desert", because desert has id 2. From 513 on the name is kept as written,
    // so the last two cases sit on either side of the change.
    const Case cases[] = {{424, hashed.Bytes(), "planet_desert"},
                          {500, named.Bytes(), "planet_desert"},
                          {512, named.Bytes(), "planet_desert"},
                          {513, named.Bytes(), "planet_2"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // Sets the version the loading code sees, for this round of the loop only.
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream s(c.bytes);
        WorldVariables v;
        ASSERT_TRUE(v.Load(s));
        EXPECT_TRUE(v.Get(HashString(c.name)).AsBool(false));
        // Only the hashed stream holds this second variable.
        if (c.version == 424)
        {
            EXPECT_TRUE(v.Get(HashString("ready")).AsBool(false));
        }
    }
    // A count of three with no entries behind it: the load must report failure and not pass for a
    // short list.
    MemoryByteStream cut(std::vector<uint8_t>{3, 0, 0, 0});
    WorldVariables v;
    EXPECT_FALSE(v.Load(cut));
}

TEST_F(WorldLevelTest, AreaPropertiesBindUsualPlanetsByName)
{
    world.ResetAreaProperties();
    EXPECT_TRUE(world.GetVariables().Get(HashString("planet_usual_forest")).AsBool(false));
    // A planet without the "usual_" name gets no variable at all, not one set to false.
    EXPECT_FALSE(world.GetVariables().Has(HashString("planet_desert")));
    EXPECT_FLOAT_EQ(world.GetVariables().Get(HashString("height_range")).AsVec2f().y, 80.0f);
    // An exact count, so a new area property has to be added here too.
    EXPECT_EQ(world.GetVariables().Size(), 6u);
}

TEST_F(WorldLevelTest, TheSceneBehavioursOfTheCommonAndThePlanetsListsComeOncePerClass)
{
    // Both were created from the fixture's templates and have to go before the new ones can take
    // effect.
    XmlLoader::ReleaseInstance();
    PlanetTypes::ReleaseInstance();
    // The planet's level takes the common list and its own, four entries in all. One names an
    // unknown class and is skipped, and WaterController appears twice, which leaves two behaviours
    // to make.
    Templates(R"(<planets><planet name="usual_forest" id="1" temp="hot" fauna="woods"/>
        <planet name="desert" id="2"/></planets>
        <behaviours>
            <common><behaviour value="WaterController"/><behaviour value="NoSuchBehaviour"/></common>
            <usual_forest>
                <behaviour value="WaterController"/>
                <behaviour value="BloodMoonBehaviour" saveable="true"><period value="3,5"/></behaviour>
            </usual_forest>
            <desert><behaviour value="DynamicWater"/></desert>
        </behaviours>)");
    XmlLoader::Instance();
    PlanetTypes::Instance();
    dir.Write("levels/1.xml", R"(<level name="First"><params><planetType value="usual_forest"/></params></level>)");
    auto* level = new LevelConfig(String("levels/1.xml"));
    // The level is never handed this manager but finds it as the current one, so it must exist
    // before any behaviour is created.
    auto* objects = new GameObjectManager();
    // The lists come with the sea (whether or not there is a sea to make), and a second world
    // start makes no second behaviour of a class.
    level->CreateSeaObjects();
    level->CreateSceneBehaviours();
    EXPECT_NE(objects->FindObjectOfType<WaterController>(), nullptr);
    auto* moon = objects->FindObjectOfType<BloodMoonBehaviour>();
    ASSERT_NE(moon, nullptr) << "the planet's own list";
    EXPECT_TRUE(moon->IsSaveable());
    moon->LoadConfig();
    EXPECT_EQ(moon->GetParam(HashString("period")), String("3,5")) << "the entry's inline parameters";
    EXPECT_EQ(objects->FindObjectOfType<DynamicWater>(), nullptr) << "another planet's list";
    // Two objects after both calls: the repeated class, the unknown one and the second start have
    // added nothing.
    EXPECT_EQ(objects->GetObjects().size(), 2u);
    // Deleted before the next manager is made, so that the second half starts without objects.
    delete objects;

    // Without the lists nothing is made.
    XmlLoader::ReleaseInstance();
    Templates(R"(<planets><planet name="usual_forest" id="1"/></planets>)");
    XmlLoader::Instance();
    objects = new GameObjectManager();
    // The same level made two behaviours before. That it now makes none shows the lists are looked
    // up at each call and not kept in the level.
    level->CreateSceneBehaviours();
    EXPECT_TRUE(objects->GetObjects().empty());
    delete objects;
}

TEST_F(WorldLevelTest, WithoutTheTemplatesDocumentTheLevelSaysSoOnScreen)
{
    dir.Write("levels/1.xml", R"(<level name="First"><params>
        <planetType value="usual_forest"/><humidityTemplate value="wet"/></params></level>)");
    // Only the XML loader goes. The planet table made in setup stays, which is why the planet's
    // index and fauna can still be filled in while the rest of the templates cannot.
    XmlLoader::ReleaseInstance();
    Messager::Clear();
    auto* level = new LevelConfig(String("levels/1.xml"));
    EXPECT_EQ(level->GetPlanetIndex(), 1);
    EXPECT_EQ(level->GetText("params/faunaTemplate"), String("woods")) << "the planet's part is done";
    ASSERT_EQ(Messager::GetLines().size(), 1u);
    EXPECT_EQ(Messager::GetLines()[0].id, -1);
    EXPECT_EQ(Messager::GetLines()[0].text, String("ERROR: Loading templates."));
    // The range that stands when the humidity template could not be read; with the templates back
    // it becomes 1 to 2.
    EXPECT_EQ(level->rainInterval, vec2i(30, 40));
    EXPECT_TRUE(level->GetBlockReplacements().empty());

    XmlLoader::Instance();
    // Drops the earlier error line, so an empty list below means the second load was silent.
    Messager::Clear();
    level = new LevelConfig(String("levels/1.xml"));
    EXPECT_TRUE(Messager::GetLines().empty());
    EXPECT_EQ(level->rainInterval, vec2i(1, 2));
    EXPECT_EQ(level->GetBlockReplacements().size(), 1u);
}

TEST_F(WorldLevelTest, LevelKeysTemplatesAndDifficulty)
{
    // The values are untidy on purpose: spaces around the name, a percent sign after and before a
    // number, fractions for whole numbers and a key without a value.
    dir.Write("levels/1.xml", R"(<level name="  First  " horizont="40"><params>
        <planetType value="usual_forest"/><humidityTemplate value="wet"/><difficulty value="nightmare"/>
        <caveArea value="25%"/><openTechTree value="%5"/><coastline value="4.6, 9.4"/><nosea/>
        <dwarfProtectionRatio value="0.5,1.5"/></params>
        <mp_awards><award res="a,b" count="2 5" winner="true"/></mp_awards></level>)");
    auto* level = new LevelConfig(String("levels/1.xml"));
    // Constructing a level is enough to make it the shared instance.
    EXPECT_EQ(level, LevelConfig::Instance());
    EXPECT_EQ(level->GetName(), String("First"));
    EXPECT_EQ(level->GetInt("params/caveArea"), 25);
    // A number is read from the start of the text: "25%" gives 25, while "%5" starts with no digit
    // and gives 0.
    EXPECT_EQ(level->GetInt("params/openTechTree"), 0);
    // Rounded to the nearest whole number: 4.6 becomes 5, where cutting off the fraction would
    // give 4.
    EXPECT_EQ(level->GetVec2i("params/coastline"), vec2i(5, 9));
    // The file gives neither this key nor the fire time, so the level fills them in. The 40 equals
    // the level's horizont value.
    EXPECT_EQ(level->GetInt("params/coastlineLimit"), 40);
    EXPECT_EQ(level->GetInt("params/fireTime"), 180);
    EXPECT_FLOAT_EQ(level->GetVec2f("params/dwarfProtectionRatio").y, 1.5f);
    // A key without a value counts as present, so such switches are tested with Has.
    EXPECT_TRUE(level->Has("params/nosea"));
    EXPECT_FALSE(level->Has("params/pvp"));
    // The level names neither a temperature nor a fauna; both come from its planet, "hot" as index
    // 2. The tech tree's name is built from the planet's name and "_techtree".
    EXPECT_EQ(level->GetTemperatureIndex(), 2);
    EXPECT_EQ(level->GetText("params/faunaTemplate"), String("woods"));
    EXPECT_EQ(level->GetText("params/techTreeTemplate"), String("usual_forest_techtree"));
    EXPECT_EQ(level->GetHeader()->difficulty, 5);
    EXPECT_EQ(level->GetHeader()->humidityTemplate, String("wet"));
    EXPECT_EQ(level->rainInterval, vec2i(1, 2));
    EXPECT_EQ(level->mrain, 15);
    EXPECT_EQ(level->waterAbsorb, 7);
    // Replacements are keyed by the hash of the block to be replaced, not by the new block.
    EXPECT_EQ(level->GetBlockReplacements().count(HashString("dirt").Hash()), 1u);
    ASSERT_EQ(level->GetAwards().size(), 1u);
    // The count is picked from the range when the level loads, so only its bounds can be checked.
    EXPECT_GE(level->GetAwards()[0].count, 2);
    EXPECT_LE(level->GetAwards()[0].count, 5);

    // Names match by exact case. "Nightmare" and an empty name are both unknown and fall back to
    // 2.
    for (auto [name, expected] :
         {std::pair{"nightmare", 5}, std::pair{"Nightmare", 2}, std::pair{"easy", 1}, std::pair{"", 2}})
        EXPECT_EQ(DifficultyFromName(String(name)), expected) << name;
}

// An award's count is two numbers between any separators, or a range joined by a minus sign; a
// missing count stands for one.
TEST_F(WorldLevelTest, AnAwardsCountReadsTwoNumbersOrARangeJoinedByAMinusSign)
{
    // A null count leaves the attribute out of the file altogether.
    struct Case
    {
        const char* count;
        int32_t least;
        int32_t most;
    };
    // The ends are put in order, so "5-2" gives 2 to 5, and fractions are rounded: 2.4 and 5.6
    // become 2 and 6. A minus right after a number joins a range, but after a space it is a sign,
    // so "2 -5" runs from -5 to 2. "2-" holds one number, which serves as both ends.
    for (const Case& c :
         {Case{"2 5", 2, 5}, Case{"2,5", 2, 5}, Case{"2-5", 2, 5}, Case{"5-2", 2, 5}, Case{"2.4-5.6", 2, 6},
          Case{"3", 3, 3}, Case{"2 -5", -5, 2}, Case{"2-", 2, 2}, Case{nullptr, 1, 1}})
    {
        const std::string count = c.count ? std::string(" count=\"") + c.count + "\"" : std::string();
        SCOPED_TRACE(count);
        // The same file is rewritten for each case and read by a new level object.
        dir.Write("levels/4.xml", "<level><mp_awards><award res=\"a\"" + count + "/></mp_awards></level>");
        auto* level = new LevelConfig(String("levels/4.xml"));
        ASSERT_EQ(level->GetAwards().size(), 1u);
        const LevelConfig::Award& award = level->GetAwards()[0];
        EXPECT_EQ(award.least, c.least);
        EXPECT_EQ(award.most, c.most);
        EXPECT_GE(award.count, c.least);
        EXPECT_LE(award.count, c.most);
    }
}

TEST_F(WorldLevelTest, ADescriptionWithoutALevelElementKeepsEverythingEmpty)
{
    // Without a level element not even the defaults are filled in: the fire time stays 0, where a
    // level that merely omits it gets 180.
    dir.Write("levels/2.xml", "<other/>");
    LevelConfig* level = new LevelConfig(String("levels/2.xml"));
    EXPECT_EQ(level->GetInt("params/fireTime"), 0);
    EXPECT_EQ(level->GetPlanetIndex(), -1);
    EXPECT_TRUE(level->GetText("params/sizeTemplate").empty());
}

TEST_F(WorldLevelTest, LevelStateRoundTrips)
{
    dir.Write("levels/3.xml", R"(<level name="Third"><params><planetType value="usual_forest"/>
        <underground/><monsterHealt value="2.5"/></params></level>)");
    LevelConfig* level = new LevelConfig(String("levels/3.xml"));
    EXPECT_EQ(level->GetFrozenLine(), 200);
    MemoryByteStream s;
    level->SaveState(s);
    // The new object takes the first one's place as the shared instance, so the first is saved
    // before this line and not used after it.
    LevelConfig* loaded = new LevelConfig();
    MemoryByteStream in(s.Bytes());
    ASSERT_TRUE(loaded->LoadState(in, 1));
    EXPECT_FLOAT_EQ(loaded->GetFloat("params/monsterHealt"), 2.5f);
    EXPECT_TRUE(loaded->Has("params/underground"));
    MemoryByteStream again;
    loaded->SaveState(again);
    // Equal bytes after a second save also cover the fields not compared one by one.
    EXPECT_EQ(again.Bytes(), s.Bytes());
    // Cut off after 40 bytes, so the data ends early and the load has to report failure.
    MemoryByteStream cut(std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().begin() + 40));
    EXPECT_FALSE((new LevelConfig())->LoadState(cut, 1));
}

TEST_F(WorldLevelTest, LandOutline)
{
    LevelPrism* empty = LevelPrism::Instance();
    // An outline without rows limits nothing: every cell counts as land, even one with a negative
    // column.
    EXPECT_TRUE(empty->Contains(CellPos{-5, 3}));
    EXPECT_EQ(empty->GetRowRange(3), (std::pair<int32_t, int32_t>{0, 0}));
    MemoryByteStream e;
    empty->Save(e);
    // Two 32-bit numbers, both zero, with no rows after them.
    EXPECT_EQ(e.Bytes(), std::vector<uint8_t>(8, 0));

    LevelPrism* prism = LevelPrism::Build(100, 60, CellPos{10, 20}, CellPos{30, 40});
    EXPECT_EQ(prism->GetRowRange(21).first, 10);
    // Below the coast's end at row 40, column 5 lies on the sea side of column 30 and column 50 on
    // the land side.
    EXPECT_FALSE(prism->Contains(CellPos{5, 50}));
    EXPECT_TRUE(prism->Contains(CellPos{50, 50}));
    for (int y = 20; y < 40; ++y)
    {
        // The straight coast runs from column 10 to 30; the jitter moves it at most one column.
        const float straight = 10.0f + (y - 20) * 1.0f;
        // The coast moves 20 columns over 20 rows, one per row, so row 33 is expected near column
        // 23. The extra half column leaves room for rounding to whole columns.
        EXPECT_LE(std::abs(prism->GetRowRange(y).first - straight), 1.0f + 0.5f) << y;
    }
    MemoryByteStream s;
    prism->Save(s);
    // Eight bytes for the two sizes, then two 32-bit columns for each of the 60 rows: 8 + 480 =
    // 488.
    EXPECT_EQ(s.Bytes().size(), 8u + 60 * 8);
    // Copied now, because the outline it comes from is replaced by the next one.
    const auto row33 = prism->GetRowRange(33);
    // A new instance replaces the built one, as a loaded game's does.
    LevelPrism* loaded = new LevelPrism();
    MemoryByteStream in(s.Bytes());
    ASSERT_TRUE(loaded->Load(in));
    EXPECT_EQ(loaded->GetRowRange(33), row33);

    // A top row of 0 builds without dividing by zero; sizes beyond the stream are refused.
    LevelPrism* flat = LevelPrism::Build(10, 5, CellPos{2, 0}, CellPos{2, 4});
    EXPECT_EQ(flat->GetRows(), 5);
    MemoryByteStream huge;
    FileUtils::WriteInt(huge, 10);
    // 1 << 28 rows of 8 bytes would take 2 GiB, while the stream ends after these two numbers. The
    // row count has to be checked against what is left before memory is taken for it.
    FileUtils::WriteInt(huge, 1 << 28);
    // Writing left the position at the end; loading has to start from the first byte.
    huge.Rewind();
    EXPECT_FALSE(flat->Load(huge));
    // A refused load also drops the five rows built before, so no stale outline stays in use.
    EXPECT_EQ(flat->GetRows(), 0);
}

TEST_F(WorldLevelTest, StateBlockRoundTripsAndChecksItsMarker)
{
    world.Create(4, 3);
    world.SetAmbientLight(50);
    // An older name on purpose: it is stored as given and comes back as "usual_medium".
    world.SetPlanetTypeName(String("usual_normal"));
    // Every byte differs, so a lost half or a swapped order would show.
    world.SetWorldObjectId(0x1122334455667788ull);
    // One entry in each of these lists makes the save write real records and not only zero counts.
    world.GetRunningState().digHistory.push_back({5, 1.5f});
    world.GetRunningState().zombiePoints.push_back({CellPos{1, 2}, 7, -1, 1, 0});
    world.GetRunningState().timedRemovals.Insert({3, 4, 1, 9.0f});
    world.SetStartCell(CellPos{2, 1});
    world.SetHomeCell(CellPos{2, 1});
    MemoryByteStream s;
    world.SaveState(s);
    World loaded;
    MemoryByteStream in(s.Bytes());
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_EQ(loaded.GetAmbientLight(), 50);
    EXPECT_EQ(loaded.GetStartCell(), (CellPos{2, 1}));
    EXPECT_EQ(loaded.GetHomeCell(), (CellPos{2, 1})) << "the home stands at the saved start cell";
    EXPECT_EQ(loaded.GetPlanetTypeName(), String("usual_medium"));
    EXPECT_EQ(loaded.GetWorldObjectId(), 0x1122334455667788ull);
    EXPECT_EQ(loaded.GetRunningState().zombiePoints.at(0).value, 7);
    EXPECT_EQ(loaded.GetWidth(), 4);

    // A broken marker fails and leaves an empty world.
    std::vector<uint8_t> bytes = s.Bytes();
    // The largest 32-bit integer, low byte first. Its place depends on the lengths of the data
    // before it, so it is searched for and not addressed by a fixed offset.
    const std::vector<uint8_t> marker{0xFF, 0xFF, 0xFF, 0x7F};
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    // Stops the test here if the marker is missing, since the next line writes through the
    // iterator.
    ASSERT_NE(at, bytes.end());
    *at = 0;
    MemoryByteStream bad(bytes);
    // Loaded into the world that already holds the good state, so the zero width and missing cells
    // below come from the failed load clearing it.
    EXPECT_FALSE(loaded.LoadState(bad));
    EXPECT_EQ(loaded.GetWidth(), 0);
    EXPECT_TRUE(loaded.GetCells().empty());
}

TEST_F(WorldLevelTest, ResourceRecordsFindTheirDefinitionByName)
{
    // The order matters: gold is index 1, and "gone" has no counterpart in the second table.
    Resources(R"(<resource name="stone"/><resource name="gold"/><resource name="gone"/>)");
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.Create(2, 2);
    VoduvResource* gold = world.GetResource(1);
    gold->SetStockCount(12);
    // Both marks are 1 in a new game, so reading 0 later proves that they came from the save.
    gold->neverCollected = 0;
    gold->newMark = 0;
    gold->sharedCount = 4;
    gold->purchases = 3;
    MemoryByteStream s;
    world.SaveState(s);

    // The table of the loading game has another order, one definition more and one less.
    Resources(R"(<resource name="coal"/><resource name="gold"/><resource name="stone"/>)");
    World loaded;
    // The definitions must be there before the state is loaded, because saved records are matched
    // to them by name.
    loaded.LoadVoduvResources(String("data/voduv_resources.xml"));
    MemoryByteStream in(s.Bytes());
    ASSERT_TRUE(loaded.LoadState(in)) << "a record of a resource the table lacks is read and dropped";
    const VoduvResource* read = loaded.GetResource(1);
    EXPECT_EQ(read->GetStockCount(), 12);
    EXPECT_EQ(read->neverCollected, 0);
    EXPECT_EQ(read->newMark, 0);
    EXPECT_EQ(read->sharedCount, 4);
    EXPECT_EQ(read->purchases, 3);
    // Coal has no record in the save and keeps the values its definition starts with, even though
    // index 0 belonged to stone when the game was saved.
    const VoduvResource* coal = loaded.GetResource(0);
    EXPECT_EQ(coal->GetStockCount(), 0);
    EXPECT_EQ(coal->neverCollected, 1) << "a new game's marks";
    EXPECT_EQ(coal->newMark, 1);
}
} // namespace
