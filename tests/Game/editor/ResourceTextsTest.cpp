// The package's resource texts file: the English column read into the records (its place in the
// header, short rows, keys shared between records) and the records written back (rows of deleted
// resources dropped, other languages kept, new keys appended, a new file's header).
#include "Source/Game/editor/EditorResourceTexts.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
class ResourceTextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous folder is stored before the switch, so that TearDown can return to it. The
        // "lang/" paths in the tests then lead into the temporary folder.
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
    }
    void TearDown() override
    {
        // Goes back before the dir member is destroyed, then unregisters the engine, which is a
        // member too and would otherwise leave a dangling pointer behind.
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // Title and description default to empty, so in the reading tests any text found in a record
    // came from the file.
    static EditorResourceData Record(const char* titleKey, const char* descKey, const char* title = "",
                                     const char* description = "")
    {
        EditorResourceData record;
        record.titleKey = titleKey;
        record.descKey = descKey;
        record.title = title;
        record.description = description;
        return record;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;

private:
    std::filesystem::path m_previous;
};
} // namespace

TEST_F(ResourceTextsTest, TheEnglishColumnGivesTitlesThenDescriptions)
{
    // English is the fourth column here and the third in the next test, so its place has to come
    // from the header. The "short" row has two cells and ends before it.
    dir.Write("lang/voduv_resources.csv", "key;russian;polish;english\r\n"
                                          "lampT;ru;pl;Lamp\r\n"
                                          "lampD;ru;pl;Gives light\r\n"
                                          "short;only two\r\n"
                                          "shared;ru;pl;Shared text\r\n"
                                          "same;ru;pl;Same key\r\n");
    // "shared" is a title key in the second record and a description key in the third, so one row
    // has to fill both. The last record starts with "kept" to show that a row without an English
    // cell doesn't clear a title.
    std::vector<EditorResourceData> records = {Record("lampT", "lampD"), Record("shared", "x"), Record("y", "shared"),
                                               Record("same", "same"), Record("short", "z", "kept")};
    EditorResourceTexts::ReadTexts("lang/voduv_resources.csv", records);
    EXPECT_EQ(records[0].title, "Lamp");
    EXPECT_EQ(records[0].description, "Gives light");
    EXPECT_EQ(records[1].title, "Shared text");
    EXPECT_EQ(records[1].description, "");
    EXPECT_EQ(records[2].title, "");
    EXPECT_EQ(records[2].description, "Shared text");
    EXPECT_EQ(records[3].title, "Same key");
    EXPECT_EQ(records[3].description, "") << "equal keys give the title only";
    EXPECT_EQ(records[4].title, "kept") << "a row too short for the English cell gives nothing";

    // No file, and a header without "english": nothing.
    std::vector<EditorResourceData> none = {Record("lampT", "lampD")};
    // The same records go through both reads, because neither the missing file nor the header
    // without "english" may change them.
    EditorResourceTexts::ReadTexts("lang/missing.csv", none);
    dir.Write("lang/other.csv", "key;russian\r\nlampT;ru\r\n");
    EditorResourceTexts::ReadTexts("lang/other.csv", none);
    EXPECT_EQ(none[0].title, "");
}

TEST_F(ResourceTextsTest, SavingKeepsOtherLanguagesDropsDeletedRowsAndAppendsNewKeys)
{
    // The last row stops at the English cell, one short of the header. It must keep that width
    // when its text is replaced.
    dir.Write("lang/voduv_resources.csv", "key;russian;english;polish\r\n"
                                          "oldT;ru old;Old;pl old\r\n"
                                          "lampT;ru lamp;Lamp;pl lamp\r\n"
                                          "goneT;ru;Gone;pl\r\n"
                                          "lampD;ru;Light\r\n");
    // The texts differ from those in the file, so an unchanged cell would show. Only "lampT" and
    // "lampD" have rows yet; both keys of the second record are new.
    const std::vector<EditorResourceData> records = {Record("lampT", "lampD", "Lamp!", "Bright"),
                                                     Record("newT", "newD", "New", "Fresh")};
    EditorResourceTexts::WriteTexts("lang/voduv_resources.csv", records);
    // The header stays; the rows of no record ("oldT", "goneT") go; new rows are eleven cells wide.
    EXPECT_EQ(dir.Read("lang/voduv_resources.csv"), "key;russian;english;polish\r\n"
                                                    "lampT;ru lamp;Lamp!;pl lamp\r\n"
                                                    "lampD;ru;Bright\r\n"
                                                    "newT;;New;;;;;;;;;\r\n"
                                                    "newD;;Fresh;;;;;;;;;\r\n");
}

TEST_F(ResourceTextsTest, ANewFileGetsTheHeaderAndAnEmptyKeyStaysWhileARecordHasIt)
{
    // The description has a text but no key. Its row is written with an empty first cell, so the
    // text is not lost.
    const std::vector<EditorResourceData> records = {Record("lampT", "", "Lamp", "Light")};
    EditorResourceTexts::WriteTexts("lang/voduv_resources_1.csv", records);
    EXPECT_EQ(dir.Read("lang/voduv_resources_1.csv"),
              "key;russian;english;polish;german;french;italian;spanish;japanese;korean;chinese;chinese_t\r\n"
              "lampT;;Lamp;;;;;;;;;\r\n"
              ";;Light;;;;;;;;;\r\n");
    // A new record without texts, so the title can only come from the file just written.
    std::vector<EditorResourceData> read = {Record("lampT", "")};
    EditorResourceTexts::ReadTexts("lang/voduv_resources_1.csv", read);
    EXPECT_EQ(read[0].title, "Lamp");
}

TEST_F(ResourceTextsTest, AHeaderWithoutEnglishIsLeftAloneAndWideRowsSurviveASecondSave)
{
    // Compared as a whole below: the writer must not change a cell, and must not add a row for
    // "lampD" either.
    const std::string noEnglish = "key;russian;polish\r\nlampT;ru;pl\r\n";
    dir.Write("lang/voduv_resources.csv", noEnglish);
    const std::vector<EditorResourceData> records = {Record("lampT", "lampD", "Lamp", "Light")};
    EditorResourceTexts::WriteTexts("lang/voduv_resources.csv", records);
    EXPECT_EQ(dir.Read("lang/voduv_resources.csv"), noEnglish) << "the texts would land in another language";

    // Rows widened to eleven cells end in empty cells; saving again writes the same bytes.
    dir.Write("lang/voduv_resources.csv", "key;russian;english\r\nlampT;ru;Old;;\r\n");
    // The "lampT" row has five cells under a header of three. Its empty cells at the end are kept,
    // while "lampD" gets a new row of full width.
    EditorResourceTexts::WriteTexts("lang/voduv_resources.csv", records);
    const std::string first = dir.Read("lang/voduv_resources.csv");
    EXPECT_EQ(first, "key;russian;english\r\nlampT;ru;Lamp;;\r\nlampD;;Light;;;;;;;;;\r\n");
    // Each save reads back what the last one wrote, so a cell gained or lost at the end of a row
    // would show as a difference from the first result.
    for (int i = 0; i < 2; ++i)
    {
        EditorResourceTexts::WriteTexts("lang/voduv_resources.csv", records);
        EXPECT_EQ(dir.Read("lang/voduv_resources.csv"), first);
    }
}
