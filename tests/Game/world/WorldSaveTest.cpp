// The world save stream and area files: exact bytes, round trips, older layouts, limits and the
// replacement of area files through a temporary file.
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

using testsupport::MemoryByteStream;
using worldtest::Bytes;
using worldtest::WorldDataTest;

namespace
{
// Fixture for the tests below. SetUp leaves a table of three blocks, and the tests count on their
// indices following the declaration order: dirt is 0, stone is 1 and lava is 2, with -1 for no
// block.
class WorldSaveTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // The base fixture is set up first because these helpers come from it. The definitions
        // have to be in place before the load call, which turns them into the block table.
        Resources("");
        Blocks(R"(<block name="dirt"/><block name="stone"/><block name="lava"/>)");
        LoadResourcesAndBlocks();
    }
    // Returns the bare world stream. It starts with the used bounds and carries no version number,
    // which is why Load takes the version as an argument and the area file tests prepend or skip
    // four bytes.
    std::vector<uint8_t> Save(World& w)
    {
        MemoryByteStream s;
        w.SaveWorld(s);
        return s.Bytes();
    }
    // Reads a bare stream as if it came from a file of the given version. The scope object has to
    // outlive LoadWorld, since the reader takes the version from there and not from the bytes. The
    // fixture's world goes in as second argument even when w is another World: fresh worlds in
    // these tests load no blocks themselves, yet are expected to give indices of the fixture's
    // table.
    bool Load(World& w, const std::vector<uint8_t>& bytes, int version)
    {
        MemoryByteStream s(bytes);
        FileUtils::LoadVersionScope scope(version);
        // Clearing first makes a world that is loaded into a second time start without its old
        // cells and lists, so that what the tests find afterwards came from the stream.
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
    // A single used cell makes both corners of the used bounds equal: x 1, y 0 for the lowest and
    // again for the highest cell, both inclusive.
    world.GetCell(1, 0)->front = 1;
    Bytes e;
    e.I32(1).I32(0).I32(1).I32(0); // used bounds
    e.I32(0).I32(0);               // start cell
    e.I32(0);                      // variables
    // Only blocks that occur in the grid are named: one entry here although the table has three.
    // An entry is the saved index, the name and the hash of the name.
    e.I32(1).I32(1).Str("stone").I32(static_cast<int32_t>(HashName("stone")));
    e.I32(2).I32(2);
    // Cells follow row by row, so i == 1 is cell (1, 0). A record takes 20 bytes: four 16-bit
    // values, three bytes, a 32-bit visit time, the owner byte and two 16-bit states. A new cell
    // is not all zero, because it carries the hidden flag.
    for (int i = 0; i < 4; ++i)
    {
        e.I16(i == 1 ? 1 : -1).I16(-1).I16(-1).I16(CellFlags::kHidden);
        e.U8(0).U8(0).U8(0).I32(0).U8(0).I16(0).I16(0);
    }
    e.I16(-1).U8(1).I32(0);        // one background record
    e.I32(0).I32(0).I32(1);        // areas, parallax regions, horizon row
    e.I32(0).I32(0).I32(0).I32(0); // entities, region marks, stamp points, cell marks
    EXPECT_EQ(Save(world), e.v);
}

// Every section of the stream filled at once, with cells of every field and block indices that
// name no block (negative ones among them): the bytes are pinned by their size and an FNV-1a hash,
// so that a change to any writer shows here.
TEST_F(WorldSaveTest, AWorldWithEverySectionKeepsItsBytes)
{
    world.Create(9, 7);
    uint32_t seed = 11;
    // 30 and -5 name no block. They have to reach the stream unchanged and must not upset the
    // collection of block names.
    const int16_t kinds[] = {-1, 0, 1, 2, 30, -5};
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
        {
            // A fixed linear congruential sequence gives the same cells on each run, with the
            // unsigned product wrapping as intended. Block kinds are taken from the higher bits
            // because the low bits of such a generator repeat after very few steps.
            seed = seed * 1103515245u + 12345u;
            WorldCell& c = *world.GetCell(x, y);
            c.front = kinds[(seed >> 16) % 6];
            c.back = kinds[(seed >> 20) % 6];
            c.third = kinds[(seed >> 24) % 3];
            c.flags = static_cast<uint16_t>(seed >> 7);
            c.water = static_cast<uint8_t>(seed >> 3);
            c.extraFlags = static_cast<uint8_t>(seed >> 11);
            c.variants = static_cast<uint8_t>(seed >> 13);
            c.owner = static_cast<uint8_t>(seed >> 17);
            // Multiples of 1/8 are exact in a float, so the stored bytes do not depend on
            // rounding.
            c.visitTime = static_cast<float>(seed % 1000) / 8.0f;
            c.instanceStateA = static_cast<int16_t>(seed >> 5);
            c.instanceStateB = static_cast<int16_t>(seed >> 9);
        }
    world.GetBackgroundCell(2, 2)->backgroundId = 4;
    world.GetBackgroundCell(6, 4)->colour = 0xFF102030;
    world.GetBackgroundCell(8, 6)->open = 0;
    world.GetVariables().Set(HashString("ready"), SimpleVariant(true));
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
    mark.y = -2;
    mark.repeatMax = 3;
    mark.colour = Color3i(10, 20, 30);
    world.GetRegionMarks().push_back(mark);
    world.GetStampPoints().push_back(CellPos{2, 3});
    world.GetStampPoints().push_back(CellPos{-1, 8});
    // The cell index is both the key of the entry and its first field, and the two have to agree.
    world.GetCellMarks()[world.CellToIndex(2, 1)] = CellMark{world.CellToIndex(2, 1), 1.5f, 2, 3.0f, 4.0f, 1};
    world.SetStartCell(CellPos{3, 1});
    const std::vector<uint8_t> bytes = Save(world);
    // This is the 64-bit offset basis of FNV-1a. The byte is mixed in before the multiplication by
    // the prime; the other order would be plain FNV-1 and give another value.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes)
        hash = (hash ^ b) * 0x100000001b3ull;
    // The size is checked beside the hash because it tells more when it fails: a changed size
    // means a field or record was added or lost, an equal size with another hash means a changed
    // value or order. The 63 cells account for 1260 bytes and the 63 / 4 = 15 background records
    // for 105.
    EXPECT_EQ(bytes.size(), 1686u);
    EXPECT_EQ(hash, 0x9916dc5bf7bf7959ull);
}

TEST_F(WorldSaveTest, OddSizesSaveAQuarterOfTheirCellsAsBackgroundRecords)
{
    // 3 x 3 cells: 9 / 4 = 2 records of one record to a row; cells (2, 0) and (0, 2) share the
    // second. An empty grid's used bounds are the whole grid.
    world.Create(3, 3);
    // One record covers 2 x 2 cells, at index (y / 2) * (width / 2) + x / 2. With width 3, cell
    // (2, 0) gives 0 * 1 + 1 = 1 and cell (2, 2) gives 1 * 1 + 1 = 2, the first index past the two
    // saved records.
    world.GetBackgroundCell(2, 0)->colour = 0xFF102030;
    world.GetBackgroundCell(2, 2)->backgroundId = 9; // the third record, kept in memory only
    Bytes e;
    // For an empty grid the upper corner is the width and height, 3 and 3, and not the last cell
    // (2, 2). With cells in use it is the last used cell, as the 2 x 2 world above shows.
    e.I32(0).I32(0).I32(3).I32(3); // used bounds
    e.I32(0).I32(0).I32(0).I32(0); // start cell, variables, block names
    e.I32(3).I32(3);
    for (int i = 0; i < 9; ++i)
        e.I16(-1).I16(-1).I16(-1).I16(CellFlags::kHidden).U8(0).U8(0).U8(0).I32(0).U8(0).I16(0).I16(0);
    e.I16(-1).U8(1).I32(0);
    e.I16(-1).U8(1).I32(static_cast<int32_t>(0xFF102030));
    e.I32(0).I32(0).I32(1);
    e.I32(0).I32(0).I32(0).I32(0);
    const std::vector<uint8_t> bytes = Save(world);
    EXPECT_EQ(bytes, e.v);

    World loaded;
    ASSERT_TRUE(Load(loaded, bytes, SaveVersion::kCurrent));
    // The colour was set through cell (2, 0) and is read through (0, 2), which shows that the
    // loaded grid shares the record in the same way.
    EXPECT_EQ(loaded.GetBackgroundCell(0, 2)->colour, 0xFF102030u);
    // The third record was not in the stream, so it comes back with the value of a new record
    // instead of 9.
    EXPECT_EQ(loaded.GetBackgroundCell(2, 2)->backgroundId, -1);
    EXPECT_EQ(loaded.GetUsedBounds(), (std::array<int32_t, 4>{0, 0, 3, 3}));
    EXPECT_EQ(Save(loaded), bytes);

    // 5 x 3 holds 3 records, 7 x 1 none.
    for (auto [w, h, records] : {std::tuple{5, 3, 3}, std::tuple{7, 1, 1}, std::tuple{1, 1, 0}})
    {
        // The record count is the cell count divided by four and rounded down: 15 / 4 = 3, 7 / 4 =
        // 1 and 1 / 4 = 0.
        world.Create(w, h);
        // In order: used bounds; start cell with the variable and block name counts; grid size; 20
        // bytes a cell; area count, parallax count and horizon; the four closing list counts. For
        // 5 x 3 that is 16 + 16 + 8 + 300 + 12 + 16 = 368, and three records of 7 bytes make 389.
        const size_t withoutRecords = 4 * 4 + 4 * 4 + 8 + static_cast<size_t>(w * h) * 20 + 12 + 16;
        EXPECT_EQ(Save(world).size(), withoutRecords + static_cast<size_t>(records) * 7) << w << " x " << h;
    }
}

TEST_F(WorldSaveTest, LoadingRebuildsTheBlockSubstitutionTable)
{
    world.Create(2, 1);
    world.GetCell(0, 0)->front = 0; // dirt
    const std::vector<uint8_t> bytes = Save(world);
    struct Level
    {
        // The level configuration is a shared instance. Releasing it in a destructor also covers
        // the early return of a failed ASSERT, so the replacement cannot leak into later tests.
        ~Level() { LevelConfig::ReleaseInstance(); }
    } level;
    // The entry is keyed by the hash of the block to be replaced and holds both names.
    LevelConfig::Instance()->BlockReplacements()[HashString("dirt").Hash()] =
        LevelConfig::BlockReplacement{HashString("dirt"), HashString("lava")};
    // Adding the entry alone changes nothing, as dirt still maps to itself. Only the load below
    // makes 0 map to 2, lava, while stone, which has no entry, stays 1.
    EXPECT_EQ(world.RemapBlock(0), 0);
    ASSERT_TRUE(Load(world, bytes, SaveVersion::kCurrent));
    EXPECT_EQ(world.RemapBlock(0), 2);
    EXPECT_EQ(world.RemapBlock(1), 1);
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
    // These few checks matter because equal bytes alone would also result if the writer and the
    // reader dropped the same field. The comparison at the end then covers the fields not looked
    // at one by one.
    EXPECT_EQ(loaded.GetThirdBlockIndex(6, 4), 2);
    EXPECT_EQ(loaded.GetCell(2, 2)->instanceStateA, -7);
    EXPECT_EQ(loaded.GetAreas().at(0).name, String("iceCave"));
    EXPECT_EQ(loaded.GetVariables().Get(HashString("note")).text, String("cave"));
    const std::vector<uint8_t> second = Save(loaded);
    EXPECT_EQ(second, first);
}

// A stream that holds the file in memory, as the file object's whole-file mode does, offers its
// bytes in place through a read window.
class WindowStream : public IByteStream
{
public:
    // The window pointers belong to the base class and point into m_bytes, so they are set after
    // the vector has taken over the data. The vector must not be resized or replaced afterwards,
    // and a copy of this object would still point into the buffer of the first.
    explicit WindowStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes))
    {
        m_readCursor = m_bytes.data();
        m_readEnd = m_bytes.data() + m_bytes.size();
    }
    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        // A read is all or nothing: when fewer bytes are left than asked for, nothing is copied
        // and the cursor stays put. The cut file at the end of the next test relies on this
        // refusal.
        if (size < 0 || m_readEnd - m_readCursor < size)
            return false;
        // A read of zero bytes may come with a null buffer, or with an empty vector behind the
        // cursor, and memcpy may not be given null pointers even for size zero.
        if (size > 0)
            std::memcpy(buffer, m_readCursor, static_cast<size_t>(size));
        m_readCursor += size;
        return true;
    }
    bool Write(const void*, int, int* = nullptr) override { return false; }
    int Seek(int offset, int origin) override
    {
        const long base = origin == 0 ? 0 : origin == 1 ? Tell() : static_cast<long>(m_bytes.size());
        // Origins 0, 1 and 2 are start, current position and end. From the end the offset counts
        // backwards: in 64 bytes, offset 4 with origin 2 lands on 60. The position just past the
        // last byte is allowed, anything beyond gives -1 and leaves the cursor alone.
        const long target = origin == 2 ? base - offset : base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<long>(m_bytes.size()))
            return -1;
        m_readCursor = m_bytes.data() + target;
        return static_cast<int>(target);
    }
    // The position is derived from the cursor itself, so it stays right when a reader takes bytes
    // from the window and moves the cursor without calling Read.
    int Tell() override { return static_cast<int>(m_readCursor - m_bytes.data()); }

private:
    std::vector<uint8_t> m_bytes;
};

// Cells decoded where a windowed stream holds them are the cells a copying stream gives, field by
// field, masks and bounds among them; a file cut short inside the cells fails the same way.
TEST_F(WorldSaveTest, CellsReadInPlaceAreTheCellsReadByCopy)
{
    // Replaces the fixture's block table; the wall sits in a different draw layer, which gives the
    // neighbour masks something to tell apart. Index 1 is now wall, no longer stone.
    Blocks(R"(<block name="dirt"/><block name="wall" draw_layer="front_a1"/><block name="lava"/>)");
    LoadResourcesAndBlocks();
    world.Create(23, 17);
    uint32_t seed = 11;
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 23; ++x)
        {
            WorldCell& c = *world.GetCell(x, y);
            seed = seed * 1103515245u + 12345u;
            // The remainder 0 to 3 becomes -1 to 2, which is no block or one of the three. The
            // cast to a signed type comes before the subtraction, so that 0 - 1 is -1 and does not
            // wrap.
            c.front = static_cast<int16_t>(static_cast<int32_t>((seed >> 16) % 4) - 1);
            c.back = static_cast<int16_t>(static_cast<int32_t>((seed >> 18) % 4) - 1);
            c.third = static_cast<int16_t>(static_cast<int32_t>((seed >> 20) % 4) - 1);
            c.flags = static_cast<uint16_t>(seed >> 7);
            c.water = static_cast<uint8_t>(seed >> 3);
            c.variants = static_cast<uint8_t>(seed >> 11);
            c.visitTime = static_cast<float>(seed % 97) * 0.5f;
            c.owner = static_cast<uint8_t>(seed >> 24);
            c.instanceStateA = static_cast<int16_t>(seed >> 5);
        }
    const std::vector<uint8_t> bytes = Save(world);
    // The reference is a load through the copying stream and not the grid as filled above, because
    // the neighbour masks are worked out by the load and are not saved.
    ASSERT_TRUE(Load(world, bytes, SaveVersion::kCurrent));
    // This has to be a copy, since the same world is cleared and filled again below.
    const std::vector<WorldCell> copied = world.GetCells();
    const std::array<int32_t, 4> copiedBounds = world.GetUsedBounds();
    {
        WindowStream s(bytes);
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        world.ClearContents();
        ASSERT_TRUE(world.LoadWorld(s, &world));
        // Decoding in place has to move the cursor by exactly the bytes used. Were it off, the
        // sections after the cells would be read from the wrong place, and the stream would not
        // end here.
        EXPECT_EQ(s.Tell(), static_cast<int>(bytes.size()));
    }
    ASSERT_EQ(world.GetCells().size(), copied.size());
    for (size_t i = 0; i < copied.size(); ++i)
    {
        const WorldCell& a = world.GetCells()[i];
        const WorldCell& b = copied[i];
        ASSERT_EQ(std::tie(a.front, a.back, a.third, a.flags, a.water, a.extraFlags, a.neighbourMask, a.variants,
                           a.owner, a.visitTime, a.instanceStateA, a.instanceStateB, a.burnLeft),
                  std::tie(b.front, b.back, b.third, b.flags, b.water, b.extraFlags, b.neighbourMask, b.variants,
                           b.owner, b.visitTime, b.instanceStateA, b.instanceStateB, b.burnLeft))
            << "cell " << i;
    }
    EXPECT_EQ(world.GetUsedBounds(), copiedBounds);
    EXPECT_EQ(Save(world), bytes);

    // Cut inside the cells: refused, as from a copying stream.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
    WindowStream s(cut);
    FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
    world.ClearContents();
    EXPECT_FALSE(world.LoadWorld(s, &world));
}

// The masks are not in the stream: the read works them out for every cell as the cell rule does,
// the rows at the grid's edges among them.
TEST_F(WorldSaveTest, ALoadedGridHasTheMasksOfTheCellRule)
{
    Blocks(R"(<block name="dirt"/><block name="wall" draw_layer="front_a1"/>)");
    LoadResourcesAndBlocks();
    world.Create(9, 6);
    // Index 1 is listed twice, so walls are common enough to have neighbours.
    const int16_t kinds[] = {-1, 0, 1, 1};
    uint32_t seed = 3;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            world.GetCell(x, y)->front = kinds[(seed >> 16) % 4];
        }
    const std::vector<uint8_t> bytes = Save(world);
    ASSERT_TRUE(Load(world, bytes, SaveVersion::kCurrent));
    // Counts the cells whose mask is not 255. Without the check at the end, the comparison would
    // also pass if both sides gave 255 for all 54 cells and no real shape had been tested.
    int32_t shaped = 0;
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
        {
            EXPECT_EQ(world.GetCell(x, y)->neighbourMask, world.GetSolidNeighbourCode(x, y)) << x << ", " << y;
            shaped += world.GetCell(x, y)->neighbourMask != 255 ? 1 : 0;
        }
    EXPECT_GT(shaped, 20);
}

TEST_F(WorldSaveTest, EmptyWorldWritesNoBlockNamesAndLoadsEmpty)
{
    world.Create(3, 3);
    const std::vector<uint8_t> bytes = Save(world);
    // 16 bytes of bounds, 8 of start cell and 4 of variable count come before it. Looking at the
    // lowest byte is enough to tell zero from a small count, as the low byte is stored first.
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
    // Each gate adds its field just where the reader of that version looks for it. The stream has
    // no tags or lengths to recover by, so one field too many or too few shifts all that follows.
    if (version >= SaveVersion::kAreaStartCell)
        b.I32(0).I32(0);
    b.I32(0); // variables
    names(b);
    b.I32(2).I32(1);
    // These are indices as saved, not indices of the running table. The names callback decides
    // which blocks they stand for, and a table with too few entries leaves them without one.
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
        b.I32(0).I32(0);    // no background records (2 x 1 / 4 = 0), areas, parallax regions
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
    // The two expected values are the blocks that saved indices 0 and 1 map to. In the 521 case
    // the second entry is named x but carries the hash of stone, so it becomes 1. STONE in
    // capitals still finds stone. In the 300 case the table has one entry, so saved index 1 has
    // nothing to map to and gives -1.
    const Case cases[] = {
        // Positions key the entries; name and hash; the hash decides.
        {521,
         [](Bytes& b) { b.I32(2).Str("lava").I32(int32_t(HashName("lava"))).Str("x").I32(int32_t(HashName("stone"))); },
         2, 1},
        // Names hashed by the reader.
        {500, [](Bytes& b) { b.I32(2).Str("STONE").Str("gone"); }, 1, -1},
        // Sdbm hashes of the names; one no block has.
        {424, [](Bytes& b) { b.I32(2).I32(int32_t(HashNoCaseSdbm("dirt"))).I32(12345); }, 0, -1},
        {300, [](Bytes& b) { b.I32(1).I32(int32_t(HashNoCaseSdbm("lava"))); }, 2, -1},
        {257, [](Bytes& b) { b.I32(2).I32(int32_t(HashNoCaseSdbm("lava"))).I32(int32_t(HashNoCaseSdbm("dirt"))); }, 2,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        World loaded;
        ASSERT_TRUE(Load(loaded, OldStream(c.version, c.names), c.version));
        EXPECT_EQ(loaded.GetFrontBlockIndex(0, 0), c.first);
        EXPECT_EQ(loaded.GetFrontBlockIndex(1, 0), c.second);
    }
}

// A 2 x 2 world stream as a file of version v stored it, every gate written as the numbers of
// the stored versions: stone in front at (1, 0) and in the third layer at (1, 1), cell (0, 1)
// marked for a pending job, one background record, one area, one region mark, one stamp point and
// one pending mark.
std::vector<uint8_t> GateStream(int v)
{
    Bytes b;
    b.I32(1).I32(0).I32(1).I32(1);
    if (v >= 500)
        b.I32(1).I32(1);
    b.I32(0); // variables
    // From 522 on an entry states its own saved index, so 7 is used to prove that the number is
    // read and not the position. Before that the position is the index, and the first entry is 0.
    const int16_t stone = v >= 522 ? 7 : 0;
    b.I32(1);
    if (v >= 522)
        b.I32(7).Str("stone").I32(int32_t(HashName("stone")));
    else if (v == 521)
        b.Str("stone").I32(int32_t(HashName("stone")));
    else if (v >= 425)
        b.Str("stone");
    else
        b.I32(int32_t(HashNoCaseSdbm("stone")));
    b.I32(2).I32(2);
    for (int i = 0; i < 4; ++i)
    {
        b.I16(i == 1 ? stone : -1).I16(-1);
        if (v > 522)
            b.I16(i == 3 ? stone : -1);
        b.I16(static_cast<int16_t>(i == 2 ? CellFlags::kMarked : 0)).U8(0).U8(0).U8(0);
        if (v > 276)
            b.F32(2.5f);
        if (v > 291)
            b.U8(3);
        if (v > 300)
            b.I16(-7).I16(9);
    }
    if (v > 250)
    {
        // Up to version 257 a record is the id alone; the open byte and the colour came after it
        // later, and the reader has to supply them for the older files.
        b.I16(4);
        if (v > 257)
            b.U8(0).I32(int32_t(0xFF112233));
        b.I32(1);
        // From 252 on the box is stored as its two corners, (1, 2) and (3, 4), with two more
        // floats from 501 on.
        if (v >= 252)
        {
            b.F32(1).F32(2).F32(3).F32(4);
            if (v >= 501)
                b.F32(0.5f).F32(0.5f);
        }
        else
        {
            // The older form of the same box is centre and full size: centre (2, 3) with size 2 x
            // 2 gives 2 - 1 = 1 and 3 - 1 = 2 for the lower corner, 3 and 4 for the upper one.
            b.F32(2).F32(3).F32(2).F32(2).F32(0);
        }
        // The stream holds the second value before the first: after loading, first is 6 and second
        // is 5. Swapping the reads would go unnoticed if both numbers were equal.
        b.I32(5).I32(6);
        if (v >= 425)
            b.Str("iceCave");
        else
            b.I32(int32_t(HashNoCaseSdbm("iceCave")));
        b.U8(1);
        b.I32(0); // parallax regions
    }
    b.I32(1).I32(0); // horizon, entities
    // After the count of one come seven values. The fifth is the group, 2, and the last is
    // repeatMax, 3; both differ from their neighbours so that a shifted read shows.
    b.I32(1).I32(1).I32(0).I32(1).I32(1).I32(2).I32(1).I32(3);
    // The colour is four separate numbers below 198 and again from 230 to 259, and one packed
    // value from 198 to 229 and from 260 on. Both spell the same colour: 0xC8, 0x64 and 0x32 are
    // 200, 100 and 50.
    if (v < 198 || (v >= 230 && v <= 259))
        b.I32(0).I32(200).I32(100).I32(50);
    else
        b.I32(int32_t(0xFFC86432));
    if (v > 74)
        b.I32(1).I32(1).I32(1);
    // The pending mark names cell index 2, which is (0, 1) in a grid two cells wide, the cell that
    // was written with the marked flag.
    if (v > 139)
        b.I32(1).I32(2).F32(1.0f).I32(2).F32(3.0f).F32(4.0f).U8(0);
    return b.v;
}

TEST_F(WorldSaveTest, EveryGateOfTheStreamReadsAtItsBoundary)
{
    // The versions on both sides of each gate in GateStream, so that an off-by-one comparison in
    // the reader fails at the exact number where it happens.
    const int versions[] = {74,  75,  139, 140, 197, 198, 229, 230, 250, 251, 252, 257, 258, 259, 260, 276,
                            277, 291, 292, 300, 301, 424, 425, 499, 500, 501, 520, 521, 522, 523, 532};
    for (int v : versions)
    {
        SCOPED_TRACE(v);
        World loaded;
        ASSERT_TRUE(Load(loaded, GateStream(v), v));
        // Before 500 there is no stored start cell and the middle of the bounds is taken: x is 1,
        // and y is 0 + (1 - 0) / 2 = 0 after rounding down.
        EXPECT_EQ(loaded.GetStartCell(), v >= 500 ? (CellPos{1, 1}) : (CellPos{1, 0}));
        EXPECT_EQ(loaded.GetFrontBlockIndex(1, 0), 1);
        EXPECT_EQ(loaded.GetThirdBlockIndex(1, 1), v > 522 ? 1 : -1);
        const WorldCell& cell = *loaded.GetCell(1, 0);
        EXPECT_EQ(cell.visitTime, v > 276 ? 2.5f : 0.0f);
        EXPECT_EQ(cell.owner, v > 291 ? 3 : 0);
        EXPECT_EQ(cell.instanceStateA, v > 300 ? -7 : 0);
        EXPECT_EQ(cell.instanceStateB, v > 300 ? 9 : 0);
        const BackgroundCell& background = *loaded.GetBackgroundCell(0, 0);
        EXPECT_EQ(background.backgroundId, v > 250 ? 4 : -1);
        EXPECT_EQ(background.colour, v > 257 ? 0xFF112233u : 0u);
        EXPECT_EQ(background.open, v > 257 ? 0 : 1);
        ASSERT_EQ(loaded.GetAreas().size(), v > 250 ? 1u : 0u);
        if (v > 250)
        {
            const WorldArea& area = loaded.GetAreas()[0];
            EXPECT_EQ(area.name, String("iceCave"));
            EXPECT_EQ(area.first, 6);
            EXPECT_EQ(area.second, 5);
            EXPECT_EQ(area.flag, 1);
            EXPECT_EQ(area.box.GetMin(), vec2f(1, 2));
            EXPECT_EQ(area.box.GetMax(), vec2f(3, 4));
        }
        EXPECT_EQ(loaded.GetHorizonRow(), 1);
        ASSERT_EQ(loaded.GetRegionMarks().size(), 1u);
        const RegionMark& mark = loaded.GetRegionMarks()[0];
        EXPECT_EQ(mark.group, 2);
        EXPECT_EQ(mark.repeatMax, 3);
        EXPECT_EQ(mark.colour, Color3i(200, 100, 50));
        EXPECT_EQ(loaded.GetStampPoints().size(), v > 74 ? 1u : 0u);
        // Reading a pending mark clears the flag of its cell. Files up to 139 carry no such list,
        // so there the flag stays as it was stored.
        EXPECT_EQ(loaded.TestCellFlags(0, 1, CellFlags::kMarked), v <= 139);
    }
}

TEST_F(WorldSaveTest, FilesWithoutBackgroundRecordsFillTheRockFromTheFirstSet)
{
    // From the record at (horizon x (width / 2)) / 2 on, the world's horizon as it stood before the
    // read: rock of the first set, closed, black. Files that carry the records keep them.
    struct Case
    {
        int version;
        int32_t horizonBefore;
        int16_t id;
        uint32_t colour;
        uint8_t open;
    };
    const Case cases[] = {
        {250, 0, 9, 0xFF000000u, 0},
        {250, 2, -1, 0u, 1}, // the record lies above the horizon: (2 x 1) / 2 = 1 is past it
        {251, 0, 4, 0u, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.horizonBefore);
        World loaded;
        // Only the first set may supply the rock, so the expected id is 9; a 5 would mean that the
        // second set was used.
        loaded.GetBackgroundSets() = {BackgroundSet{{9}, 2, 0}, BackgroundSet{{5}, 1, 0}};
        // The world is read directly and not through Load, so that nothing is cleared between
        // setting this horizon and the read. The file's own horizon is 1, which would give (1 x 1)
        // / 2 = 0 and fill the record; the case with 2 expects it unfilled and so tells the two
        // horizons apart.
        loaded.SetHorizonRow(c.horizonBefore);
        MemoryByteStream stream(GateStream(c.version));
        FileUtils::LoadVersionScope scope(c.version);
        ASSERT_TRUE(loaded.LoadWorld(stream, &world));
        const BackgroundCell& background = *loaded.GetBackgroundCell(0, 0);
        EXPECT_EQ(background.backgroundId, c.id);
        EXPECT_EQ(background.colour, c.colour);
        EXPECT_EQ(background.open, c.open);
        EXPECT_EQ(loaded.GetHorizonRow(), 1) << "the file's horizon is read afterwards";
    }
}

TEST_F(WorldSaveTest, FilesBefore500TakeTheirStartCellFromTheBounds)
{
    constexpr int32_t kLow = INT32_MIN, kHigh = INT32_MAX;
    struct Case
    {
        const char* name;
        std::array<int32_t, 4> bounds;
        CellPos start;
    };
    // The start is low + (high - low) / 2, rounded towards zero: 2 + 5 / 2 = 4 and 3 + 5 / 2 = 5.
    // For the widest bounds the difference is 4294967295, half of it 2147483647, and INT32_MIN
    // plus that is -1. Reversed, INT32_MAX - 2147483647 is 0. Averaging the sum instead would give
    // 0 for the widest bounds too.
    const Case cases[] = {
        {"the middle of the used cells", {2, 3, 7, 8}, {4, 5}},
        // Bounds as far apart as they go: their difference does not fit 32 bits.
        {"widest bounds", {kLow, kLow, kHigh, kHigh}, {-1, -1}},
        {"reversed widest bounds", {kHigh, kHigh, kLow, kLow}, {0, 0}},
    };
    std::filesystem::create_directories("levels");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes b;
        for (int32_t v : c.bounds)
            b.I32(v);
        b.I32(0).I32(0).I32(0).I32(0);                      // variables, names, 0 x 0
        b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0); // bg lists, horizon, lists
        World loaded;
        ASSERT_TRUE(Load(loaded, b.v, 499));
        EXPECT_EQ(loaded.GetStartCell(), c.start);

        Bytes file;
        file.I32(499);
        file.v.insert(file.v.end(), b.v.begin(), b.v.end());
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // on disk before the header is read. Each case overwrites the file of the one before.
        std::ofstream("levels/old.map", std::ios::binary)
            .write(reinterpret_cast<const char*>(file.v.data()), static_cast<std::streamsize>(file.v.size()));
        // The header reader takes the version from the file's first four bytes and has to reach
        // the same start cell as the full load.
        World header;
        ASSERT_TRUE(header.ReadAreaHeader("levels/old.map"));
        EXPECT_EQ(header.GetStartCell(), c.start);
        EXPECT_EQ(header.GetUsedBounds(), c.bounds);
    }
}

TEST_F(WorldSaveTest, FuzzFindingsLoadWithoutHarm)
{
    // An area file of version 499 whose used bounds are INT32_MIN and INT32_MAX.
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/regressions/world_stream/old-area-with-widest-bounds.bin",
                     std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    // A file that could not be opened reads as empty, and skipping its first four bytes below
    // would then step past the end. 64 bytes are the version, 16 of bounds, 16 of counts and grid
    // size, and seven closing 32-bit values.
    ASSERT_EQ(file.size(), 64u);
    World loaded;
    ASSERT_TRUE(Load(loaded, std::vector<uint8_t>(file.begin() + 4, file.end()), 499));
    EXPECT_EQ(loaded.GetStartCell(), (CellPos{-1, -1}));
}

TEST_F(WorldSaveTest, GridAndTableLimits)
{
    // The largest grid allowed, with a block in its very last cell, so that a limit one too strict
    // or a lost last row shows.
    world.Create(World::kMaxSize, World::kMaxSize);
    world.GetCell(499, 499)->front = 1;
    World big;
    ASSERT_TRUE(Load(big, Save(world), SaveVersion::kCurrent));
    EXPECT_EQ(big.GetWidth(), 500);
    EXPECT_EQ(big.GetFrontBlockIndex(499, 499), 1);

    // The first three sizes break the limits on a side. 400 x 400 is within them, but its 160000
    // cells need 3200000 bytes and only 200 follow.
    for (auto [w, h] : {std::pair{501, 10}, std::pair{10, 501}, std::pair{-1, 10}, std::pair{400, 400}})
    {
        SCOPED_TRACE(w);
        Bytes b;
        b.Zeros(24).I32(0).I32(0).I32(w).I32(h).Zeros(200); // far too short for 400 x 400
        World bad;
        EXPECT_FALSE(Load(bad, b.v, SaveVersion::kCurrent));
        // A refused stream has to leave an empty world, not one with a size set and its cells
        // missing.
        EXPECT_EQ(bad.GetWidth(), 0);
        EXPECT_EQ(bad.GetCell(0, 0), nullptr);
    }
    // 5000 block names are the most a stream may hold. Both streams are complete, so the count
    // alone decides the result.
    for (auto [count, ok] : {std::pair{5000, true}, std::pair{5001, false}})
    {
        Bytes b;
        b.Zeros(24).I32(0).I32(count);
        for (int i = 0; i < count; ++i)
            b.I32(i).Str("").I32(0);
        // A 0 x 0 grid, then 28 zero bytes for the seven closing values, from the area count to
        // the cell marks.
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
    // The mark was in the stream, or its cell would still carry the flag; it is used up by the
    // load and not put into the loaded world's list.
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
    // End offsets count from the start of the whole stream, not from the record, so the place of
    // the first record after the 4-byte count is needed.
    const size_t base = at + 4;
    // The name takes 18 bytes, the offset itself 4 and the content 3, so the record ends at base +
    // 25. The loader has to jump there without knowing the name or the content.
    records.Str("unknown_thing").I32(int32_t(base + 18 + 4 + 3)).U8(1).U8(2).U8(3);
    // The records so far include the 4-byte count, which base has already passed, so it is taken
    // off again.
    const size_t second = base + records.v.size() - 4;
    records.Str("chest").I32(int32_t(second + 10 + 4 + 2)).U8(9).U8(9);
    bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + 4));
    bytes.insert(bytes.begin() + static_cast<long>(at), records.v.begin(), records.v.end());
    World loaded;
    // Success also shows that the jumps landed right, because the three list counts after the
    // records still have to be read from their proper place.
    EXPECT_TRUE(Load(loaded, bytes, SaveVersion::kCurrent));

    // An end offset outside the stream is refused.
    std::vector<uint8_t> badEnd = bytes;
    // The low two bytes of the first record's end offset become 0xFFFF, which is 65535 and far
    // past the end of this small stream.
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
    const auto current = static_cast<uint32_t>(SaveVersion::kCurrent);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4),
              (std::vector<uint8_t>{static_cast<uint8_t>(current), static_cast<uint8_t>(current >> 8), 0x00, 0x00}));
    // After the version the file is exactly the bare stream, which ties SaveToFile to the layouts
    // tested above.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 4, file.end()), Save(world));

    World loaded;
    ASSERT_TRUE(loaded.LoadFromFile("levels/area.map", &world));
    EXPECT_EQ(loaded.GetFrontBlockIndex(0, 0), 1);
    // The version set for reading the file must not stay behind altered, since later reads depend
    // on it.
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    World header;
    ASSERT_TRUE(header.ReadAreaHeader("levels/area.map"));
    EXPECT_EQ(header.GetUsedBounds(), (std::array<int32_t, 4>{0, 0, 0, 0}));

    // A write that fails leaves the good file as it was and no temporary file behind.
    world.Create(5, 5);
    // The writes fail part of the way through, after some have succeeded. The world was made 5 x 5
    // before, so if the new content reached the file, the comparison with the old bytes would show
    // it.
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
    // With no block names the cells start at byte 44, version included, and the first would end at
    // 64, so the cut falls inside the first cell. The file was saved only once, so there is no
    // earlier save to fall back on.
    std::filesystem::resize_file("levels/cut.map", 60);
    World loaded;
    // Gives the world cells beforehand, to show that a failed load drops the old content and does
    // not leave it standing.
    loaded.Create(4, 4);
    EXPECT_FALSE(loaded.LoadFromFile("levels/cut.map", &world));
    EXPECT_EQ(loaded.GetWidth(), 0);
    EXPECT_TRUE(loaded.GetCells().empty());
    EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    EXPECT_FALSE(loaded.LoadFromFile("levels/missing.map", &world));
}

TEST_F(WorldSaveTest, AnAreaFileCutShortIsReadFromItsBackup)
{
    std::filesystem::create_directories("levels");
    world.Create(3, 2);
    world.GetCell(0, 0)->front = 1;
    ASSERT_TRUE(world.SaveToFile("levels/kept.map"));
    world.GetCell(0, 0)->front = 2;
    // The second save turns the file of the first into the backup. The two differ in cell (0, 0),
    // 1 against 2, which later tells which of them was loaded.
    ASSERT_TRUE(world.SaveToFile("levels/kept.map"));
    // At 60 bytes the file ends before its first cell, as the block name entry takes up more room
    // here than in the test above.
    std::filesystem::resize_file("levels/kept.map", 60);

    World loaded;
    ASSERT_TRUE(loaded.LoadFromFile("levels/kept.map", &world));
    EXPECT_EQ(loaded.GetWidth(), 3);
    EXPECT_EQ(loaded.GetFrontBlockIndex(0, 0), 1) << "the content of the save before";
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(),
                        "World::LoadFromFile: 'levels/kept.map' is missing or damaged, loading its backup "
                        "'levels/kept.map.bak'"),
              log.lines.end());
}
} // namespace

// With QM_WORLD_SEEDS set to a folder, writes the seed files of the world stream fuzz target and
// the shipped start area: files made by the game's own save code.
TEST_F(WorldSaveTest, WritesSeedFilesWhenAsked)
{
    const char* folder = std::getenv("QM_WORLD_SEEDS");
    if (!folder)
        GTEST_SKIP() << "QM_WORLD_SEEDS not set";
    // Writes the version in front of the body, as in an area file, so that the reader of a seed
    // can pick the layout from its first four bytes.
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
    // The state is another stream than the area, written by its own method, and gets a seed of its
    // own.
    world.SaveState(state);
    write("state_current", SaveVersion::kCurrent, state.Bytes());
    // The old layouts cannot come from the current save code and are built by hand. Their cells
    // use saved indices 0 and 1 while the tables name one block or none, so the seeds also lead
    // into the handling of indices without a name.
    write("area_v521", 521, OldStream(521, [](Bytes& b) { b.I32(1).Str("stone").I32(int32_t(HashName("stone"))); }));
    write("area_v424", 424, OldStream(424, [](Bytes& b) { b.I32(1).I32(int32_t(HashNoCaseSdbm("dirt"))); }));
    write("area_v257", 257, OldStream(257, [](Bytes& b) { b.I32(0); }));
    // SaveToFile puts the version in by itself, so this file does not go through the helper above.
    ASSERT_TRUE(world.SaveToFile(std::string(folder) + "/start.map"));
}
