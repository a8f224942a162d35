// Localised texts: key files that override one another, keys in any letter case, missing keys,
// the numbered string table with its language columns, and language changes.
#include "framework/engLocal.h"
#include "core/CoreServices.h"
#include "framework/engCoreServices.h"
#include "framework/engStringTable.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/support/TextForms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
// Counts the notices of a changed language, so a test can tell a real change from a request for
// the language already in use. The fixture below creates this application for each test, along
// with a folder of data files; the tests write their files there, load them through engLocal or
// engStringTable, and read back the texts and the log.
class LanguageApp : public RecordingApp
{
public:
    void OnLanguageChanged() override { ++languageChanges; }
    int languageChanges = 0;
};

// Runs in its own folder, which holds the data files the localisation reads by relative path.
class LocalTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The working directory belongs to the whole process, so the old one is remembered and put
        // back for the tests that follow.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        app = std::make_unique<LanguageApp>();
        // The capital letter matters: the tests expect the code in lower case, while the engine's
        // own text stays as written until the language really changes.
        engine.texts[ENG_LANGUAGE] = u"English";
    }
    void TearDown() override
    {
        // SetUp is undone in reverse order: the application goes first, then the working
        // directory, and the base fixture last.
        app.reset();
        std::filesystem::current_path(m_previous);
        AppFixture::TearDown();
    }
    std::u16string WPath(const std::string& name) const { return Utf8ToWideString(dir / name); }
    // Counts warnings only, so the message about loaded locales, which LoadAll also logs, doesn't
    // disturb the totals.
    int Warnings() const
    {
        int n = 0;
        for (const auto& line : heard.lines)
            n += line.first == engLogWarning ? 1 : 0;
        return n;
    }

    std::unique_ptr<LanguageApp> app;
    std::filesystem::path m_previous;
};

using StringTableTest = LocalTest;

// MDig comes twice to show that the later element wins, Empty is a key that exists with no text,
// and Greeting holds letters outside ASCII.
constexpr char kMain[] = R"(<?xml version="1.0" encoding="utf-8"?>
<local>
    <RateTitle>Rate the game</RateTitle>
    <NoMana>Not enough mana</NoMana>
    <MDig>Dig</MDig>
    <MDig>Dig here</MDig>
    <Empty/>
    <Greeting>Привет</Greeting>
</local>)";
} // namespace

TEST_F(LocalTest, TakesTheEnginesLanguageInLowerCase)
{
    engLocal local;
    EXPECT_EQ(local.GetLanguage(), "english");
    EXPECT_EQ(local.Count(), 0u) << "the constructor reads nothing";
}

TEST_F(LocalTest, LaterFilesAndElementsOverrideEarlierKeys)
{
    dir.Write("data/local.xml", kMain);
    // Named to sort before local.xml: the main file is read first whatever the names.
    dir.Write("data/local/a_override.xml", "<local><NoMana>Mana is low</NoMana></local>");
    // The prefix is put in front of each key in the file, so its NoMana becomes hud_NoMana and
    // leaves the main NoMana alone. The name of the root element makes no difference.
    dir.Write("data/local/hud.xml", R"(<texts prefix="hud_"><Title>Colony</Title><NoMana>ignored?</NoMana></texts>)");
    // The content would be valid and would change MDig, so only the file's extension keeps it out.
    dir.Write("data/local/notes.txt", "<local><MDig>not an xml file</MDig></local>");
    engLocal local;
    local.LoadAll();

    const struct
    {
        const char* key;
        std::u16string text;
        bool found;
    } kCases[] = {
        {"RateTitle", u"Rate the game", true},
        {"NoMana", u"Mana is low", true},
        {"MDig", u"Dig here", true},
        {"hud_Title", u"Colony", true},
        {"hud_NoMana", u"ignored?", true},
        {"Title", u"Title", false},
        {"Empty", u"", true},
        {"Greeting", u"Привет", true},
    };
    for (const auto& c : kCases)
    {
        // The flag starts as the opposite of what is expected, so each lookup has to write it.
        // This works because no key in the table follows itself.
        bool found = !c.found;
        EXPECT_EQ(local.Localize(c.key, &found), c.text) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }
    EXPECT_TRUE(heard.Heard(u"loaded 'english' locales"));
}

TEST_F(LocalTest, KeysIgnoreLetterCase)
{
    dir.Write("data/local.xml", kMain);
    engLocal local;
    local.LoadAll();
    for (const char* key : {"RateTitle", "ratetitle", "RATETITLE", "rAtEtItLe"})
    {
        bool found = false;
        EXPECT_EQ(local.Localize(key, &found), u"Rate the game") << key;
        // The first lookup finds the key; the same key asked again at once answers from the last
        // lookup without touching the flag.
        EXPECT_EQ(found, key == std::string("RateTitle")) << key;
    }
    EXPECT_EQ(Warnings(), 0);

    bool found = true;
    EXPECT_EQ(local.Localize("NoSuchKey", &found), u"NoSuchKey");
    EXPECT_FALSE(found);
    found = true;
    // The answer keeps the spelling of the first request, since it is the remembered result of the
    // last lookup and not the key just passed in.
    EXPECT_EQ(local.Localize("nosuchkey", &found), u"NoSuchKey");
    EXPECT_TRUE(found) << "a repeated lookup leaves the flag as it was";
}

TEST_F(LocalTest, AMissingKeyGivesTheKeyAndWarnsOncePerKey)
{
    dir.Write("data/local.xml", kMain);
    engLocal local;
    local.LoadAll();
    // Three texts drawn every frame for a few frames, two of them missing.
    for (int frame = 0; frame < 4; ++frame)
    {
        // A known key stands between the two missing ones, so no lookup repeats the one before it
        // and the remembered result can't hide a second warning. Four rounds make eight misses but
        // only two warnings.
        EXPECT_EQ(local.Localize("SpeechNoBattleSkill"), u"SpeechNoBattleSkill");
        EXPECT_EQ(local.Localize("NoMana"), u"Not enough mana");
        EXPECT_EQ(local.Localize("mess_unknown"), u"mess_unknown");
    }
    EXPECT_EQ(Warnings(), 2);
    EXPECT_TRUE(heard.Heard(u"engLocal::Localize() Can't find string 'SpeechNoBattleSkill'"));
    EXPECT_TRUE(heard.Heard(u"engLocal::Localize() Can't find string 'mess_unknown'"));
    // This comes after the count of warnings, so a warning caused by the free function doesn't
    // change the expected 2.
    EXPECT_EQ(Localize("NoSuchKeyAnywhere").empty(), false) << "the free form answers too";
}

TEST_F(LocalTest, ManyMissingKeysAreEachWarnedOnceAndGiveThemselves)
{
    dir.Write("data/local.xml", kMain);
    engLocal local;
    local.LoadAll();
    // More keys than the warned list has room for at the start, each missed twice, a long key
    // before a short one.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 100; ++i)
        {
            // Even numbers give long keys and odd ones short keys. Two rounds of 100 make 200
            // misses, and each key may be warned about once, which gives the 100 below.
            const std::string key = (i % 2 ? "K" : "AMuchLongerMissingKeyNumber") + std::to_string(i);
            EXPECT_EQ(local.Localize(key), Utf8ToWideString(key));
        }
    EXPECT_EQ(Warnings(), 100);
    EXPECT_TRUE(heard.Heard(u"engLocal::Localize() Can't find string 'AMuchLongerMissingKeyNumber98'"));
    EXPECT_TRUE(heard.Heard(u"engLocal::Localize() Can't find string 'K99'"));
    // K99 was also the last key looked up, so SetText has to refresh the remembered answer as well
    // as the table; otherwise the next line would still get the key back.
    local.SetText("K99", u"found");
    EXPECT_EQ(local.Localize("K99"), u"found");
    EXPECT_EQ(local.Localize("K1"), u"K1");
    EXPECT_EQ(Warnings(), 100) << "a key once warned is not warned again";
}

TEST_F(LocalTest, AFileLoadedLaterReachesTheLastLookup)
{
    engLocal local;
    EXPECT_EQ(local.Localize("LateKey"), u"LateKey");
    dir.Write("late.xml", "<local><LateKey>Arrived</LateKey></local>");
    // The miss above is still the remembered lookup. Loading has to discard it, or the same key
    // would be answered with itself and the flag left false.
    local.LoadFile(WPath("late.xml"));
    bool found = false;
    EXPECT_EQ(local.Localize("LateKey", &found), u"Arrived");
    EXPECT_TRUE(found);
}

TEST_F(LocalTest, BadFilesAddNothingAndTheRestLoads)
{
    dir.Write("data/local.xml", kMain);
    // The element is never closed. Its text must not replace NoMana, not even in part, and
    // good.xml in the same folder still has to load.
    dir.Write("data/local/broken.xml", "<local><NoMana>cut off");
    dir.Write("data/local/empty.xml", "");
    dir.Write("data/local/declaration_only.xml", "<?xml version=\"1.0\"?>");
    dir.Write("data/local/good.xml", "<local><MUse>Use</MUse></local>");
    engLocal local;
    local.LoadAll();
    EXPECT_EQ(local.Localize("NoMana"), u"Not enough mana");
    EXPECT_EQ(local.Localize("MUse"), u"Use");
    // A file that doesn't exist leaves the texts loaded so far in place.
    local.LoadFile(WPath("no/such/file.xml"));
    EXPECT_EQ(local.Localize("RateTitle"), u"Rate the game");
}

TEST_F(LocalTest, ChangingTheLanguageReloadsAndTellsTheApplication)
{
    dir.Write("data/local.xml", kMain);
    dir.Write("lang/strings.csv", "english;russian\nYes;Да\n");
    // The shared table is loaded because SetLanguage on engLocal switches its column too, as the
    // end of this test checks.
    engStringTable::Instance()->Load("lang/strings.csv");
    engLocal local;
    local.LoadAll();
    local.Localize("Missing");
    EXPECT_EQ(Warnings(), 1);

    // The current code in other letter case changes nothing.
    local.SetLanguage("ENGLISH");
    EXPECT_EQ(local.GetLanguage(), "english");
    EXPECT_EQ(app->languageChanges, 0);
    // The capital letter is still there, so a request for the current language wrote nothing back
    // to the engine.
    EXPECT_EQ(engine.texts[ENG_LANGUAGE], u"English");

    // The engine would now read the language's own files; here the file itself changes.
    dir.Write("data/local.xml", "<local><NoMana>Мало маны</NoMana></local>");
    local.SetLanguage("russian");
    EXPECT_EQ(local.GetLanguage(), "russian");
    EXPECT_EQ(engine.texts[ENG_LANGUAGE], u"russian");
    EXPECT_EQ(app->languageChanges, 1);
    EXPECT_EQ(local.Localize("NoMana"), u"Мало маны");
    EXPECT_EQ(local.Localize("RateTitle"), u"RateTitle") << "the old language's texts are gone";
    EXPECT_EQ(engStringTable::Instance()->GetCurrentLanguage(), "russian");
    EXPECT_EQ(engStringTable::Instance()->GetText(0), u"Да");
    local.Localize("Missing");
    // One warning came before the change. After it, RateTitle is missing from the new file and
    // Missing is reported anew, which makes three.
    EXPECT_EQ(Warnings(), 3) << "a new language reports its own missing keys";
}

TEST_F(LocalTest, TheCoreUtilitiesGetTheirTextsHere)
{
    // This connects CoreServices::Localize to the shared engLocal, so the file is loaded into
    // Instance() and not into a local object.
    engInstallCoreServices();
    dir.Write("time.xml", "<local><TimeString>ч ,м ,с</TimeString></local>");
    engLocal::Instance()->LoadFile(WPath("time.xml"));
    bool found = false;
    EXPECT_EQ(CoreServices::Localize("timestring", &found), u"ч ,м ,с");
    EXPECT_TRUE(found);
}

TEST_F(StringTableTest, HeaderCodesAreTrimmedAndLowerCased)
{
    // The three bytes in front are the UTF-8 byte order mark. The blank after them also ends the
    // last hex escape, which would otherwise take in the E of English. The empty code between the
    // two separators is dropped, which leaves three languages.
    dir.Write("s.csv", "\xEF\xBB\xBF English ;; \tRussian\t;DE\nOne;Один;Eins\n");
    engStringTable table;
    ASSERT_TRUE(table.Load("s.csv"));
    EXPECT_EQ(table.GetLanguages(), (std::vector<std::string>{"english", "russian", "de"}));
}

TEST_F(StringTableTest, EveryFormOfTheFileGivesTheSameTable)
{
    // The blank line counts as a row with an empty text, so "No" keeps id 2. Ids are row
    // positions, and skipping blank lines would shift every text after them. The final line end
    // adds no row.
    for (const testsupport::TextForm& form : testsupport::TextForms("english;russian\nYes;Да\n\nNo;Нет\n"))
    {
        dir.Write("s.csv", form.bytes);
        engStringTable table;
        ASSERT_TRUE(table.Load("s.csv")) << form.name;
        EXPECT_EQ(table.GetLanguages(), (std::vector<std::string>{"english", "russian"})) << form.name;
        ASSERT_EQ(table.Count(), 3) << form.name;
        table.SetLanguage("russian");
        EXPECT_EQ(table.GetText(0), u"Да") << form.name;
        EXPECT_EQ(table.GetText(1), u"") << form.name;
        EXPECT_EQ(table.GetText(2), u"Нет") << form.name;
    }
}

TEST_F(StringTableTest, ShortRowsFallBackToTheFirstColumnExceptIdZero)
{
    // CRLF line ends, a row with fewer cells, a row with more cells than languages, an empty cell,
    // blanks that belong to the text, and a line feed after the last line.
    dir.Write("s.csv", "english;russian;german\r\n"
                       "Zero;;Null\r\n"
                       "One;Один\r\n"
                       "Two\r\n"
                       " three ;; drei ;extra\r\n"
                       "\r\n");
    engStringTable table;
    ASSERT_TRUE(table.Load("s.csv"));
    EXPECT_EQ(table.Count(), 5);

    // A missing or empty cell gives the first column's text: German 2 gives "Two" and Russian 3
    // gives " three " with its blanks. Id 0 is the exception, so Russian 0 stays empty although
    // English has "Zero". Ids outside the table give an empty text.
    const struct
    {
        const char* language;
        int32_t id;
        std::u16string text;
    } kCases[] = {
        {"english", 0, u"Zero"}, {"russian", 0, u""},   {"german", 0, u"Null"},     {"russian", 1, u"Один"},
        {"german", 1, u"One"},   {"german", 2, u"Two"}, {"russian", 3, u" three "}, {"german", 3, u" drei "},
        {"english", 4, u""},     {"german", 4, u""},    {"english", -1, u""},       {"english", 5, u""},
        {"GERMAN", 2, u"Two"},   {"french", 1, u"One"},
    };
    for (const auto& c : kCases)
    {
        table.SetLanguage(c.language);
        EXPECT_EQ(table.GetText(c.id), c.text) << c.language << " " << c.id;
    }
    table.SetLanguage("French");
    EXPECT_EQ(table.GetCurrentLanguage(), "english") << "an unknown code takes the first column";
}

TEST_F(StringTableTest, TellsOnceTheLinesItCouldNotUseAndReadsTheRestAsBefore)
{
    const struct
    {
        const char* what;
        std::string csv;
        std::vector<std::string> languages;
        std::vector<std::u16string> firstColumn;
        int32_t level; // 0: nothing is logged
        std::string says;
    } cases[] = {
        {"a whole file", "english;russian\nYes;Да\n\nNo;Нет\n", {"english", "russian"}, {u"Yes", u"", u"No"}, 0, ""},
        {"a spreadsheet's quotes",
         "\"english\";\"russian\"\n\"Yes\";\"Да\"\nNo;Нет\n",
         {"\"english\"", "\"russian\""},
         {u"\"Yes\"", u"No"},
         engLogInfo,
         "Data file 's.csv': 2 lines not used as written: line 1 (expected language codes separated by ';'); line 2 "
         "(expected texts without quotes around them)"},
        {"',' separators",
         "english,russian\nYes,Да\nNo,Нет\n",
         {"english,russian"},
         {u"Yes,Да", u"No,Нет"},
         engLogInfo,
         "Data file 's.csv': 1 line not used as written: line 1 (expected language codes separated by ';')"},
        {"a tab after ';' is part of the text, as texts keep their blanks",
         "english;\trussian\nYes;\tДа\n",
         {"english", "russian"},
         {u"Yes"},
         0,
         ""},
        {"a text holding ';'",
         "english;russian\nYes; or no;Да\nNo;Нет\n",
         {"english", "russian"},
         {u"Yes", u"No"},
         engLogInfo,
         "Data file 's.csv': 1 line not used as written: line 2 (expected one text per language, 2 at most, separated "
         "by ';')"},
        {"an empty file", "", {}, {}, engLogError, "Data file 's.csv' gives no language code"},
        {"only the languages",
         "english;russian\n",
         {"english", "russian"},
         {},
         engLogError,
         "Data file 's.csv' gives no text"},
    };
    for (const auto& c : cases)
    {
        heard.lines.clear();
        dir.Write("s.csv", c.csv);
        engStringTable table;
        // Load succeeds for any file it can read, even an empty one; the lack of codes or texts
        // shows only in the log and the counts.
        ASSERT_TRUE(table.Load("s.csv")) << c.what;
        EXPECT_EQ(table.GetLanguages(), c.languages) << c.what;
        ASSERT_EQ(table.Count(), static_cast<int32_t>(c.firstColumn.size())) << c.what;
        for (size_t id = 0; id < c.firstColumn.size(); ++id)
            EXPECT_EQ(table.GetText(static_cast<int32_t>(id)), c.firstColumn[id]) << c.what << " " << id;
        // The whole log is compared, not searched, so a message given twice, or one in a case that
        // expects none, fails the test.
        std::vector<std::pair<int32_t, std::u16string>> expected;
        if (c.level != 0)
            expected.emplace_back(c.level, Utf8ToWideString(c.says));
        EXPECT_EQ(heard.lines, expected) << c.what;
    }
}

TEST_F(StringTableTest, TextsSetInMemoryLastUntilTheNextLoad)
{
    dir.Write("s.csv", "english;russian\nYes;Да\nNo\n");
    engStringTable table;
    ASSERT_TRUE(table.Load("s.csv"));
    table.SetLanguage("russian");
    // The text goes into the current language's column only. The row had no Russian cell, so one
    // is filled in, while the English text stays "No".
    table.SetText(1, u"Нет");
    // Ids outside the table are ignored; setting a text never adds a row.
    table.SetText(7, u"out of range");
    table.SetText(-1, u"out of range");
    EXPECT_EQ(table.GetText(1), u"Нет");
    table.SetLanguage("english");
    EXPECT_EQ(table.GetText(1), u"No");
    ASSERT_TRUE(table.Load("s.csv"));
    table.SetLanguage("russian");
    // The reload has dropped the text set in memory, and the short row falls back to the first
    // column again.
    EXPECT_EQ(table.GetText(1), u"No");
}

TEST_F(StringTableTest, AMissingFileGivesAnEmptyTable)
{
    dir.Write("s.csv", "english\nYes\n");
    engStringTable table;
    ASSERT_TRUE(table.Load("s.csv"));
    // A failed load doesn't keep the old table: the text loaded just before is gone as well, along
    // with the languages.
    EXPECT_FALSE(table.Load("missing.csv"));
    EXPECT_EQ(table.Count(), 0);
    EXPECT_TRUE(table.GetLanguages().empty());
    table.SetLanguage("english");
    // With no columns there is nothing to fall back to, so even a code that was valid before
    // leaves the current language empty.
    EXPECT_EQ(table.GetCurrentLanguage(), "");
    EXPECT_EQ(table.GetText(0), u"");
    // The table has no rows, so id 0 is out of range too and the text is dropped.
    table.SetText(0, u"nowhere");
    EXPECT_EQ(table.GetText(0), u"");
}
