// The level's fauna, the planet's kind bindings and the difficulty table as the registry reads
// them: enable-all and explicit entries (the first of two decides), bindings applied by the
// factory, difficulty rows with a header, empty and zero lines, a second read, a missing file.
#include "Source/Game/world/LevelConfig.h"
#include "core/XmlParam.h"
#include "tests/Game/creatures/CreatureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace creaturetest;

namespace
{
// The base fixture supplies the temporary data directory, the world and the log, and this class
// adds three creature kinds and a level that names the fauna "moor" and the planet "moorland". A
// test then calls Read with templates XML whose element names match those two, and questions the
// registry it gets back. All three kinds are defined for every test here, so a refused creature
// points to the fauna and not to an unknown kind.
class FaunaTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Creatures(R"(
            <creature name="zombie"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="skeleton"><params><ai value="RecordingCreature"/></params></creature>
            <creature name="rat"><params><ai value="RecordingCreature"/></params></creature>)");
        level = LevelConfig::Instance();
        level->SetText("params/faunaTemplate", String("moor"));
        level->SetText("params/planetType", String("moorland"));
    }
    void TearDown() override
    {
        // The level settings live in a singleton, so they are released here to keep one test's
        // fauna and planet names out of the next.
        LevelConfig::ReleaseInstance();
        CreatureWorldTest::TearDown();
    }
    // Rebuilds the loader and the registry from new templates text. The order matters: the
    // registry takes its fauna, bindings and difficulty while it is created, so the XML has to be
    // written and loaded again before that. A pointer from an earlier Read is dead after the next
    // one.
    MonstersManager* Read(const std::string& templates)
    {
        Templates(templates);
        XmlLoader::ReleaseInstance();
        XmlLoader::Instance();
        MonstersManager::ReleaseInstance();
        return MonstersManager::Instance();
    }
    LevelConfig* level = nullptr;
};
} // namespace

TEST_F(FaunaTest, AFaunaWithoutEnableAllMakesOnlyItsEnabledKinds)
{
    // The third entry is an element called "other", yet it is kept, which makes four entries. The
    // first rat entry says false, so the later one saying true changes nothing; the second zombie
    // entry has no enabled attribute and is not consulted either.
    MonstersManager* monsters = Read(R"(<fauna><moor enableAll="false"><creature name="zombie" enabled="true"/>
        <creature name="rat" enabled="false"/><other name="rat" enabled="true"/><creature name="zombie"/></moor>
        </fauna>)");
    EXPECT_EQ(monsters->GetFaunaName(), String("moor"));
    EXPECT_FALSE(monsters->IsFaunaEnableAll());
    EXPECT_EQ(monsters->GetFaunaKinds().size(), 4u) << "every sibling after the first entry";
    EXPECT_TRUE(monsters->IsCreatureEnabled(HashString("zombie"))) << "the first of two entries decides";
    EXPECT_FALSE(monsters->IsCreatureEnabled(HashString("rat")));
    EXPECT_FALSE(monsters->IsCreatureEnabled(HashString("skeleton"))) << "not listed: enableAll";
    EXPECT_NE(monsters->CreateCreature(String("zombie"), vec2i(2, 2), true, nullptr), nullptr);
    // The factory asks the fauna too: skeleton is a defined kind, but it is not listed and
    // enableAll is false, so the result is null.
    EXPECT_EQ(monsters->CreateCreature(String("skeleton"), vec2i(2, 2), true, nullptr), nullptr);

    // A level without its fauna element keeps what the registry had; a new one enables all.
    level->SetText("params/faunaTemplate", String("nowhere"));
    // This reads again into the same registry, so enableAll="false" from the first read is still
    // in force when "nowhere" is not found.
    monsters->LoadFaunaConfig();
    EXPECT_FALSE(monsters->IsCreatureEnabled(HashString("skeleton")));
    // Only a new registry drops the old setting; it starts out with every kind enabled, and with
    // no matching element nothing changes that.
    MonstersManager::ReleaseInstance();
    EXPECT_TRUE(MonstersManager::Instance()->IsCreatureEnabled(HashString("skeleton")));
}

TEST_F(FaunaTest, ThePlanetsBindingsRedirectKinds)
{
    MonstersManager* monsters =
        Read(R"(<creatures><moorland><zombie bind="skeleton" chance="50"/><rat/></moorland></creatures>)");
    // The rat element has no bind attribute and still counts as an entry, hence two. A kind with
    // no entry, such as goblin below, resolves to itself.
    ASSERT_EQ(monsters->GetBindings().size(), 2u);
    EXPECT_EQ(monsters->FindBinding(HashString("zombie")), HashString("skeleton"));
    EXPECT_EQ(monsters->FindBinding(HashString("goblin")), HashString("goblin"));
    // The third argument turns the bindings on. With true, the name zombie is replaced by skeleton
    // before the creature is made; with false, the name is used as given.
    Creature* made = monsters->CreateCreature(String("zombie"), vec2i(2, 2), true, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetCreatureName(), HashString("skeleton"));
    made = monsters->CreateCreature(String("zombie"), vec2i(2, 2), false, nullptr);
    EXPECT_EQ(made->GetCreatureName(), HashString("zombie")) << "without applying the binding";

    // This Read releases the registry, so the pointer held in monsters must not be used after it.
    EXPECT_TRUE(Read("")->GetBindings().empty()) << "a level without the element has none";
}

TEST_F(FaunaTest, DifficultyRowsSkipTheHeaderAndZerosAndTakeEmptyLinesAsOnes)
{
    using Rows = std::vector<std::pair<float, float>>;
    struct Case
    {
        const char* what;
        const char* text;
        Rows rows;
    };
    // A line end at the end of the text adds no row: the first case ends with one and still gives
    // six. An empty line between others does count, as 1;1. One zero field is enough to drop a
    // line, so of "0;2", "2;0" and "4;5" only the last remains.
    const Case cases[] = {
        {"header and six rows",
         "attack;health\n0.5;0.5\n0.75;0.75\n1;1\n1.25;1.5\n1.5;2\n2;3\n",
         {{0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}, {1.25f, 1.5f}, {1.5f, 2}, {2, 3}}},
        {"an empty line", "a;h\n2;2\n\n3;3", {{2, 2}, {1, 1}, {3, 3}}},
        {"a zero field", "0;2\n2;0\n4;5", {{4, 5}}},
        {"windows line ends and extra fields", "2;3;9\r\n", {{2, 3}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonstersManager::ParseDifficultyTable(c.text), c.rows) << c.what;
}

TEST_F(FaunaTest, TheDifficultyTableTellsOnceTheLinesItCouldNotUse)
{
    using Rows = std::vector<std::pair<float, float>>;
    const std::string file = "Data file 'data/difficulty.csv'";
    const std::string nonZero = "2 non-zero numbers separated by ';'";
    struct Case
    {
        const char* what;
        const char* text;
        Rows rows;
        int level; // -1: nothing is logged
        std::string says;
    };
    const Case cases[] = {
        {"a spreadsheet's quotes",
         "\"attack\";\"health\"\n\"0.5\";\"0.5\"\n\"1\";\"1\"\n",
         {},
         CoreServices::kError,
         file + " gives no difficulty row; 2 lines not used as written: lines 2, 3 (expected " + nonZero + ")"},
        {"',' separators",
         "attack,health\n0.5,0.5\n2,3\n",
         {{1, 1}, {1, 1}, {1, 1}},
         CoreServices::kError,
         file + " gives no difficulty row; 3 lines not used as written: lines 1, 2, 3 (expected 2 numbers separated "
                "by ';' (the line counts as 1;1))"},
        {"decimal commas",
         "a;h\n0,5;0,5\n1,25;1,5\n2;3\n",
         {{1, 1}, {2, 3}},
         CoreServices::kInfo,
         file + ": 2 lines not used as written: line 2 (expected " + nonZero +
             "); line 3 (expected 2 numbers "
             "separated by ';')"},
        {"a tab after ';' and spaces around numbers", "a;h\n0.5;\t0.5\n 2 ; 3 \n", {{0.5f, 0.5f}, {2, 3}}, -1, ""},
        {"a first line of numbers that holds a zero",
         "0;2\n2;0\n4;5",
         {{4, 5}},
         CoreServices::kInfo,
         file + ": 2 lines not used as written: lines 1, 2 (expected " + nonZero + ")"},
        {"an empty file", "", {}, CoreServices::kError, file + " gives no difficulty row"},
    };
    for (const Case& c : cases)
    {
        // The log is emptied for each case so that the count below covers one parse only.
        log.Clear();
        EXPECT_EQ(MonstersManager::ParseDifficultyTable(c.text), c.rows) << c.what;
        // This has to be an ASSERT, since the checks below index the first log entry.
        ASSERT_EQ(log.lines.size(), c.level < 0 ? 0u : 1u) << c.what;
        if (c.level >= 0)
        {
            EXPECT_EQ(log.levels[0], c.level) << c.what;
            EXPECT_EQ(log.lines[0], c.says) << c.what;
        }
    }

    // The shipped table is read whole.
    std::ifstream shipped(std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content" /
                              MonstersManager::kDifficultyFile,
                          std::ios::binary);
    // The file was opened in binary, so its line ends reach the parser unchanged. The extra
    // parentheses around the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
    log.Clear();
    EXPECT_EQ(MonstersManager::ParseDifficultyTable(text).size(), 6u);
    // The streamed message is evaluated only when the expectation fails, and then the log has a
    // front line to show.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(FaunaTest, TheDifficultyFileReplacesTheTableOnEachReadAndItsAbsenceKeepsIt)
{
    // The file must exist before Read, because the registry loads the table as it is created. The
    // header is skipped, which leaves three rows.
    dir.Write("data/difficulty.csv", "attack;health\n0.5;0.5\n1;1\n2;3\n");
    MonstersManager* monsters = Read("");
    ASSERT_EQ(monsters->GetDifficultyTable().size(), 3u);
    monsters->LoadFaunaConfig();
    EXPECT_EQ(monsters->GetDifficultyTable().size(), 3u) << "a second read does not append a copy";
    std::filesystem::remove(dir / "data/difficulty.csv");
    monsters->LoadFaunaConfig();
    EXPECT_EQ(monsters->GetDifficultyTable().size(), 3u) << "without the file the table stays";
}

TEST_F(FaunaTest, TheShippedContentHasTheFaunaTheDifficultyAndTheMonsterAndAnimalKinds)
{
    // From here the content comes from the shipped files, so the loader is created anew to read
    // them. The level's names are set before the registry is created, because it looks them up at
    // that moment.
    EnterShippedContent();
    XmlLoader::ReleaseInstance();
    XmlLoader::Instance();
    level->SetText("params/faunaTemplate", String("greenvale"));
    level->SetText("params/planetType", String("greenvale"));
    MonstersManager::ReleaseInstance();
    MonstersManager* monsters = MonstersManager::Instance();
    EXPECT_EQ(monsters->GetFaunaName(), String("greenvale"));
    EXPECT_EQ(monsters->GetDifficultyTable().size(), 6u);
    for (const char* kind : {"rockgnaw", "chicken"})
        EXPECT_NE(monsters->CreateCreature(String(kind), vec2i(2, 2), true, nullptr), nullptr) << kind;
    // Every shipped kind names its class.
    const TiXmlElement* root = XmlLoader::Instance()->creatures.RootElement();
    // A kind without params/ai gets the empty default and fails here, with its name in the
    // message.
    for (const TiXmlElement* e = root->FirstChildElement("creature"); e; e = e->NextSiblingElement("creature"))
        EXPECT_FALSE(XmlParam::ReadString(e, "params/ai", String()).empty()) << e->Attribute("name");
}
