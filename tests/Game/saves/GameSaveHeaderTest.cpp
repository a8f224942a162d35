// The slot header's stream form: hand-built files of every older layout, the refused ones, and
// the current layout written and read back.
#include "Source/Game/saves/GameSaveHeader.h"
#include "core/FileUtils.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <tuple>

using testsupport::MemoryByteStream;

namespace
{
// Little-endian bytes of a hand-built header file.
struct Bytes
{
    // Lowest byte first: 423 (0x1A7) becomes A7 01 00 00. Each writer returns the object itself,
    // so a whole file can be chained in one expression and its data taken at the end.
    Bytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            data.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Writes the bit pattern, not a converted number: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
    Bytes& F32(float f) { return I32(std::bit_cast<int32_t>(f)); }
    Bytes& B(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    // Narrow string: length with the NUL, the characters, the NUL.
    Bytes& S(const char* text)
    {
        // The NUL is counted and written: "dry" gives the length 4 and four bytes, 8 in all, and
        // an empty string still takes 5.
        const int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
        I32(n);
        for (int32_t i = 0; i < n; ++i)
            data.push_back(static_cast<uint8_t>(text[i]));
        return *this;
    }
    // Wide string of unitBytes per unit: count with the NUL, the units, the NUL.
    Bytes& W(const char* text, int unitBytes)
    {
        // The count is in units, not bytes: "Ann" counts 4 in both widths but takes 12 bytes with
        // 2-byte units and 20 with 4-byte ones. The upper bytes of a unit are zero, so only plain
        // ASCII text can be built this way.
        const int32_t n = static_cast<int32_t>(std::strlen(text)) + 1;
        I32(n);
        for (int32_t i = 0; i < n; ++i)
            for (int b = 0; b < unitBytes; ++b)
                data.push_back(b == 0 ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    // The fields every version has: tech mode 2, game mode 1, difficulty 4, campaign, level 3,
    // opened level 2.
    Bytes& Front(int32_t version) { return I32(version).I32(2).I32(1).I32(4).I32(0).I32(3).I32(2); }
    std::vector<uint8_t> data;
};

// One hand-built file with the values its header must read as. A field the version does not store
// is expected as zero or empty.
struct Layout
{
    int32_t version;
    std::vector<uint8_t> bytes;
    float playTime;
    const char16_t* name;
    int32_t networkMode;
    size_t modCount;
    // Compared only when there is a mod. It is 0 for version 423 too, whose mods carry no ids.
    uint64_t firstModId;
    std::array<uint8_t, 4> flags;
};

// Rows go up by version, and each differs from a neighbour in what follows the common front: the
// play time, the name and its unit width, the network mode, the mods with or without ids, and
// none, two or four flags.
std::vector<Layout> Layouts()
{
    // clang-format off
    return {
        {129, Bytes().Front(129).S("earth").S("small").S("dry").data, 0.0f, u"", 0, 0, 0, {0, 0, 0, 0}},
        {130, Bytes().Front(130).F32(90.5f).S("earth").S("small").S("dry").data, 90.5f, u"", 0, 0, 0, {0, 0, 0, 0}},
        // Wide strings of 16-bit units before version 199.
        {177, Bytes().Front(177).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 2).data, 1.0f, u"Ann", 0, 0, 0, {0, 0, 0, 0}},
        {283, Bytes().Front(283).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 4).I32(2).data, 1.0f, u"Ann", 2, 0, 0, {0, 0, 0, 0}},
        // Version 423: mods without ids.
        {423, Bytes().Front(423).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 4).I32(0).I32(1).S("moreores").data, 1.0f,
         u"Ann", 0, 1, 0, {0, 0, 0, 0}},
        {430, Bytes().Front(430).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 4).I32(0).I32(1).U64(77).S("moreores").B(1).B(1).data,
         1.0f, u"Ann", 0, 1, 77, {1, 1, 0, 0}},
        // 500 to 505 have no flags.
        {500, Bytes().Front(500).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 4).I32(0).I32(0).data, 1.0f, u"Ann", 0, 0, 0, {0, 0, 0, 0}},
        {506, Bytes().Front(506).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 4).I32(0).I32(0).B(1).B(0).data, 1.0f, u"Ann", 0, 0, 0,
         {1, 0, 0, 0}},
        {511, Bytes().Front(511).F32(1.0f).S("earth").S("small").S("dry").W("Ann", 4).I32(0).I32(0).B(1).B(1).B(0).B(1).data, 1.0f, u"Ann",
         0, 0, 0, {1, 1, 0, 1}},
    };
    // clang-format on
}
} // namespace

TEST(GameSaveHeaderTest, EveryOlderLayoutReadsItsFieldsAndPutsTheLoadVersionBack)
{
    for (const Layout& layout : Layouts())
    {
        SCOPED_TRACE(layout.version);
        MemoryByteStream stream(layout.bytes);
        GameSaveHeader header;
        ASSERT_TRUE(header.Read(stream));
        // The whole file must be used up. The version 129 row is 28 bytes of numbers and 10 + 10 +
        // 8 of strings, so the position must be 56; a field read too many or too few shows here
        // even if the values happen to fit.
        EXPECT_EQ(stream.Position(), layout.bytes.size());
        // The load version is shared by everything that reads saves. Left at the header's old
        // number, it would make later reads take the wrong layout.
        EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
        EXPECT_EQ(header.version, layout.version);
        // From here to the opened level these are the numbers of Front in their stored order. The
        // opened level is already one below the level, so it is read back unchanged.
        EXPECT_EQ(header.gameKind, 2);
        EXPECT_EQ(header.secondValue, 1);
        EXPECT_EQ(header.difficulty, 4);
        EXPECT_EQ(header.customWorld, 0);
        EXPECT_EQ(header.levelNumber, 3);
        EXPECT_EQ(header.openedLevel, 2);
        EXPECT_FLOAT_EQ(header.playTime, layout.playTime);
        EXPECT_EQ(header.planetTypeName, "earth");
        EXPECT_EQ(header.sizeTemplate, "small");
        EXPECT_EQ(header.humidityTemplate, "dry");
        EXPECT_EQ(header.name, layout.name);
        EXPECT_EQ(header.networkMode, layout.networkMode);
        ASSERT_EQ(header.mods.size(), layout.modCount);
        if (layout.modCount)
        {
            EXPECT_EQ(header.mods[0].first, layout.firstModId);
            EXPECT_EQ(header.mods[0].second, "moreores");
        }
        EXPECT_EQ(header.flags, layout.flags);
    }
}

TEST(GameSaveHeaderTest, RefusesOldShortAndOversizedFiles)
{
    // Each file breaks one rule. The first is complete and is refused for its version alone; the
    // others carry a known version, or nothing at all, and fail on their contents.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"version 99", Bytes().Front(99).S("earth").S("small").S("dry").data},
        {"empty", {}},
        {"cut in the fields", Bytes().I32(532).I32(2).I32(1).data},
        {"mod count beyond the file",
         Bytes().Front(532).F32(1.0f).S("a").S("b").S("c").W("", 4).I32(0).I32(100000).data},
        {"negative mod count", Bytes().Front(532).F32(1.0f).S("a").S("b").S("c").W("", 4).I32(0).I32(-1).data},
        {"flags missing", Bytes().Front(532).F32(1.0f).S("a").S("b").S("c").W("", 4).I32(0).I32(0).B(1).data},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemoryByteStream stream(c.bytes);
        GameSaveHeader header;
        EXPECT_FALSE(header.Read(stream));
        // A refused file must put the load version back too, including when reading stops halfway.
        EXPECT_EQ(FileUtils::GetLoadVersion(), SaveVersion::kCurrent);
    }
}

TEST(GameSaveHeaderTest, TheOpenedLevelFollowsTheLevelExceptAtTheTemple)
{
    // An opened level below level - 1 is raised to it: level 4 with 0 gives 3, and 6 with 1 gives
    // 5. A higher one is kept, as 4 is at level 2. Level 5 is the exception and keeps its 0. For
    // INT32_MIN the subtraction would overflow, so the 0 has to stay there as well.
    for (auto [level, opened, expected] : {std::tuple{4, 0, 3},
                                           {5, 0, 0},
                                           {6, 1, 5},
                                           {2, 4, 4},
                                           {1, 0, 0},
                                           {INT32_MIN, 0, 0},
                                           {INT32_MAX, 0, INT32_MAX - 1}})
    {
        // Version 129 has the shortest layout used here, with no play time, name or mods. The
        // level and the opened level are its sixth and seventh numbers.
        MemoryByteStream stream(
            Bytes().I32(129).I32(2).I32(0).I32(2).I32(0).I32(level).I32(opened).S("").S("").S("").data);
        GameSaveHeader header;
        ASSERT_TRUE(header.Read(stream));
        EXPECT_EQ(header.openedLevel, expected) << level << " " << opened;
    }
}

// The difficulty indexes the difficulty table and scales the temples' guardians: a file's value is
// held within "VeryEasy" (0) and "Nightmare" (5).
TEST(GameSaveHeaderTest, TheDifficultyIsHeldWithinItsSixGrades)
{
    // Both ends are tried one step outside, 6 and -1, and at the limits of the type, so neither a
    // large nor a negative number can get through as an index.
    for (auto [stored, expected] : {std::pair{3, 3}, {5, 5}, {6, 5}, {INT32_MAX, 5}, {-1, 0}, {INT32_MIN, 0}})
    {
        // The difficulty is the fourth number. Level 1 with opened level 0 gives the opened-level
        // rule nothing to change.
        MemoryByteStream stream(Bytes().I32(129).I32(2).I32(0).I32(stored).I32(0).I32(1).I32(0).S("").S("").S("").data);
        GameSaveHeader header;
        ASSERT_TRUE(header.Read(stream));
        EXPECT_EQ(header.difficulty, expected) << stored;
    }
}

TEST(GameSaveHeaderTest, WritesTheCurrentLayoutWithTheEnabledModsAndSetFlags)
{
    GameSaveHeader header;
    header.gameKind = 3;
    header.secondValue = 1;
    header.difficulty = 5;
    header.customWorld = 1;
    header.levelNumber = 2;
    header.openedLevel = 1;
    header.playTime = 12.25f;
    header.networkMode = 2;
    header.planetTypeName = "ice";
    header.sizeTemplate = "huge";
    header.humidityTemplate = "wet";
    header.name = u"Keep";
    // Must not reach the file: the mods written are those handed to Write, not those the header
    // holds from an earlier read.
    header.mods = {{1, String("stale")}};
    MemoryByteStream stream;
    header.Write(stream, {{5, String("ores")}, {6, String("pets")}});
    // The version comes first and is the current one, though the header was never given it. Of the
    // two 2s in a row, one is the network mode and the other the mod count. The four flags are
    // written as 1 although the test sets none of them.
    const std::vector<uint8_t> expected = Bytes()
                                              .I32(SaveVersion::kCurrent)
                                              .I32(3)
                                              .I32(1)
                                              .I32(5)
                                              .I32(1)
                                              .I32(2)
                                              .I32(1)
                                              .F32(12.25f)
                                              .S("ice")
                                              .S("huge")
                                              .S("wet")
                                              .W("Keep", 4)
                                              .I32(2)
                                              .I32(2)
                                              .U64(5)
                                              .S("ores")
                                              .U64(6)
                                              .S("pets")
                                              .B(1)
                                              .B(1)
                                              .B(1)
                                              .B(1)
                                              .data;
    // Comparing all bytes fixes the order and width of each field; reading back alone would miss a
    // mistake made alike in Read and Write.
    EXPECT_EQ(stream.Bytes(), expected);
    MemoryByteStream back(stream.Bytes());
    GameSaveHeader read;
    ASSERT_TRUE(read.Read(back));
    // Two mods, the ones passed in; the stale one would have made it one or three.
    EXPECT_EQ(read.mods.size(), 2u);
    EXPECT_EQ(read.name, u"Keep");
    EXPECT_EQ(read.flags, (std::array<uint8_t, 4>{1, 1, 1, 1}));
}
