// Property keywords and target-kind names: lookups both ways, letter case, gaps and misses.
#include "core/PropertyNames.h"
#include "core/Properties.h"
#include "core/TargetKindTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <set>
#include <string>

// Each pair is looked up in both directions, so a keyword moved to another number fails here even
// if the table still agrees with itself.
TEST(PropertyNames, SampleOfKeywordsAndNumbers)
{
    // Written out independently of the table, including the neighbours of both gaps and both ends.
    const std::pair<const char*, int> samples[] = {
        {"speed", 1},           {"attack", 2},
        {"table", 7},           {"creature", 19},
        {"healt", 22},          {"door", 28},
        {"switch", 30},         {"buildonp", 55},
        {"align", 63},          {"ladder", 67},
        {"frostling_camp", 73}, {"removable", 75},
        {"props", 78},          {"collide", 83},
        {"magic_item", 100},    {"ice", 116},
        {"narrow", 190},        {"crash_time", 192},
        {"param9", 201},        {"break", 217},
        {"skill", 233},         {"biome1_crystal", 299},
        {"dskin", 334},         {"fire_chance", 433},
        {"exclude", 434},       {"exclude_by_name", 435},
    };
    for (const auto& [name, number] : samples)
    {
        EXPECT_EQ(Properties::ParseNames(HashString(name)), number) << name;
        const String* back = PropertyNames::Name(static_cast<PropertyEnum>(number));
        // The name is null for numbers without a keyword, so it is asserted before being read.
        ASSERT_NE(back, nullptr) << number;
        EXPECT_EQ(*back, name);
    }
    // The enumerators must match the numbers of the table too, since code uses the former and
    // parsed text goes through the latter.
    EXPECT_EQ(Prop_ladder, 67);
    EXPECT_EQ(Prop_break, 217);
    EXPECT_EQ(Prop_exclude_by_name, 435);
}

TEST(PropertyNames, EveryNumberHasOneDistinctKeywordExceptTheGaps)
{
    std::set<std::string> names;
    // Starts at 1 because 0 is the answer for an unknown name and has no keyword.
    for (int n = 1; n < kPropertyCount; ++n)
    {
        const String* name = PropertyNames::Name(static_cast<PropertyEnum>(n));
        // The two unused numbers must stay without a name. Closing a gap would shift each number
        // after it.
        if (n == 74 || n == 191)
        {
            EXPECT_EQ(name, nullptr) << n;
            continue;
        }
        ASSERT_NE(name, nullptr) << n;
        EXPECT_EQ(Properties::ParseNames(HashString(*name)), n) << *name;
        // The second member is false when the set already held the name, which would mean two
        // numbers share one keyword.
        EXPECT_TRUE(names.insert(*name).second) << "keyword given twice: " << *name;
    }
    // The name count is kPropertyCount less three: number 0 and the two gaps. A keyword added to
    // the table has to raise both constants.
    EXPECT_EQ(names.size(), static_cast<size_t>(kPropertyNameCount));
}

TEST(PropertyNames, LetterCaseIgnoredSpacesNot)
{
    // The lookup trims nothing, so a space on either side is a miss. The keyword is spelled
    // "healt" in the table, and the usual spelling finds nothing.
    const std::pair<const char*, int> cases[] = {
        {"speed", 1}, {"SPEED", 1}, {"Speed", 1}, {" speed", 0}, {"speed ", 0}, {"healt", 22}, {"health", 0}, {"", 0},
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(Properties::ParseNames(HashString(name)), number) << '"' << name << '"';
}

TEST(PropertyNames, NoNameForZeroOutOfRangeOrGaps)
{
    // A miss is remembered with number 0. Looking one up first shows that this does not give
    // number 0 a name.
    Properties::ParseNames(HashString("not_a_property_at_all"));
    for (int n : {0, 74, 191, 436, 500, -1})
        EXPECT_EQ(PropertyNames::Name(static_cast<PropertyEnum>(n)), nullptr) << n;
}

TEST(PropertyNames, MissIsRememberedOnce)
{
    const HashString unknown("wooden_leg_of_the_sea");
    // Earlier tests in this process may have left misses behind, so growth is measured from here
    // and not from a fixed count. The name must also be one that no other test looks up.
    const size_t before = PropertyNames::NameSlotCount();
    EXPECT_EQ(Properties::ParseNames(unknown), 0);
    EXPECT_EQ(PropertyNames::NameSlotCount(), before + 1);
    EXPECT_EQ(Properties::ParseNames(HashString("WOODEN_LEG_of_the_sea")), 0);
    // The other spelling differs only in letter case, so it lands in the slot already taken and
    // the count does not grow.
    EXPECT_EQ(PropertyNames::NameSlotCount(), before + 1);
}

// A fresh process, so that the misses filling the tables do not reach the other tests.
TEST(PropertyNamesDeathTest, MissesFromOutsideDataAreBounded)
{
    // In this style the child process runs the test program anew for this one test, so its tables
    // start without the misses of other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Data files and mods may name any number of unknown properties and target kinds; the
    // tables remember a bounded number of them and keep answering.
    EXPECT_EXIT(
        {
            bool ok = true;
            for (int i = 0; i < 3 * static_cast<int>(PropertyNames::kMaxRememberedMisses); ++i)
            {
                // Each number gives a new name. Three times the limit makes sure that the bound is
                // passed in both tables and not just reached.
                const std::string name = "unknown_name_" + std::to_string(i);
                // The child reports only through its exit code, so each check is folded into ok.
                // Once ok is false the lookups are no longer made, which does no harm because the
                // result is already failure.
                ok =
                    ok && Properties::ParseNames(HashString(name)) == 0 && Properties::InitTypeNames(String(name)) == 0;
            }
            ok = ok && PropertyNames::NameSlotCount() <= kPropertyNameCount + PropertyNames::kMaxRememberedMisses;
            ok = ok && PropertyNames::TargetKindSlotCount() <=
                           std::size(kTargetKindTable) + PropertyNames::kMaxRememberedMisses;
            ok = ok && Properties::ParseNames(HashString("unknown_name_5")) == 0;
            ok = ok && Properties::ParseNames(HashString("exclude_by_name")) == 435;
            ok = ok && Properties::InitTypeNames("base_creature") == 0x0C3F;
            const String* ladder = PropertyNames::Name(Prop_ladder);
            std::exit(ok && ladder && *ladder == "ladder" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(PropertyNames, TargetKinds)
{
    // Letter case is ignored here as well, as the two zombie rows show, and a leading space is a
    // miss. Unknown names give 0, so 0 cannot serve as the code of a real kind.
    const std::pair<const char*, int> cases[] = {
        {"building", 0x1000},
        {"monster", 0x8000},
        {"zombie", 0x8C03},
        {"Zombie", 0x8C03},
        {"skeleton", 0x8C0A},
        {"slug", 0x0C09},
        {"goblin", 0x8C0C},
        {"mite", 0x8C0B},
        {"beholder", 0x8C0E},
        {"spider", 0x8C0F},
        {"black_fluffy", 0x8C02},
        {"animal", 0x4000},
        {"creature", 0x0400},
        {"worker", 0x0001},
        {"friend", 0x0029},
        {"all", 0xFC00},
        {"arrow_tower", 0x101B},
        {"vampire_guard", 0x8C1A},
        {"tesla_tower", 0x1019},
        {"scorpion", 0x8C18},
        {"larva", 0x8C17},
        {"workers_enemies", 0x0800},
        {"base_creature", 0x0C3F},
        {"hatch", 0},
        {" all", 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(Properties::InitTypeNames(name), code) << name;

    const size_t before = PropertyNames::TargetKindSlotCount();
    EXPECT_EQ(Properties::InitTypeNames("dragon_of_nowhere"), 0);
    EXPECT_EQ(Properties::InitTypeNames("dragon_of_nowhere"), 0);
    // Both lookups miss, but the second finds the slot made by the first, so one is added. These
    // slots are counted apart from those of the property keywords.
    EXPECT_EQ(PropertyNames::TargetKindSlotCount(), before + 1);
}

// A fresh process, so that no keyword has been looked up before the set is written out.
TEST(PropertyNamesDeathTest, TextFormWorksBeforeAnyKeywordLookup)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The set is built with Set and SetWithValue because parsing a text would look up keywords and
    // so spoil the fresh start. ToString must find the names without help from an earlier
    // ParseNames.
    EXPECT_EXIT(
        {
            Properties p;
            p.Set(Prop_ladder, 0, Properties::KindNone);
            p.SetWithValue(Prop_speed, 0, Properties::KindPercent, SimpleVariant(50.0f));
            std::exit(p.ToString() == "ladder,speed=50.00%" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
