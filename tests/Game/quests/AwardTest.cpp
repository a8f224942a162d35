// Quest awards: the entries and counts read from the element, the experience scaled by the colony
// level, the random products added (never repeated, never an excluded kind, the same for the same
// seed), payment, and the record with its older layout.
#include "Source/Game/quests/Award.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/Recipe.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "framework/engXml.h"
#include "tests/Game/items/RecipeTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <set>

using testsupport::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// The world holds plain recipes r0 to r2 for p0 to p2, and two whose products awards must not draw
// at random: chair through its own "table" property, bench_res through a longer chain, since it
// builds the block bench, whose item bench_item has the "workbench" property.
class AwardTest : public recipetest::RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        dir.Write("data/items.xml", R"(<items><item name="bench_item" properties="workbench"/></items>)");
        Load(SimpleRecipes(3) + R"(<recipe name="rchair" produce="chair"/><recipe name="rbench" produce="bench_res"/>)",
             StandardResources() + R"(<resource name="chair" properties="table"/>)"
                                   R"(<resource name="bench_res" build="bench"/>)");
        Blocks(R"(<block name="bench" item="bench_item"/>)");
        // Items go in before blocks, because the block bench refers to bench_item by name.
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    }
    void TearDown() override
    {
        // The level table is a singleton that Levels() fills, so it is dropped here to keep its
        // rows out of the next test.
        CharLevels::ReleaseInstance();
        RecipeBookTest::TearDown();
    }
    // Only the named recipes are open for the random picks.
    void Open(std::initializer_list<const char*> names)
    {
        // Every recipe is closed first, so an earlier Open in the same test leaves nothing behind;
        // an empty list leaves no recipe to draw from.
        for (Recipe& recipe : world.GetRecipes())
        {
            recipe.SetEnabled(false);
            recipe.treeOpened = false;
        }
        for (const char* name : names)
        {
            Recipe& recipe = Named(name);
            recipe.SetEnabled(true);
            recipe.treeOpened = true;
            recipe.allowed = true;
        }
    }
    static Award Read(const std::string& xml)
    {
        engXml document;
        EXPECT_TRUE(document.Parse(xml.c_str()));
        Award award;
        award.Load(document.GetRoot());
        return award;
    }
    int32_t Id(const char* name) const { return ResourceIndex(name); }
    // Replaces the level table with one row per threshold. The level is an index into these rows,
    // and the experience restarts at 0, so a later reading is exactly what was paid.
    CharLevels& Levels(int32_t level, std::vector<int32_t> thresholds)
    {
        CharLevels* levels = CharLevels::Instance();
        levels->GetRows().clear();
        for (int32_t t : thresholds)
            levels->GetRows().push_back({0, t, 1});
        levels->SetLevel(level);
        levels->SetExperience(0);
        return *levels;
    }
};
} // namespace

TEST_F(AwardTest, LoadReadsExperienceAndEntriesWithTheirCounts)
{
    // The list covers each form of count: "coal-3" gives 3, "stone" and "wood-" have no count and
    // give 1, "p0-0" keeps its 0, and "p1-abc" gives 0. "nothing" names no resource and is
    // dropped, which leaves five entries.
    Award award = Read(R"(<awards exp="30" resources="coal-3, stone, p0-0, nothing-2, p1-abc, wood-"/>)");
    EXPECT_EQ(award.GetExperience(), 30);
    EXPECT_EQ(
        award.GetResources(),
        (std::vector<Award::Entry>{{Id("coal"), 3}, {Id("stone"), 1}, {Id("p0"), 0}, {Id("p1"), 0}, {Id("wood"), 1}}));
    award.Load(nullptr);
    EXPECT_EQ(award.GetExperience(), 0);
    EXPECT_EQ(award.GetResources().size(), 5u) << "an invalid element leaves the resources";
    EXPECT_EQ(Read("<awards/>").GetExperience(), 0);
}

TEST_F(AwardTest, PrepareScalesAMissingExperienceByTheColonyLevel)
{
    struct ExperienceCase
    {
        const char* what;
        int32_t experience;
        int32_t level;
        int32_t expected;
    };
    // A missing or negative experience becomes a tenth of the threshold at the level index: 455 /
    // 10 gives 45 and 25 / 10 gives 2. Index 4 is past the four rows, and its expected 0 tells the
    // check below that the experience must stay as it was.
    const ExperienceCase cases[] = {
        {"none at level index 3", 0, 3, 45}, {"negative", -5, 3, 45},
        {"truncated toward zero", 0, 1, 2},  {"given", 7, 3, 7},
        {"outside the table", 0, 4, 0},
    };
    for (const ExperienceCase& c : cases)
    {
        Levels(c.level, {10, 25, 200, 455});
        Open({});
        Award award;
        award.SetExperience(c.experience);
        award.Prepare();
        EXPECT_EQ(award.GetExperience(), c.expected == 0 ? c.experience : c.expected) << c.what;
    }
}

TEST_F(AwardTest, PrepareAddsRandomProductsThatAreNeitherListedNorExcluded)
{
    Open({"r0", "r1", "r2", "rchair", "rbench"});
    // p0 is already listed and chair and bench_res are excluded, so only p1 and p2 are left to
    // draw.
    const std::set<int32_t> allowed{Id("p1"), Id("p2")};
    std::set<int32_t> seen;
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        EngSrand(seed);
        Award award = Read(R"(<awards exp="5" resources="p0"/>)");
        award.Prepare();
        const auto& entries = award.GetResources();
        // A draw may also end without a product, so one entry is as valid as two; a drawn product
        // comes after the listed one with a count of 1.
        ASSERT_LE(entries.size(), 2u);
        if (entries.size() == 2)
        {
            EXPECT_TRUE(allowed.count(entries[1].first)) << seed;
            EXPECT_EQ(entries[1].second, 1);
            seen.insert(entries[1].first);
        }
        // The same seed draws the same award.
        EngSrand(seed);
        Award again = Read(R"(<awards exp="5" resources="p0"/>)");
        again.Prepare();
        EXPECT_EQ(again.GetResources(), entries) << seed;
    }
    // Over the sixty seeds both candidates must turn up, which a draw stuck on one product would
    // fail.
    EXPECT_EQ(seen, allowed);

    // p2 is still open and unlisted here, so it is the two listed entries that stop the draw, not
    // a lack of candidates.
    Award two = Read(R"(<awards exp="5" resources="p0,p1"/>)");
    two.Prepare();
    EXPECT_EQ(two.GetResources().size(), 2u) << "two listed: nothing is added";

    // Only the listed product and excluded kinds can be drawn: every attempt ends empty once a
    // pick repeats the one before.
    Open({"r0", "rchair", "rbench"});
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        EngSrand(seed);
        Award award = Read(R"(<awards resources="p0"/>)");
        award.Prepare();
        EXPECT_EQ(award.GetResources().size(), 1u) << seed;
    }
    Open({});
    Award none;
    none.Prepare();
    EXPECT_TRUE(none.GetResources().empty()) << "nothing to pick";
}

TEST_F(AwardTest, GivePaysTheExperienceAndEachCountAndPassesOverARefusedOne)
{
    CharLevels& levels = Levels(1, {10, 1000});
    Res("coal").SetStockCount(2);
    // The refused stone is listed before coal, so coal going from 2 to 5 shows that a refusal does
    // not end the payment.
    Res("stone").enabled = 0;
    Award award = Read(R"(<awards exp="40" resources="stone-4, coal-3"/>)");
    award.Give();
    EXPECT_EQ(levels.GetExperience(), 40);
    EXPECT_EQ(Res("coal").GetStockCount(), 5);
    EXPECT_EQ(Res("stone").GetStockCount(), 0);
}

TEST_F(AwardTest, TheRecordReadsBackAndItsOlderLayoutNamesByKey)
{
    Award award = Read(R"(<awards exp="12" resources="coal-3, p0"/>)");
    MemoryByteStream out;
    ASSERT_TRUE(award.SaveState(out));
    // The record is the experience, the number of entries, then a name and a count for each; p0
    // was listed without a count and is written with 1.
    EXPECT_EQ(out.Bytes(), Bytes().I32(12).I32(2).Str("coal").I32(3).Str("p0").I32(1).v);
    Award again;
    MemoryByteStream in(out.Bytes());
    ASSERT_TRUE(again.LoadState(in));
    EXPECT_EQ(again.GetExperience(), 12);
    EXPECT_EQ(again.GetResources(), award.GetResources());

    struct RecordCase
    {
        const char* what;
        int version;
        std::vector<uint8_t> bytes;
        bool reads;
        std::vector<Award::Entry> entries;
    };
    const std::string longName(FileUtils::kMaxStringUnits + 1, 'x');
    // In the 424 record each entry starts with a 64-bit hash of the name. Key 77 matches no
    // resource, yet its count 5 must still be read past, or p1 after it would be misread. The
    // failing records claim three entries but hold one, claim -1, carry a name one unit over the
    // limit, or end before the count.
    const RecordCase cases[] = {
        {"keys below 425",
         424,
         Bytes().I32(9).I32(3).U64(HashNoCaseSdbm("coal")).I32(2).U64(77).I32(5).U64(HashNoCaseSdbm("p1")).I32(0).v,
         true,
         {{Id("coal"), 2}, {Id("p1"), 0}}},
        {"a name without a resource is dropped",
         533,
         Bytes().I32(9).I32(2).Str("gone").I32(1).Str("coal").I32(4).v,
         true,
         {{Id("coal"), 4}}},
        {"count beyond what remains", 533, Bytes().I32(9).I32(3).Str("coal").I32(1).v, false, {}},
        {"negative count", 533, Bytes().I32(9).I32(-1).v, false, {}},
        {"long name", 533, Bytes().I32(9).I32(1).Str(longName).I32(1).v, false, {}},
        {"cut short", 533, Bytes().I32(9).I32(1).Str("coal").v, false, {}},
    };
    for (const RecordCase& c : cases)
    {
        // The scope sets the version LoadState reads by, so it has to stay alive until the load
        // below is done.
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream stream(c.bytes);
        // The award starts with stone, so a load that added to the list instead of replacing it
        // would show.
        Award read = Read(R"(<awards resources="stone"/>)");
        EXPECT_EQ(read.LoadState(stream), c.reads) << c.what;
        // After a failed load only the return value is checked; what the award then holds is left
        // open.
        if (c.reads)
        {
            EXPECT_EQ(read.GetExperience(), 9) << c.what;
            EXPECT_EQ(read.GetResources(), c.entries) << c.what << ": the list is replaced";
        }
    }
}
