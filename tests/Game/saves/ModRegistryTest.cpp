// The mod registry's descriptions ("info.xml"), titles by language, its writers, deletion and the
// mods' text tables laid over the game's.
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/saves/ModSystem.h"
#include "framework/engLocal.h"
#include "framework/engXml.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Runs in its own folder, which holds the "mods" folder.
class ModRegistryTest : public EngineFixture
{
protected:
    // The registry uses paths relative to the working folder, such as "mods/castle", so the test
    // moves into its temporary folder. The cached list of an earlier test is dropped, or ScanMods
    // would return it without looking at the disk.
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        ModSystem::ClearModList();
    }
    // Undoes SetUp in reverse: the process leaves the temporary folder before the base fixture is
    // torn down.
    void TearDown() override
    {
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        EngineFixture::TearDown();
    }
    // The name attribute is a decoy: a mod is named after its folder, as the test of ids and
    // versions checks.
    static std::string Info(const std::string& inside)
    {
        return "<?xml version=\"1.0\"?><root><mod name=\"ignored\">" + inside + "</mod></root>";
    }
    // Forces a new scan and expects exactly one folder under "mods". The reference points into the
    // registry's own list, which the next call clears, so callers that need the values longer copy
    // them.
    const ModSystem::ModInfo& Only()
    {
        ModSystem::ClearModList();
        std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
        EXPECT_EQ(mods.size(), 1u);
        return mods.front();
    }

    std::filesystem::path m_previous;
};

// Position of a language in the registry's table, which is also its slot in titles, descriptions
// and authors. An unknown name gives -1, which is no valid slot, so callers pass names from the
// table.
int Index(const char* language)
{
    for (int i = 0; i < ModSystem::kLanguageCount; ++i)
        if (std::string(ModSystem::Languages[i]) == language)
            return i;
    return -1;
}
} // namespace

TEST_F(ModRegistryTest, InfoFilesReadTheirIdsAndVersionTexts)
{
    // The part after the dot is a whole number, not a decimal fraction: "2.50" is minor 50 and
    // "2.5" is minor 5. Writing pads it to three digits, so 2.050 reads back as 50 and 2.005 as 5.
    // A missing or empty version is 1.0. The first id is the largest 64-bit value; one more, or a
    // negative number, gives 0.
    struct Case
    {
        const char* inside;
        uint64_t id;
        int major, minor;
        const char* written;
    } cases[] = {
        {"<id>18446744073709551615</id><version>2.50</version>", 18446744073709551615ull, 2, 50, "2.050"},
        {"<id>42</id><version>2.5</version>", 42, 2, 5, "2.005"},
        {"<version>1.005</version>", 0, 1, 5, "1.005"},
        {"<version>3</version>", 0, 3, 0, "3.000"},
        {"<id></id><version></version>", 0, 1, 0, "1.000"},
        {"<id>-1</id>", 0, 1, 0, "1.000"},
        {"<id>18446744073709551616</id>", 0, 1, 0, "1.000"},
    };
    for (const Case& c : cases)
    {
        dir.Write("mods/castle/info.xml", Info(c.inside));
        // A copy, because the second Only() below clears the list this came from.
        const ModSystem::ModInfo mod = Only();
        EXPECT_EQ(mod.name, "castle");
        EXPECT_EQ(mod.id, c.id) << c.inside;
        EXPECT_EQ(mod.versionMajor, c.major) << c.inside;
        EXPECT_EQ(mod.versionMinor, c.minor) << c.inside;
        EXPECT_EQ(mod.GetVersionText(), c.written) << c.inside;
        // Written back and read again: the same values.
        ASSERT_TRUE(ModSystem::WriteModInfoAt(0));
        const ModSystem::ModInfo again = Only();
        EXPECT_EQ(again.id, c.id) << c.inside;
        EXPECT_EQ(again.GetVersionText(), c.written) << c.inside;
    }
}

TEST_F(ModRegistryTest, AFolderWithoutInfoGetsTheDefaultsWrittenAndABadOneKeepsThem)
{
    dir.Write("mods/plain/readme.txt", "x");
    // This scan also creates info.xml, which the lines below read.
    const ModSystem::ModInfo fresh = Only();
    EXPECT_EQ(fresh.GetVersionText(), "1.000");
    EXPECT_EQ(fresh.id, 0u);
    const std::string written = dir.Read("mods/plain/info.xml");
    EXPECT_NE(written.find("<mod name=\"plain\">"), std::string::npos);
    // A language without text still gets its empty element.
    EXPECT_NE(written.find("<chinese_t />"), std::string::npos);
    EXPECT_NE(written.find("<version>1.000</version>"), std::string::npos);

    // The first text breaks off before its closing tags; the second is well formed but has no mod
    // element. Both carry id 7, which must not come through.
    for (const char* bad : {"<root><mod><id>7</id>", "<root><other><id>7</id></other></root>"})
    {
        // Removes any copy kept beside the file, so a good older version cannot hide the damage.
        std::filesystem::remove(dir / "mods/plain/info.xml.bak");
        dir.Write("mods/plain/info.xml", bad);
        testsupport::CoreLogCapture log;
        EXPECT_EQ(Only().id, 0u) << bad;
    }
}

TEST_F(ModRegistryTest, TextsOfTheCurrentLanguageElseTheFirstInTableOrder)
{
    // Built in memory with gaps, so each getter has to choose: no text is given in all the
    // languages used here.
    ModSystem::ModInfo mod;
    mod.titles[Index("german")] = "Burg";
    mod.descriptions[Index("polish")] = "Zamek";
    mod.descriptions[Index("french")] = "Chateau";
    mod.authors[Index("english")] = "Someone";
    engLocal::Instance()->SetLanguage("german");
    EXPECT_EQ(mod.GetTitle(), "Burg");
    // There is no German description, so the first filled slot in table order is taken; Polish
    // stands before French.
    EXPECT_EQ(mod.GetDescription(false), "Zamek");
    EXPECT_EQ(mod.GetAuthor(), "Someone");
    engLocal::Instance()->SetLanguage("french");
    EXPECT_EQ(mod.GetTitle(), "Burg");
    // Now the current language has its own text, which wins over the earlier Polish slot.
    EXPECT_EQ(mod.GetDescription(false), "Chateau");
    EXPECT_EQ(ModSystem::ModInfo().GetTitle(), "");

    mod.descriptions[Index("french")] = "one\r\ntwo\nthree";
    // A "\r\n" pair becomes one break, not two, and the stored text stays as it was, as the next
    // line shows.
    EXPECT_EQ(mod.GetDescription(true), "one<br>two<br>three");
    EXPECT_EQ(mod.GetDescription(false), "one\r\ntwo\nthree");

    // Titles survive the file in every language.
    std::filesystem::create_directories(dir / "mods/castle");
    // The name selects the folder that WriteModInfo writes to and that the scan then finds.
    mod.name = "castle";
    mod.titles[Index("chinese_t")] = "\xe5\x9f\x8e";
    ASSERT_TRUE(ModSystem::WriteModInfo(mod));
    const ModSystem::ModInfo read = Only();
    EXPECT_EQ(read.titles, mod.titles);
    // The French description still holds its "\r\n", so the carriage return must survive the XML
    // file too.
    EXPECT_EQ(read.descriptions, mod.descriptions);
    EXPECT_EQ(read.authors, mod.authors);
    engLocal::Instance()->SetLanguage("english");
}

TEST_F(ModRegistryTest, TheListIsWrittenInListOrderAndReadBackTheSame)
{
    for (const char* name : {"alpha", "beta", "gamma"})
        dir.Write(std::string("mods/") + name + "/readme.txt", "x");
    // Orders 7, 1 and 9 put beta first, then alpha, then gamma. Gamma is listed twice, so its
    // first line, order 2 and disabled, must be overridden.
    dir.Write("mods/mods.txt", "7;alpha;enabled\r\n1;beta;Enabled\r\n2;gamma;disabled\r\n9;gamma;enabled\r\n");
    // A reference to the registry's own list: the change of order below is what SortMods and
    // WriteModList work on.
    std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    ASSERT_EQ(mods.size(), 3u);
    EXPECT_EQ(ModSystem::FindMod("beta"), 0);
    EXPECT_EQ(ModSystem::FindMod("Beta"), -1);
    // The capital word switches beta off; gamma's last line wins.
    EXPECT_FALSE(mods[0].enabled);
    EXPECT_EQ(mods[2].name, "gamma");
    EXPECT_EQ(mods[2].order, 9);
    EXPECT_EQ(ModSystem::GetEnabledModNames(), (std::vector<String>{"alpha", "gamma"}));
    // No info.xml gave these mods an id, so both enabled ones report 0; beta is left out.
    EXPECT_EQ(ModSystem::GetEnabledModIds(), (std::vector<String>{"0", "0"}));

    mods[0].order = 20;
    // Setting an order moves nothing by itself; the sort puts beta, now 20, behind 7 and 9.
    ModSystem::SortMods();
    EXPECT_EQ(mods[2].name, "beta");
    ASSERT_TRUE(ModSystem::WriteModList());
    EXPECT_EQ(dir.Read("mods/mods.txt"), "7;alpha;enabled\r\n9;gamma;enabled\r\n20;beta;disabled\r\n");
    // The old list is kept beside it.
    EXPECT_EQ(dir.Read("mods/mods.txt.bak"),
              "7;alpha;enabled\r\n1;beta;Enabled\r\n2;gamma;disabled\r\n9;gamma;enabled\r\n");
    // Without this the next scan would return the cached list and prove nothing about the file.
    ModSystem::ClearModList();
    EXPECT_EQ(ModSystem::ScanMods()[2].name, "beta");
    EXPECT_FALSE(ModSystem::ScanMods()[2].enabled);
}

TEST_F(ModRegistryTest, DeletionRemovesTheModsFolderOnlyAndFollowsNoLink)
{
    dir.Write("outside/keep.txt", "x");
    dir.Write("mods/default/data/a.xml", "x");
    dir.Write("mods/castle/data/b.xml", "x");
    // The link sits inside the mod and leads out of "mods". Deletion must remove the link itself
    // and leave its target's contents alone.
    std::filesystem::create_directory_symlink(dir / "outside", dir / "mods/castle/linked");
    std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
    ASSERT_EQ(mods.size(), 2u);
    // With two mods, index 2 is one past the end: it is refused and nothing is removed.
    EXPECT_FALSE(ModSystem::DeleteMod(2));
    EXPECT_EQ(ModSystem::ScanMods().size(), 2u);

    // Looked up by name, since no mods.txt fixes the order of the two folders.
    const int castle = ModSystem::FindMod("castle");
    EXPECT_TRUE(ModSystem::DeleteMod(castle));
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/castle"));
    EXPECT_EQ(dir.Read("outside/keep.txt"), "x");
    ASSERT_EQ(ModSystem::ScanMods().size(), 1u);
    // "default" is an installed folder like any other here.
    EXPECT_TRUE(ModSystem::DeleteMod(0));
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/default"));
    EXPECT_TRUE(std::filesystem::exists(dir / "mods"));
    EXPECT_TRUE(ModSystem::ScanMods().empty());
}

TEST_F(ModRegistryTest, TextTablesOverlayKeyByKeyAndAnEmptyCellKeepsTheText)
{
    engLocal::Instance()->SetLanguage("english");
    engLocal* local = engLocal::Instance();
    // The game's own texts, set first so that the mods' tables have something to replace or keep.
    local->SetText("Greeting", u"Hello");
    local->SetText("Farewell", u"Bye");
    dir.Write("mods/first/data/voduv_resources.xml", "<resources/>");
    // Keys match without regard to case or surrounding spaces. Farewell has an empty English cell
    // and keeps "Bye"; the NewKey row ends before the English column.
    dir.Write("mods/first/lang/local.csv",
              "key;russian;english;\r\n greeting;Privet; Hi there \r\nFarewell;Poka;\r\n\r\nNewKey;Novyi\r\n");
    dir.Write("mods/second/data/voduv_resources.xml", "<resources/>");
    dir.Write("mods/second/lang/quests_1.csv", "key;english\nNewKey;later\n");
    // This file makes package 1 exist, and with it the quests_1.csv table.
    dir.Write("mods/second/data/voduv_resources_1.xml", "<resources/>");
    dir.Write("mods/second/lang/local.csv", "key;english\nGreeting;Second\n");
    dir.Write("mods/mods.txt", "0;first;enabled\r\n1;second;enabled\r\n");
    ModSystem::LoadLocalisation();
    // The second mod's quests table of package 1 is read after its local table.
    EXPECT_EQ(local->Localize("Greeting"), u"Second");
    EXPECT_EQ(local->Localize("Farewell"), u"Bye");
    EXPECT_EQ(local->Localize("NewKey"), u"later");

    // A table without the language's column wipes nothing; a key new to the table with no cell
    // in the column is set empty.
    EXPECT_EQ(ModSystem::LoadTextTable("mods/first/lang/local.csv", "german"), 0);
    EXPECT_EQ(local->Localize("NewKey"), u"later");
    dir.Write("mods/extra.csv", "key;english\nBrandNew\nGreeting\n");
    // Neither row has an English cell: BrandNew is unknown and is set empty, which counts as 1,
    // while Greeting already has a text and keeps it.
    EXPECT_EQ(ModSystem::LoadTextTable("mods/extra.csv", "english"), 1);
    EXPECT_TRUE(local->HasText("brandnew"));
    EXPECT_EQ(local->Localize("Greeting"), u"Second");
    EXPECT_EQ(ModSystem::LoadTextTable("mods/none.csv", "english"), 0);
}

TEST_F(ModRegistryTest, TheSampleModChangesABlockAndAText)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::filesystem::create_directories(dir / "mods");
    // The folder's name in the copy becomes the mod's name, which the checks below expect in the
    // list and on the block.
    std::filesystem::copy(std::filesystem::path(source) / "tests/Game/saves/sample_mod", dir / "mods/stone_fields",
                          std::filesystem::copy_options::recursive);
    // The package is found through this file; without it the game's blocks would not be loaded.
    dir.Write("data/voduv_resources.xml", "<resources/>");
    dir.Write("data/blocks.xml", "<blocks><block name=\"dirt\" file=\"gfx/level_tiles/dirt\"/>"
                                 "<block name=\"stone\" file=\"gfx/level_tiles/stone\"/></blocks>");
    engLocal::Instance()->SetLanguage("english");
    engLocal::Instance()->SetText("Digs", u"Digging");

    const ModSystem::ModInfo mod = Only();
    EXPECT_EQ(mod.name, "stone_fields");
    EXPECT_EQ(mod.GetTitle(), "Stone Fields");
    ModSystem::LoadLocalisation();
    EXPECT_EQ(engLocal::Instance()->Localize("Digs"), u"Digging the stone fields");

    engXml blocks;
    ModDataSources game;
    game.FindPackages(String(), false);
    // The game's blocks go in first and the enabled mods are laid over them, with the same index
    // in both calls so that the same kind of data file is read.
    game.LoadAll(blocks, 5);
    ModDataSources::LoadEnabledMods(blocks, 5);
    // The replaced dirt moves behind the stone, drawn with the stone's pictures.
    engXmlNode last = blocks.GetRoot().GetFirstChild().GetNext();
    EXPECT_STREQ(last.GetAttributeText("name"), "dirt");
    EXPECT_STREQ(last.GetAttributeText("file"), "gfx/level_tiles/stone");
    // Loading stamps the element with the name of the mod it came from.
    EXPECT_STREQ(last.GetAttributeText("mod"), "stone_fields");
}
