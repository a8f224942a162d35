// The running game's recruit window: opened only where a horn stands and out of the horn on the
// screen; "ok" pays each ordered unit from the money and queues its arrival (units the stock
// cannot pay are skipped, nothing without two arrival points), tells the other players and counts
// toward the hiring achievement; "cancel" hires nobody.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/RecruitDialog.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "framework/engDraw.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <string>
#include <vector>

namespace
{
// Plays the recruit window over a small painted world: a horn is placed, the window opened and
// filled, an answer set on it, and one Update carries that answer out before the results are read.
// The stock can be changed between ordering and answering, which is how shortages are produced.
// The hired count and the list of sent events are static and outlive a game, so the fixture resets
// them around each test. The achievement test goes past the window and calls HireRecruits
// directly.
constexpr float kRecruitFrame = 1.0f / 60.0f;

class GameRecruitTest : public gametest::PaintedGameTest
{
protected:
    // The gold index is looked up after Paint, because it belongs to the resource table of the
    // painted world.
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        dir.Write("data/voduv_resources.xml", R"(<resources><resource name="stone" application="block" build="rock"/>
            <resource name="gold" application="money" properties="money"/></resources>)");
        dir.Write("data/items.xml", R"(<items><item name="horn" properties="goblin_horn"/></items>)");
        dir.Write("Layouts/ui_recruit.xml",
                  R"(<root size="400|300"><obj class="object" name="items" var="items" size="100|100"/>
            <obj class="text" name="allCost" var="allCost" size="60|20" string="0"/></root>)");
        game = Paint({"........", "........", "........", "########"});
        world = game->GetWorld();
        gold = world->FindResourceIndex(HashString("gold"));
        NetworkHelper::GetSentGameEvents().clear();
        Game::SetHiredRecruits(0);
    }
    // Runs even when an ASSERT ends a test early, so the static count and events do not leak into
    // the next test.
    void TearDown() override
    {
        NetworkHelper::GetSentGameEvents().clear();
        Game::SetHiredRecruits(0);
        world->ClearContents();
        PaintedGameTest::TearDown();
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on without a horn.
    void Horn(int32_t x, int32_t y)
    {
        ASSERT_NE(world->CreateItemEntity(world->FindItem(HashString("horn")), CellPos{x, y}, nullptr, -1), nullptr);
    }
    // Reads the window back from its slot; null means that the slot is empty or holds another kind
    // of dialog.
    RecruitDialog* Open()
    {
        game->ShowRecruit();
        return dynamic_cast<RecruitDialog*>(game->GetDialog(Game::kSlotRecruit));
    }
    // Sets the stock to the amount rather than adding to it, so a second call can also lower it.
    void Money(int32_t amount) { world->GetResource(gold)->SetStockCount(amount); }

    Game* game = nullptr;
    World* world = nullptr;
    int32_t gold = -1;
};
} // namespace

TEST_F(GameRecruitTest, TheWindowOpensOnlyWhereAHornStandsAndGrowsOutOfIt)
{
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    Horn(2, 2);
    RecruitDialog* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenRecruit);
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(window->IsShown());
    // The tag holds the screen state from before the opening, which is play here.
    EXPECT_EQ(window->GetStateTag(), Game::kScreenPlay);
    EXPECT_EQ(window->GetOpenMode(), Dialog::kOpenSlide);
    EXPECT_FLOAT_EQ(window->GetSlideTime(), 0.5f);
    const vec2i screen = engGetScreenSize();
    // Only the screen bounds are checked, both ends included, not the exact point of the horn.
    EXPECT_GE(window->GetSlideStart().x, 0.0f);
    EXPECT_LE(window->GetSlideStart().x, static_cast<float>(screen.x));
    EXPECT_GE(window->GetSlideStart().y, 0.0f);
    EXPECT_LE(window->GetSlideStart().y, static_cast<float>(screen.y));
    EXPECT_EQ(Open(), window) << "a second opening keeps the window";
}

TEST_F(GameRecruitTest, AClickOnTheHornOpensTheWindowAndAClickBesideItDoesNot)
{
    Horn(2, 2);
    const vec2i beside = Centre(5, 2);
    game->OnWorldClick(static_cast<float>(beside.x), static_cast<float>(beside.y), true);
    EXPECT_EQ(game->GetDialog(Game::kSlotRecruit), nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    const vec2i horn = Centre(2, 2);
    EXPECT_TRUE(game->OnWorldClick(static_cast<float>(horn.x), static_cast<float>(horn.y), true));
    EXPECT_NE(dynamic_cast<RecruitDialog*>(game->GetDialog(Game::kSlotRecruit)), nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenRecruit);
}

// Units are paid in the order they were added, each against what is left. With 10, the giant
// leaves 3, the first dwarf 1, and the second is skipped. With 5, the giant's 7 is too much, but
// both dwarfs are paid and 1 remains.
TEST_F(GameRecruitTest, OkPaysEachUnitAndQueuesTheArrivalsThatTheMoneyCovers)
{
    struct Case
    {
        const char* name;
        size_t arrivalPoints;
        int32_t moneyAtOk;
        int32_t hired;
        int32_t moneyAfter;
        const char* kinds;
    };
    // The order: type 3 (7) then two of type 0 (2 each), 11 in all.
    const Case cases[] = {
        {"all paid", 2, 11, 3, 0, "giant_hire dwarf_hire dwarf_hire"},
        {"the stock fell: the last unit skipped", 2, 10, 2, 1, "giant_hire dwarf_hire"},
        {"a unit that cannot be paid is skipped and cheaper later ones still come", 3, 5, 2, 1,
         "dwarf_hire dwarf_hire"},
        {"too little for any", 2, 1, 0, 1, ""},
        {"one arrival point is not enough", 1, 11, 0, 11, ""},
    };
    Horn(2, 2);
    for (const Case& c : cases)
    {
        // The cases share one game, so records, events and the hired count must start empty in
        // each.
        game->GetRecruitRecords().clear();
        game->GetArrivalPoints().assign(c.arrivalPoints, vec2i(100, 50));
        // The last point differs from the others, so the arrival check below shows that the last
        // one is used.
        game->GetArrivalPoints().back() = vec2i(200, 120);
        NetworkHelper::GetSentGameEvents().clear();
        Game::SetHiredRecruits(0);
        // 20 covers the whole order of 11, so each Add is accepted; the stock of the case is set
        // only afterwards.
        Money(20);
        RecruitDialog* window = Open();
        ASSERT_NE(window, nullptr) << c.name;
        ASSERT_TRUE(window->Add(3, "giant_hire"));
        ASSERT_TRUE(window->Add(0, "dwarf_hire"));
        ASSERT_TRUE(window->Add(0, "dwarf_hire"));
        Money(c.moneyAtOk);
        window->SetResult(HashString("ok"));
        game->Update(kRecruitFrame);
        EXPECT_EQ(game->GetDialog(Game::kSlotRecruit), nullptr) << c.name;
        EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay) << c.name;
        EXPECT_FALSE(game->IsPaused()) << c.name;
        EXPECT_EQ(world->GetStockCount(gold), c.moneyAfter) << c.name;
        const auto& records = game->GetRecruitRecords();
        ASSERT_EQ(records.size(), static_cast<size_t>(c.hired)) << c.name;
        for (size_t i = 0; i < records.size(); ++i)
        {
            // The first arrives 6 s after the hire, each next one a second later (a frame of the
            // queue may have run already).
            EXPECT_NEAR(records[i].delay, 6.0f + static_cast<float>(i), 2 * kRecruitFrame) << c.name;
            // Two dwarfs make two records of one unit each, not one record with a count of two.
            EXPECT_EQ(records[i].count, 1) << c.name;
            EXPECT_EQ(records[i].arrival, vec2i(200, 120)) << c.name;
            EXPECT_GE(records[i].position.x, 200 - 7) << c.name;
            EXPECT_LE(records[i].position.x, 200 + 8) << c.name;
            EXPECT_EQ(records[i].position.y, 0) << c.name;
        }
        std::string kinds;
        for (const Game::RecruitRecord& record : records)
            kinds += (kinds.empty() ? "" : " ") + std::string(record.kind.c_str());
        EXPECT_EQ(kinds, c.kinds) << c.name;
        const auto& events = NetworkHelper::GetSentGameEvents();
        // One event goes out for the whole order, however many units were hired, and none when
        // nobody was.
        EXPECT_EQ(events.size(), c.hired > 0 ? 1u : 0u) << c.name;
        if (!events.empty())
        {
            EXPECT_EQ(events[0].kind, 3) << c.name;
        }
        EXPECT_EQ(Game::GetHiredRecruits(), c.hired) << c.name;
    }
}

TEST_F(GameRecruitTest, CancelHiresNobody)
{
    Horn(2, 2);
    game->GetArrivalPoints() = {vec2i(100, 50), vec2i(200, 120)};
    Money(20);
    RecruitDialog* window = Open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Add(1, "elf_hire"));
    window->SetResult(HashString("cancel"));
    game->Update(kRecruitFrame);
    EXPECT_EQ(game->GetDialog(Game::kSlotRecruit), nullptr);
    EXPECT_EQ(game->GetScreenState(), Game::kScreenPlay);
    // The stock is still the full 20, so adding a unit to the order takes no money by itself.
    EXPECT_EQ(world->GetStockCount(gold), 20);
    EXPECT_TRUE(game->GetRecruitRecords().empty());
    EXPECT_TRUE(NetworkHelper::GetSentGameEvents().empty());
}

TEST_F(GameRecruitTest, TheAchievementUnlocksOnceMoreThanFortyNineUnitsWereHired)
{
    Store::Init();
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks();
    Horn(2, 2);
    game->GetArrivalPoints() = {vec2i(100, 50), vec2i(200, 120)};
    Money(100);
    // Starts just below the limit: 47 and two hired make 49, which must not unlock, and one more
    // makes 50, which must. The stock of 100 is ample for all three.
    Game::SetHiredRecruits(47);
    std::vector<RecruitOrder> order{RecruitOrder{0, 2, 2, "dwarf_hire"}};
    EXPECT_EQ(game->HireRecruits(order), 2);
    EXPECT_EQ(Game::GetHiredRecruits(), 49);
    EXPECT_FALSE(StoreAchievements::IsRequested(54)) << "49 units are not more than 49";
    order[0].count = 1;
    EXPECT_EQ(game->HireRecruits(order), 1);
    EXPECT_EQ(Game::GetHiredRecruits(), 50);
    EXPECT_TRUE(StoreAchievements::IsRequested(54));
    // Clears the unlock while the store is still in use, so that it is not left behind by this
    // test.
    Store::ClearAchievement("ACH_MERCENATIES_EXPLOITER");
    StoreAchievements::Shutdown();
}
