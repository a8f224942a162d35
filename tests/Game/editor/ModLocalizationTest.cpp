// The mod localisation tools on small mod folders: the list of a mod's language files with and
// without numbered files, the export with and without a mod and under the only-unlocalized filter,
// the numbering of the keyless "strings.csv" on both sides, and the import with its columns in
// another order or missing, quoted and padded cells, unknown section lines, another mod's line and
// missing target files.
#include "Source/Game/editor/EditorLocalization.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/ModSystem.h"
#include "framework/engBaseObject.h"
#include "framework/engLocal.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// Expected rows below are counted against this order: cell 0 is the key, 1 Russian, 2 English, 3
// Polish, 4 German and 8 Japanese. So "lampT;Lampa;Lamp;;Lamp" has an empty Polish cell and "Lamp"
// as its German text.
const std::string kLangHeader =
    "key;russian;english;polish;german;french;italian;spanish;japanese;korean;chinese;chinese_t";

// Each test gets a temporary folder of its own as the current directory, so relative paths such as
// "mods/lamps/lang" and "lang" lead into it, and the same folder is written and read back through
// dir.
class ModLocalizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown undoes these steps in exactly the opposite order: the engine is set first and
        // taken away last, so the mod list and the open mod are handled only while there is one.
        engSetEngine(&engine);
        // The current directory belongs to the whole process, so the old one is kept here for
        // TearDown to go back to before dir is destroyed.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // The mod list and the open mod are static and outlive a test; both are emptied before and
        // after, so no test sees the mods of another.
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
    }
    void TearDown() override
    {
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // Lines joined with CR LF, each ended by one.
    static std::string Crlf(const std::vector<std::string>& lines)
    {
        std::string text;
        // The last line gets its CR LF too: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives
        // an empty text.
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;

private:
    std::filesystem::path m_previous;
};

// The engine's disk layer keeps the folder listings it has read: every fixture file is written
// before the first look.
TEST_F(ModLocalizationTest, TheListHoldsTheFixedNamesAndOnlyTheNumberedFilesThatExist)
{
    dir.Write("mods/lamps/lang/voduv_resources.csv", kLangHeader + "\r\n");
    dir.Write("mods/lamps/lang/voduv_resources_2.csv", kLangHeader + "\r\n");
    dir.Write("mods/lamps/lang/local_1.csv", kLangHeader + "\r\n");
    // This file exists, yet the expected list leaves it out: a numbered name is found at 1 and 2,
    // but not at 12. "voduv_resources_2.csv" above has no "_1" beside it, so a gap in the numbers
    // does not end the search.
    dir.Write("mods/lamps/lang/local_12.csv", kLangHeader + "\r\n");
    dir.Write("lang/local.csv", kLangHeader + "\r\n");
    // These five names are listed whether or not the files exist. The "voduv_resources" and
    // "local" files appear only when they are on the disk, which is why neither is here.
    const std::vector<std::string> bare = {"tech_locale.csv", "beastiary_locale.csv", "tutorial_locale.csv",
                                           "quests.csv", "strings.csv"};
    EXPECT_EQ(Editor::ListLocalizationFiles("bells"), bare) << "a mod without a lang folder";
    // The order is part of the check, since vectors are compared: found files stand at the place
    // of their family, "voduv_resources" first and "local" between "tech_locale.csv" and
    // "beastiary_locale.csv".
    const std::vector<std::string> numbered = {
        "voduv_resources.csv",  "voduv_resources_2.csv", "tech_locale.csv", "local_1.csv",
        "beastiary_locale.csv", "tutorial_locale.csv",   "quests.csv",      "strings.csv"};
    EXPECT_EQ(Editor::ListLocalizationFiles("lamps"), numbered);
    const std::vector<std::string> game = {"tech_locale.csv",     "local.csv",  "beastiary_locale.csv",
                                           "tutorial_locale.csv", "quests.csv", "strings.csv"};
    EXPECT_EQ(Editor::ListLocalizationFiles(""), game) << "the game's own lang folder";
}

TEST_F(ModLocalizationTest, RowsAreTrimmedKeyedLinesOrNumberedKeylessLines)
{
    // The header line gives no row. Blanks are cut at both ends of a line, so "  lampT;Lampa;Lamp
    // " becomes "lampT;Lampa;Lamp", and a line of blanks alone is dropped, while the empty cell
    // inside "bellT;;Bell" stays.
    dir.Write("mods/lamps/lang/local.csv", kLangHeader + "\r\n  lampT;Lampa;Lamp  \r\n\r\n   \r\nbellT;;Bell\r\n");
    // The content would make a good row, so only the extension can be the reason that none comes
    // back.
    dir.Write("mods/lamps/lang/notes.txt", kLangHeader + "\r\na;b\r\n");
    // This table has no key column. The line's number after the header takes the key's place:
    // "odin;one" becomes "1;odin;one", the empty line "2;", and the end of the text after the last
    // CR LF is no fourth line.
    dir.Write("mods/lamps/lang/strings.csv", "russian;english\r\nodin;one\r\n\r\n tri ;three\r\n");
    std::vector<std::string> rows;
    Editor::ReadLocalizationRows("mods/lamps/lang", "local.csv", rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"lampT;Lampa;Lamp", "bellT;;Bell"}));
    // Emptied so that the two rows of "local.csv" cannot fail the check for no rows further down.
    rows.clear();
    Editor::ReadLocalizationRows("mods/lamps/lang", "notes.txt", rows);
    Editor::ReadLocalizationRows("mods/lamps/lang", "missing.csv", rows);
    EXPECT_TRUE(rows.empty()) << "another extension and a missing file give no rows";
    Editor::ReadLocalizationRows("mods/lamps/lang", "strings.csv", rows);
    EXPECT_EQ(rows, (std::vector<std::string>{"1;odin;one", "2;", "3; tri ;three"}))
        << "every line counts, the empty one too, and keeps its spaces";
}

TEST_F(ModLocalizationTest, TheFilterKeepsOnlyRowsThatLookUntranslated)
{
    // English is cell 2, German 4 and Japanese 8. A row is kept while the German and Japanese
    // cells it has repeat the English one: "Lampe" in cell 4 or "Ranpu" in cell 8 drops it. Blanks
    // around a text do not count, and a row that ends before cell 4 is kept if it has some text.
    // Rows without any text, and the one with "service_item" in both cells, are dropped.
    const struct
    {
        const char* row;
        bool kept;
    } cases[] = {
        {"k;r;Lamp;p;Lamp;f;i;s;Lamp", true},
        {"k;r;Lamp;p;Lampe", false},
        {"k;r;Lamp;p;Lamp;f;i;s;Ranpu", false},
        {"k;;;;", false},
        {"k", false},
        {"k;r;service_item;p;service_item", false},
        {"k;r; Lamp ;p;Lamp", true},
        {"k;only russian", true},
        {"k;r;Lamp;p", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Editor::LooksUnlocalized(c.row), c.kept) << c.row;
}

TEST_F(ModLocalizationTest, TheExportWritesHeaderModLineSectionsAndRows)
{
    // The two rows part under the filter: "lampT" has "Lamp" as its German text too and counts as
    // untranslated, while "bellT" has "Glocke" against "Bell".
    dir.Write("mods/lamps/lang/local.csv", kLangHeader + "\r\nlampT;Lampa;Lamp;;Lamp\r\nbellT;r;Bell;p;Glocke\r\n");
    dir.Write("mods/lamps/lang/strings.csv", "russian;english\r\nodin;one\r\n\r\ntri;three\r\n");
    // The game's own table holds another row under the same file name, so an export that read the
    // wrong folder would show "stoneT".
    dir.Write("lang/local.csv", kLangHeader + "\r\nstoneT;Kamen;Stone\r\n");
    WorldEditor::SetOpenMod("lamps");
    // "quests.csv" is asked for but not in the mod's folder: its section line is written all the
    // same, with no rows under it.
    ASSERT_TRUE(Editor::ExportLocalization(dir / "out.csv", {"local.csv", "quests.csv", "strings.csv"}, false));
    EXPECT_EQ(dir.Read("out.csv"),
              Crlf({kLangHeader, "mod: lamps", "local.csv", "lampT;Lampa;Lamp;;Lamp", "bellT;r;Bell;p;Glocke",
                    "quests.csv", "strings.csv", "1;odin;one", "2;", "3;tri;three"}));
    // Written over the first export on purpose: the whole old content must be gone, not just its
    // beginning.
    ASSERT_TRUE(Editor::ExportLocalization(dir / "out.csv", {"local.csv"}, true));
    EXPECT_EQ(dir.Read("out.csv"), Crlf({kLangHeader, "mod: lamps", "local.csv", "lampT;Lampa;Lamp;;Lamp"}));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv.tmp"));

    WorldEditor::SetOpenMod("");
    ASSERT_TRUE(Editor::ExportLocalization(dir / "game.csv", {"local.csv"}, false));
    EXPECT_EQ(dir.Read("game.csv"), Crlf({kLangHeader, "mod: ", "local.csv", "stoneT;Kamen;Stone"}))
        << "without a mod the game's own files, under an empty mod line";
}

TEST_F(ModLocalizationTest, AnExportedFileImportedBackChangesNothing)
{
    // One row has three cells and the other five. Both must come back with the same number of
    // cells, neither padded to the header's twelve nor cut.
    const std::string local = kLangHeader + "\r\nlampT;Lampa;Lamp\r\nbellT;r;Bell;p;Glocke\r\n";
    // The export puts the numbers 1 and 2 before these rows, and the import has to take them off
    // again, or the text would not come back unchanged.
    const std::string strings = "russian;english\r\nodin;one\r\ntri;three\r\n";
    dir.Write("mods/lamps/lang/local.csv", local);
    dir.Write("mods/lamps/lang/strings.csv", strings);
    WorldEditor::SetOpenMod("lamps");
    ASSERT_TRUE(Editor::ExportLocalization(dir / "out.csv", Editor::ListLocalizationFiles("lamps"), false));
    EXPECT_EQ(Editor::ImportLocalization(dir / "out.csv"), Editor::ImportResult::kImported);
    EXPECT_EQ(dir.Read("mods/lamps/lang/local.csv"), local);
    EXPECT_EQ(dir.Read("mods/lamps/lang/strings.csv"), strings);
    EXPECT_EQ(dir.Read("mods/lamps/lang/quests.csv"), "") << "a section without rows is written all the same";
}

TEST_F(ModLocalizationTest, TheImportMergesOnlyTheColumnsItHasAndNeverAnEmptyCell)
{
    dir.Write("mods/lamps/lang/local.csv", kLangHeader + "\r\nlampT;Lampa;Lamp;Lampa PL\r\nbellT;Kolokol;Bell\r\n");
    WorldEditor::SetOpenMod("lamps");
    // German before English, no Russian; a quoted, padded spreadsheet line; a cell holding ";".
    dir.Write("in.csv", "key;german;english\r\n"
                        "\"mod: lamps\";;\r\n"
                        "\"local.csv\";;\r\n"
                        "lampT;Lampe;\r\n"
                        "\"bellT\";\"Glocke\";\"Bell; big\"\r\n"
                        "newT;;New\r\n"
                        "voduv_resources_3.csv\r\n");
    // The import's header sends its cell 1 to German and cell 2 to English. For "lampT" that puts
    // "Lampe" in cell 4, and the empty English cell leaves "Lamp" alone. For "bellT" the quoted
    // "Bell; big" falls apart into "Bell" and " big"; the second half has no column in the header
    // and is dropped.
    EXPECT_EQ(Editor::ImportLocalization(dir / "in.csv"), Editor::ImportResult::kImported);
    // Rows with a known key are changed in place, and new keys follow them in the order of the
    // import.
    EXPECT_EQ(dir.Read("mods/lamps/lang/local.csv"),
              Crlf({kLangHeader, "lampT;Lampa;Lamp;Lampa PL;Lampe", "bellT;Kolokol;Bell;;Glocke", "newT;;New",
                    "voduv_resources_3.csv;"}))
        << "German lands in its own column, padded; the quoted cell is split at its \";\"; a file name the mod "
           "lacks is a row";
}

TEST_F(ModLocalizationTest, ImportedTextsAreTheGamesTextsOnceTheModIsOn)
{
    dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
    dir.Write("mods/lamps/lang/local.csv", kLangHeader + "\r\nlampT;Lampa;Lamp\r\n");
    // The import goes to the mod that is open, while the texts are loaded from the mods that are
    // on. This line and SetOpenMod below are therefore both needed.
    dir.Write("mods/mods.txt", "0;lamps;enabled\n");
    dir.Write("in.csv",
              "key;german;english\r\n\"mod: lamps\";;\r\nlocal.csv;;\r\nlampT;Lampe;\r\nbellT;Glocke;Bell\r\n");
    WorldEditor::SetOpenMod("lamps");
    ASSERT_EQ(Editor::ImportLocalization(dir / "in.csv"), Editor::ImportResult::kImported);

    engLocal& local = *engLocal::Instance();
    // engLocal is shared by the whole process, so its language is restored at the end. Only
    // EXPECTs follow, which go on after a failure, so that line is reached.
    const std::string language = local.GetLanguage();
    struct Case
    {
        const char* language;
        const char* key;
        const char16_t* text;
    };
    // "Lampe" comes from the import, and the English "Lamp" is the mod's old text, which the
    // import's empty cell must not wipe out. "bellT" is a new row with both texts.
    for (const Case& c : {Case{"german", "lampT", u"Lampe"}, Case{"german", "bellT", u"Glocke"},
                          Case{"english", "lampT", u"Lamp"}, Case{"english", "bellT", u"Bell"}})
    {
        // The language is set before the mod's texts are loaded again, so that each lookup is
        // answered in the language of its case.
        local.SetLanguage(c.language);
        ModSystem::LoadLocalisation();
        bool found = false;
        EXPECT_EQ(local.Localize(c.key, &found), c.text) << c.language << " " << c.key;
        EXPECT_TRUE(found) << c.language << " " << c.key;
    }
    local.SetLanguage(language);
}

TEST_F(ModLocalizationTest, ImportedKeylessRowsLandOnTheLinesTheyWereExportedFrom)
{
    dir.Write("mods/lamps/lang/strings.csv", "russian;english\r\nodin;one\r\n\r\ntri;three\r\n");
    WorldEditor::SetOpenMod("lamps");
    dir.Write("in.csv", Crlf({"key;english;russian", "mod: lamps", "strings.csv", "3;THREE", "2;TWO;dva", "5;FIVE"}));
    EXPECT_EQ(Editor::ImportLocalization(dir / "in.csv"), Editor::ImportResult::kImported);
    // The import's rows: cell 0 is the number, the header's cells 1 and 2 are English and Russian.
    EXPECT_EQ(dir.Read("mods/lamps/lang/strings.csv"),
              Crlf({"russian;english", "odin;one", "dva;TWO", "tri;THREE", ";FIVE"}));
}

TEST_F(ModLocalizationTest, AnotherModsFileOrAMissingOneChangesNothingAndMissingTargetsAreMade)
{
    const std::string local = kLangHeader + "\r\nlampT;Lampa;Lamp\r\n";
    dir.Write("mods/lamps/lang/local.csv", local);
    // Section and key both fit the open mod's table, so the mod line alone is what makes the
    // import refuse this file.
    dir.Write("other.csv", Crlf({kLangHeader, "mod: bells", "local.csv", "lampT;X;Y"}));
    // Rows before any section line are passed over; a section named twice gathers both places;
    // a missing file is made from the imported rows alone, without a header.
    dir.Write("in.csv", Crlf({"key;russian;english", "mod: lamps;;", "stray;a;b", "quests.csv", "q1;R1;E1", "local.csv",
                              "lampT;;Light", "quests.csv", "q2;;E2"}));
    dir.Write("game.csv", Crlf({"key;english", "mod: ", "tech_locale.csv", "axeT;Axe"}));
    WorldEditor::SetOpenMod("lamps");
    EXPECT_EQ(Editor::ImportLocalization(dir / "other.csv"), Editor::ImportResult::kOtherMod);
    EXPECT_EQ(dir.Read("mods/lamps/lang/local.csv"), local);
    EXPECT_EQ(Editor::ImportLocalization(dir / "none.csv"), Editor::ImportResult::kNotOpened);

    // "mod: lamps;;" still matches the open mod: the empty cells that a spreadsheet adds to a
    // short line do not count.
    EXPECT_EQ(Editor::ImportLocalization(dir / "in.csv"), Editor::ImportResult::kImported);
    EXPECT_EQ(dir.Read("mods/lamps/lang/quests.csv"), Crlf({"q1;R1;E1", "q2;;E2"}));
    // The empty Russian cell of "lampT;;Light" leaves "Lampa" standing.
    EXPECT_EQ(dir.Read("mods/lamps/lang/local.csv"), Crlf({kLangHeader, "lampT;Lampa;Light"}));

    // With no mod open the game's own files are written.
    WorldEditor::SetOpenMod("");
    EXPECT_EQ(Editor::ImportLocalization(dir / "game.csv"), Editor::ImportResult::kImported);
    // The new file has no header of its own, yet English still goes to cell 2 as in the full
    // header, with an empty Russian cell before it.
    EXPECT_EQ(dir.Read("lang/tech_locale.csv"), Crlf({"axeT;;Axe"}));
}
} // namespace
