// The world save stream and area files: exact bytes, round trips, older layouts, limits and the
// replacement of area files through a temporary file.
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cstdlib>
#include <iterator>

using testsupport::MemoryByteStream;
using worldtest::Bytes;
using worldtest::WorldDataTest;

namespace
{
class WorldSaveTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources("");
        Blocks(R"(<block name="dirt"/><block name="stone"/><block name="lava"/>)");
        LoadResourcesAndBlocks();
    }
    std::vector<uint8_t> Save(World& w)
    {
        MemoryByteStream s;
        w.SaveWorld(s);
        return s.Bytes();
    }
    bool Load(World& w, const std::vector<uint8_t>& bytes, int version)
    {
        MemoryByteStream s(bytes);
        FileUtils::LoadVersionScope scope(version);
        w.ClearContents();
        return w.LoadWorld(s, &world);
    }
    // A cell record of the form of files 301 to 522: front, back, flags, water, extra, variants,
    // visit time, owner, two values.
    static void OldCell(Bytes& b, int16_t front, int16_t back, uint16_t flags)
    {
        b.I16(front).I16(back).I16(static_cast<int16_t>(flags)).U8(0).U8(0).U8(0).I32(0).U8(0).I16(0).I16(0);
    }
};

TEST_F(WorldSaveTest, TinyWorldStreamHasExactBytes)
{
    world.Create(2, 2);
    world.GetCell(1, 0)->front = 1;
    Bytes e;
    e.I32(1).I32(0).I32(1).I32(0); // used bounds
    e.I32(0).I32(0);               // start cell
    e.I32(0);                      // variables
    e.I32(1).I32(1).Str("stone").I32(static_cast<int32_t>(HashName("stone")));
    e.I32(2).I32(2);
    for (int i = 0; i < 4; ++i)
    {
        e.I16(i == 1 ? 1 : -1).I16(-1).I16(-1).I16(CellFlags::kHidden);
        e.U8(0).U8(0).U8(0).I32(0).U8(0).I16(0).I16(0);
    }
    e.I16(-1).U8(1).I32(0);           // one background record
    e.I32(0).I32(0).I32(1);           // areas, parallax regions, horizon row
    e.I32(0).I32(0).I32(0).I32(0);    // entities, region marks, stamp points, cell marks
    EXPECT_EQ(Save(world), e.v);
}

TEST_F(WorldSaveTest, SaveLoadSaveGivesTheSameBytes)
{
    world.Create(7, 5);
    world.GetCell(0, 0)->front = 0;
    world.GetCell(3, 2)->back = 1;
    world.GetCell(6, 4)->third = 2; // a block used only in the third layer
    WorldCell* c = world.GetCell(2, 2);
    c->water = 0x1F;
    c->extraFlags = 0x20;
    c->variants = 0xA5;
    c->visitTime = 12.5f;
    c->owner = 3;
    c->instanceStateA = -7;
    c->instanceStateB = 9;
    world.GetBackgroundCell(6, 4)->colour = 0xFF102030;
    world.GetVariables().Set(HashString("ready"), SimpleVariant(true));
    world.GetVariables().Set(HashString("height_range"), SimpleVariant(vec2f(5, 80)));
    world.GetVariables().Set(HashString("note"), SimpleVariant(String("cave")));
    WorldArea area;
    area.name = String("iceCave");
    area.first = 4;
    area.second = 5;
    area.flag = 1;
    world.GetAreas().push_back(area);
    world.GetParallaxRegions().push_back(BBox());
    RegionMark mark;
    mark.x = 1;
    mark.repeatMax = 3;
    mark.colour = Color3i(10, 20, 30);
    world.GetRegionMarks().push_back(mark);
    world.GetStampPoints().push_back(CellPos{2, 3});
    world.SetStartCell(CellPos{3, 1});
    const std::vector<uint8_t> first = Save(world);

    // Loaded into a world with the same block table, as a running game does.
    World& loaded = world;
    ASSERT_TRUE(Load(loaded, first, SaveVersion::kCurrent));
    EXPECT_EQ(loaded.GetThirdBlockIndex(6, 4), 2);
    EXPECT_EQ(loaded.GetCell(2, 2)->instanceStateA, -7);
    EXPECT_EQ(loaded.GetAreas().at(0).name, String("iceCave"));
    EXPECT_EQ(loaded.GetVariables().Get(HashString("note")).text, String("cave"));
    const std::vector<uint8_t> second = Save(loaded);
    EXPECT_EQ(second, first);
}

TEST_F(WorldSaveTest, EmptyWorldWritesNoBlockNamesAndLoadsEmpty)
{
    world.Create(3, 3);
    const std::vector<uint8_t> bytes = Save(world);
    EXPECT_EQ(bytes[28], 0); // the block-name count after bounds, start and variables
    World loaded;
    ASSERT_TRUE(Load(loaded, bytes, SaveVersion::kCurrent));
    for (const WorldCell& cell : loaded.GetCells())
        EXPECT_EQ(cell.front, -1);
}

// The stream of a 2 x 1 world at an older version with the given block-name table, cells
// holding saved indices 0 and 1 in front.
std::vector<uint8_t> OldStream(int version, const std::function<void(Bytes&)>& names)
{
    Bytes b;
    b.I32(0).I32(0).I32(1).I32(0);
    if (version >= SaveVersion::kAreaStartCell)
        b.I32(0).I32(0);
    b.I32(0); // variables
    names(b);
    b.I32(2).I32(1);
    for (int16_t front : {0, 1})
    {
        b.I16(front).I16(-1);
        if (version >= SaveVersion::kCellThirdLayer)
            b.I16(-1);
        b.I16(0).U8(0).U8(0).U8(0);
        if (version >= SaveVersion::kCellVisitTime)
            b.I32(0);
        if (version >= SaveVersion::kCellOwner)
            b.U8(0);
        if (version >= SaveVersion::kCellInstanceState)
            b.I16(0).I16(0);
    }
    if (version >= SaveVersion::kBackgroundCells)
    {
        b.I16(4);
        if (version >= SaveVersion::kBackgroundColour)
            b.U8(0).I32(0);
        b.I32(0).I32(0);
    }
    b.I32(1).I32(0).I32(0); // horizon, entities, region marks
    if (version >= SaveVersion::kStampPoints)
        b.I32(0);
    if (version >= SaveVersion::kPendingCellMarks)
        b.I32(0);
    return b.v;
}

TEST_F(WorldSaveTest, OlderBlockNameTablesMapThroughTheirKeys)
{
    struct Case
    {
        int version;
        std::function<void(Bytes&)> names;
        int16_t first, second;
    };
    const Case cases[] = {
        // Positions key the entries; name and hash; the hash decides.
        {521, [](Bytes& b) { b.I32(2).Str("lava").I32(int32_t(HashName("lava"))).Str("x").I32(int32_t(HashName("stone"))); }, 2, 1},
        // Names hashed by the reader.
        {500, [](Bytes& b) { b.I32(2).Str("STONE").Str("gone"); }, 1, -1},
        // Sdbm hashes of the names; one no block has.
        {424, [](Bytes& b) { b.I32(2).I32(int32_t(HashNoCaseSdbm("dirt"))).I32(12345); }, 0, -1},
        {300, [](Bytes& b) { b.I32(1).I32(int32_t(HashNoCaseSdbm("lava"))); }, 2, -1},
        {257, [](Bytes& b) { b.I32(2).I32(int32_t(HashNoCaseSdbm("lava"))).I32(int32_t(HashNoCaseSdbm("dirt"))); }, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        World loaded;
        ASSERT_TRUE(Load(loaded, OldStream(c.version, c.names), c.version));
        EXPECT_EQ(loaded.GetFrontBlockIndex(0, 0), c.first);
        EXPECT_EQ(loaded.GetFrontBlockIndex(1, 0), c.second);
        if (c.version >= SaveVersion::kBackgroundCells)
        {
            EXPECT_EQ(loaded.GetBackgroundCell(0, 0)->backgroundId, 4);
        }
    }
}

TEST_F(WorldSaveTest, FilesBefore500TakeTheirStartCellFromTheBounds)
{
    Bytes b;
    b.I32(2).I32(3).I32(7).I32(8).I32(0).I32(0).I32(0).I32(0); // bounds, variables, names, 0 x 0
    b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0); // bg lists, horizon, lists
    World loaded;
    ASSERT_TRUE(Load(loaded, b.v, 499));
    EXPECT_EQ(loaded.GetStartCell(), (CellPos{4, 5}));
}

TEST_F(WorldSaveTest, GridAndTableLimits)
{
    world.Create(World::kMaxSize, World::kMaxSize);
    world.GetCell(499, 499)->front = 1;
    World big;
    ASSERT_TRUE(Load(big, Save(world), SaveVersion::kCurrent));
    EXPECT_EQ(big.GetWidth(), 500);
    EXPECT_EQ(big.GetFrontBlockIndex(499, 499), 1);

    for (auto [w, h] : {std::pair{501, 10}, std::pair{10, 501}, std::pair{-1, 10}, std::pair{400, 400}})
    {
        SCOPED_TRACE(w);
        Bytes b;
        b.Zeros(24).I32(0).I32(0).I32(w).I32(h).Zeros(200); // far too short for 400 x 400
        World bad;
        EXPECT_FALSE(Load(bad, b.v, SaveVersion::kCurrent));
        EXPECT_EQ(bad.GetWidth(), 0);
        EXPECT_EQ(bad.GetCell(0, 0), nullptr);
    }
    for (auto [count, ok] : {std::pair{5000, true}, std::pair{5001, false}})
    {
        Bytes b;
        b.Zeros(24).I32(0).I32(count);
        for (int i = 0; i < count; ++i)
            b.I32(i).Str("").I32(0);
        b.I32(0).I32(0).Zeros(28);
        World table;
        EXPECT_EQ(Load(table, b.v, SaveVersion::kCurrent), ok) << count;
    }
}

TEST_F(WorldSaveTest, PendingMarksClearTheirCellsAndAreNotKept)
{
    world.Create(4, 4);
    world.SetCellFlags(2, 1, CellFlags::kMarked);
    world.GetCellMarks()[world.CellToIndex(2, 1)] = CellMark{world.CellToIndex(2, 1), 1.0f, 2, 3.0f, 4.0f, 0};
    World loaded;
    ASSERT_TRUE(Load(loaded, Save(world), SaveVersion::kCurrent));
    EXPECT_FALSE(loaded.TestCellFlags(2, 1, CellFlags::kMarked));
    EXPECT_TRUE(loaded.GetCellMarks().empty());
}

TEST_F(WorldSaveTest, ItemRecordsAreSkippedByTheirEndOffset)
{
    world.Create(1, 1);
    std::vector<uint8_t> bytes = Save(world);
    // Replace the empty entity list (four ints from the end) by two records.
    const size_t at = bytes.size() - 16;
    Bytes records;
    records.I32(2);
    const size_t base = at + 4;
    records.Str("unknown_thing").I32(int32_t(base + 18 + 4 + 3)).U8(1).U8(2).U8(3);
    const size_t second = base + records.v.size() - 4;
    records.Str("chest").I32(int32_t(second + 10 + 4 + 2)).U8(9).U8(9);
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 4));
    bytes.insert(bytes.begin() + static_cast<long>(at), records.v.begin(), records.v.end());
    World loaded;
    EXPECT_TRUE(Load(loaded, bytes, SaveVersion::kCurrent));

    // An end offset outside the stream is refused.
    std::vector<uint8_t> badEnd = bytes;
    badEnd[base + 18] = 0xFF;
    badEnd[base + 19] = 0xFF;
    EXPECT_FALSE(Load(loaded, badEnd, SaveVersion::kCurrent));
}

TEST_F(WorldSaveTest, AreaFileBeginsWithTheVersionAndReplacesSafely)
{
    std::filesystem::create_directories("levels");
    world.Create(3, 2);
    world.GetCell(0, 0)->front = 1;
    ASSERT_TRUE(world.SaveToFile("levels/area.map"));
    std::ifstream in("levels/area.map", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4), (std::vector<uint8_t>{0x14, 0x02, 0x00, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.end()), Save(world));

    World loaded;
    ASSERT_TRUE(loaded.LoadFromFile("levels/area.map", &world));
    EXPECT_EQ(loaded.GetFrontBlockIndex(0, 0), 1);
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    World header;
    ASSERT_TRUE(header.ReadAreaHeader("levels/area.map"));
    EXPECT_EQ(header.GetUsedBounds(), (std::array<int32_t, 4>{0, 0, 0, 0}));

    // A write that fails leaves the good file as it was and no temporary file behind.
    world.Create(5, 5);
    engine.failWritesAfter = 3;
    EXPECT_FALSE(world.SaveToFile("levels/area.map"));
    engine.failWritesAfter = -1;
    std::ifstream again("levels/area.map", std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)), {}), file);
    EXPECT_FALSE(std::filesystem::exists("levels/area.map.tmp"));
}

TEST_F(WorldSaveTest, AFailedAreaLoadLeavesAnEmptyWorldAndTheLoadVersion)
{
    std::filesystem::create_directories("levels");
    world.Create(3, 2);
    ASSERT_TRUE(world.SaveToFile("levels/cut.map"));
    std::filesystem::resize_file("levels/cut.map", 60);
    World loaded;
    loaded.Create(4, 4);
    EXPECT_FALSE(loaded.LoadFromFile("levels/cut.map", &world));
    EXPECT_EQ(loaded.GetWidth(), 0);
    EXPECT_TRUE(loaded.GetCells().empty());
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    EXPECT_FALSE(loaded.LoadFromFile("levels/missing.map", &world));
}
} // namespace

// With QM_WORLD_SEEDS set to a folder, writes the seed files of the world stream fuzz target and
// the shipped start area: files made by the game's own save code.
TEST_F(WorldSaveTest, WritesSeedFilesWhenAsked)
{
    const char* folder = std::getenv("QM_WORLD_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_WORLD_SEEDS not set";
    const auto write = [&](const std::string& name, int32_t version, const std::vector<uint8_t>& body) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        Bytes b;
        b.I32(version);
        out.write(reinterpret_cast<const char*>(b.v.data()), 4);
        out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
    };
    world.Create(6, 5);
    world.ResetAreaProperties();
    for (int x = 0; x < 6; ++x)
    {
        world.GetCell(x, 3)->front = 1;
        world.GetCell(x, 4)->front = 0;
        world.GetCell(x, 2)->back = 1;
    }
    world.GetCell(2, 2)->water = 0x07;
    WorldArea area;
    area.name = String("start");
    world.GetAreas().push_back(area);
    RegionMark mark;
    mark.width = 2;
    mark.colour = Color3i(200, 100, 50);
    world.GetRegionMarks().push_back(mark);
    world.SetStartCell(CellPos{3, 2});
    write("area_current", SaveVersion::kCurrent, Save(world));
    MemoryByteStream state;
    world.SaveState(state);
    write("state_current", SaveVersion::kCurrent, state.Bytes());
    write("area_v521", 521, OldStream(521, [](Bytes& b) { b.I32(1).Str("stone").I32(int32_t(HashName("stone"))); }));
    write("area_v424", 424, OldStream(424, [](Bytes& b) { b.I32(1).I32(int32_t(HashNoCaseSdbm("dirt"))); }));
    write("area_v257", 257, OldStream(257, [](Bytes& b) { b.I32(0); }));
    ASSERT_TRUE(world.SaveToFile(std::string(folder) + "/start.map"));
}
