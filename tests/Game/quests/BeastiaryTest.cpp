// The bestiary: the text table's column choice and line rules, a mod's texts replacing the game's
// and going with the mod, the empty text of a missing key, the discovery distance with its one
// notice and the biome write, and the boss banner.
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "framework/engLocal.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Fixed answers for a session played alone, without peers; only biome can vary. The fixture
// registers the address of its own instance, so a test that sets biome after set-up changes what
// the code under test sees from then on.
struct LevelSource : GameSession::ISource
{
    int32_t GetNetworkMode() const override { return GameSession::kNetworkAlone; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
    bool biome = false;
};

std::string TextOf(const char* key)
{
    const auto found = Beastiary::GetTexts().find(HashName(key));
    return found == Beastiary::GetTexts().end() ? std::string("<none>") : found->second.text;
}

class BeastiaryTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(<block name="rock"/>)");
        LoadResourcesAndBlocks();
        world.Create(30, 30);
        dir.Write(Skills::kFile, R"(<skills><skill name="miner" title="Miner"/></skills>)");
        Skills::LoadDefinitions();
        dir.Write("data/creatures.xml", R"(<creatures>
            <creature name="worker"><params><ai value="worker"/><healt value="40"/></params></creature>
            <creature name="worker_female" from="worker"><params><gender value="female"/></params></creature>
            </creatures>)");
        XmlLoader::ReleaseInstance();
        dir.Write(AIManager::kMaleNamesFile, "Ori\n");
        dir.Write(AIManager::kFemaleNamesFile, "Dis\n");
        AIManager::Instance()->LoadNames();
        objects = std::make_unique<GameObjectManager>();
        Random::Seed(11);
        // Points the user folder into the test's directory before the profile is released and
        // built anew; writing the placeholder makes sure that user/saves exists.
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir / "user/");
        dir.Write("user/saves/placeholder", "");
        Profile::ReleaseInstance();
        EventsManager::ReleaseInstance();
        // The text table is static and outlives a test, so it is emptied before and after each
        // one.
        Beastiary::GetTexts().clear();
        GameSession::SetSource(&level);
    }
    void TearDown() override
    {
        // Unregistered first, because level is a member of the fixture and the session would
        // otherwise keep a pointer to a destroyed object.
        GameSession::SetSource(nullptr);
        objects.reset();
        AIManager::ReleaseInstance();
        Worker::ResetSharedTables();
        Profile::ReleaseInstance();
        EventsManager::ReleaseInstance();
        SpineScreenMessage::ReleaseInstance();
        Beastiary::GetTexts().clear();
        ModSystem::ClearModList();
        WorldDataTest::TearDown();
    }
    // EXPECT does not end the test, so a failed creation is reported, the cell check is skipped
    // and null goes back to the caller.
    Worker* Dwarf(const vec2i& cell)
    {
        Worker* dwarf = AIManager::Instance()->CreateWorker(String("worker"), CellPos{cell.x, cell.y}, true);
        EXPECT_NE(dwarf, nullptr);
        if (dwarf)
        {
            EXPECT_EQ(dwarf->GetCell(), cell);
        }
        return dwarf;
    }
    static size_t NoticeCount()
    {
        size_t n = 0;
        for (const Ref<InfoEvent>& event : EventsManager::Instance()->GetEvents())
            n += event->GetKind() == NewCreatureEvent::kKind ? 1 : 0;
        return n;
    }

    LevelSource level;
    std::unique_ptr<GameObjectManager> objects;
};
} // namespace

// Columns count from 0. For "ru" the header match gives column 3, so the line of four cells yields
// "Volk"; where a line ends before that column, its last cell is the text. Without a match the
// column is 2.
TEST_F(BeastiaryTest, TheTextColumnIsTheLanguagesHeaderCellElseTheThird)
{
    const struct
    {
        const char* language;
        const char* text;
        const char* expected;
    } cases[] = {
        // The column of the language, by exact header match.
        {"ru", "id;comment;en;ru\nwolf;x;Wolf;Volk\n", "Volk"},
        {"en", "id;comment;en;ru\nwolf;x;Wolf;Volk\n", "Wolf"},
        // No header cell equals the language (case counts): the third column.
        {"de", "id;comment;en;ru\nwolf;x;Wolf;Volk\n", "Wolf"},
        {"RU", "id;comment;en;ru\nwolf;x;Wolf;Volk\n", "Wolf"},
        // The text column 3, a line of three cells: cell 2.
        {"ru", "id;comment;en;ru\nwolf;x;Wolf\n", "Wolf"},
        // A line of two cells: cell 1.
        {"ru", "id;comment;en;ru\nwolf;Wolf\n", "Wolf"},
        // A key and two separators with the text column 2: an empty text.
        {"de", "id;comment;en\nwolf;;\n", ""},
        // Carriage returns of Windows line ends are dropped.
        {"en", "id;comment;en\r\nwolf;x;Wolf\r\n", "Wolf"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.language) + ": " + c.text);
        Beastiary::GetTexts().clear();
        Beastiary::ReadTexts(c.text, c.language, "table.csv");
        EXPECT_EQ(TextOf("wolf"), c.expected);
    }
}

TEST_F(BeastiaryTest, ALineOfOneCellIsSkippedAndALaterLineReplacesTheText)
{
    Beastiary::ReadTexts("id;comment;en\nwolf\n\nbear;b;Bear\nwolf;w;Wolf\nBEAR;b;Big bear\n", "en", "table.csv");
    EXPECT_EQ(TextOf("wolf"), "Wolf");
    // Keys are matched by their hash, which folds A to Z.
    EXPECT_EQ(TextOf("bear"), "Big bear");
    // These are wolf and bear: the blank line made no entry, and BEAR took over bear's entry
    // instead of adding a third.
    EXPECT_EQ(Beastiary::GetTexts().size(), 2u);
}

// The two sources merge key by key: the mod brings only troll, so troll_desc still comes from the
// game's file.
TEST_F(BeastiaryTest, AModsTextReplacesTheGamesAndDisablingTheModRestoresIt)
{
    dir.Write("lang/beastiary_locale.csv", "key;comment;en\ntroll;n;Troll\ntroll_desc;d;Big and grey.\n");
    Mod("trolls", "lang/beastiary_locale.csv", "key;comment;en\ntroll;n;Mountain troll\n");
    ModSystem::LoadDefaultData();
    EXPECT_EQ(TextOf("troll"), "Mountain troll");
    EXPECT_EQ(TextOf("troll_desc"), "Big and grey.");

    dir.Write("mods/mods.txt", "0;trolls;disabled\n");
    ModSystem::LoadDefaultData();
    EXPECT_EQ(TextOf("troll"), "Troll");

    // Without any file the table is empty.
    std::filesystem::remove(dir / "lang/beastiary_locale.csv");
    // The mod is still disabled, so no file supplies a text any more; the empty table shows that a
    // load discards the entries of the load before.
    ModSystem::LoadDefaultData();
    EXPECT_TRUE(Beastiary::GetTexts().empty());
}

TEST_F(BeastiaryTest, AMissingKeyGetsAnEmptyText)
{
    // The lookup itself writes: it stores the key with an empty text, which is why the count is 1
    // afterwards although no table was read.
    EXPECT_EQ(Beastiary::GetText(HashString("ghost")), "");
    ASSERT_EQ(Beastiary::GetTexts().count(HashName("ghost")), 1u);
    EXPECT_EQ(Beastiary::GetTexts().at(HashName("ghost")).key, "ghost");
}

// The squared distance from the dwarf at (10, 10) decides: (10, 6) gives 0 + 16 = 16 and still
// counts, (13, 13) gives 9 + 9 = 18 and does not.
TEST_F(BeastiaryTest, ADwarfWithinFourCellsDiscoversTheKindOnce)
{
    const struct
    {
        vec2i creature;
        bool discovered;
    } cases[] = {
        {{10, 6}, true},   // four cells straight above: 16
        {{10, 14}, true},  // four cells below
        {{13, 13}, false}, // three across and three up: 18
        {{15, 10}, false}, // five across: 25
        {{12, 12}, true},  // two and two: 8
    };
    Dwarf(vec2i(10, 10));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.creature.x) + "," + std::to_string(c.creature.y));
        // Each case gets a fresh profile and log, since a kind already known would raise no
        // notice. The dwarf stays, as the AIManager is kept.
        Profile::ReleaseInstance();
        EventsManager::ReleaseInstance();
        Beastiary::DiscoverCreature(c.creature, HashString("troll"));
        EXPECT_EQ(Profile::Instance()->HasBestiaryEntry(HashName("troll")), c.discovered);
        EXPECT_EQ(NoticeCount(), c.discovered ? 1u : 0u);
    }
    // A second sighting raises no second notice and adds nothing.
    Beastiary::DiscoverCreature(vec2i(10, 9), HashString("troll"));
    // The last case left troll in the profile, and (10, 9) is one cell from the dwarf, so only the
    // known entry holds the notice back.
    EXPECT_EQ(NoticeCount(), 1u);
    EXPECT_EQ(Profile::Instance()->GetBestiaryNames(), std::vector<std::string>{"troll"});
}

TEST_F(BeastiaryTest, TheFirstNearDwarfOfTheListDiscoversAndTheNamesKeepTheirOrder)
{
    Dwarf(vec2i(2, 2));
    Dwarf(vec2i(25, 25));
    // From (25, 25) this is 1 + 9 = 10 and in range, while the dwarf at (2, 2) is far off, so the
    // search must go on past the first dwarf.
    Beastiary::DiscoverCreature(vec2i(24, 22), HashString("yeti"));
    Beastiary::DiscoverCreature(vec2i(3, 3), HashString("Wolf"));
    Beastiary::DiscoverCreature(vec2i(3, 3), HashString(""));
    EXPECT_EQ(Profile::Instance()->GetBestiaryNames(), (std::vector<std::string>{"yeti", "Wolf"}));
    // Without dwarves nothing is discovered.
    AIManager::ReleaseInstance();
    Beastiary::DiscoverCreature(vec2i(3, 3), HashString("toad"));
    EXPECT_FALSE(Profile::Instance()->HasBestiaryEntry(HashName("toad")));
}

TEST_F(BeastiaryTest, ADiscoveryWritesTheProfileAtOnceOnlyOnABiomeLevel)
{
    Dwarf(vec2i(5, 5));
    const std::string path = Profile::GetPath();
    Beastiary::DiscoverCreature(vec2i(5, 5), HashString("troll"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(Profile::Instance()->IsChanged());

    level.biome = true;
    Beastiary::DiscoverCreature(vec2i(5, 5), HashString("yeti"));
    ASSERT_TRUE(std::filesystem::exists(path));
    // The write takes the whole profile, so troll, found earlier and not yet saved, reaches the
    // file together with yeti. Releasing and loading makes the check below read the file and not
    // what was in memory.
    Profile::ReleaseInstance();
    Profile::Instance()->Load();
    EXPECT_EQ(Profile::Instance()->GetBestiaryNames(), (std::vector<std::string>{"troll", "yeti"}));
}

TEST_F(BeastiaryTest, TheBossBannerNamesTheBossAndWaitsItsTurn)
{
    dir.Write("data/local.xml", "<local><BossDeath>%1 is dead!</BossDeath></local>");
    engLocal::Instance()->LoadAll();
    Beastiary::ReadTexts("key;comment;en\ntroll_king;n;Troll King\n", "en", "table.csv");
    SpineScreenMessage* banner = SpineScreenMessage::Instance();
    // A message already on show makes the boss message wait in the queue, where its text, skin,
    // animation and duration can be read.
    banner->Show("other_skin", "other", u"Busy", 3.0f, false);
    Beastiary::ShowBossDeath(String("troll_king"));
    ASSERT_EQ(banner->GetQueue().size(), 1u);
    const SpineScreenMessage::Message& message = banner->GetQueue()[0];
    EXPECT_EQ(message.text, u"Troll King is dead!");
    EXPECT_EQ(message.skin, "message_skin");
    EXPECT_EQ(message.animation, "message");
    EXPECT_FLOAT_EQ(message.duration, 5.0f);
    // A boss without a text: an empty name, and the table gets its empty entry.
    Beastiary::ShowBossDeath(String("nameless"));
    ASSERT_EQ(banner->GetQueue().size(), 2u);
    EXPECT_EQ(banner->GetQueue()[1].text, u" is dead!");
    EXPECT_EQ(Beastiary::GetTexts().count(HashName("nameless")), 1u);
}
