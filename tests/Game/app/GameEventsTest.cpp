// The running game's own events: the mana ticker's display, the world start's set-up, the reload
// of game data, marking attackable objects dead and sending a dwarf to training.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <memory>
#include <string>

namespace
{
class GameEventsTest : public gametest::PaintedGameTest
{
protected:
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        Game::LastShownMana() = 0.0f;
    }
    void TearDown() override
    {
        RemoveGlobalEventListeners(this);
        Game::LastShownMana() = 0.0f;
        PaintedGameTest::TearDown();
    }
    // Counts the global event.
    void Count(const char* event)
    {
        AddGlobalEventListener(
            HashString(event),
            GlobalEventListener{new Container<GameEventsTest, void()>(this, &GameEventsTest::Seen), this});
    }
    void Seen() { ++events; }
    // Gives the HUD a layout with a mana view; its place on the screen.
    vec2f GiveHudManaView(Game* game)
    {
        dir.Write("Layouts/hud_mana.xml", R"(<root size="1280|720">)"
                                          R"(<obj class="object" name="mana" center="100|50" size="10|10" )"
                                          R"(var="mana_count"/></root>)");
        auto layout = std::make_shared<engLayout>(std::string("hud_mana"));
        layout->Update(0.0f);
        game->GetHud()->SetLayout(layout);
        return layout->FindObject("mana_count")->GetWorldPosition();
    }
    int events = 0;
};

// An attackable object of a player.
struct Target : IEnemyBase
{
    explicit Target(int32_t owner) { SetOwnerPlayerIndex(owner); }
};

TEST_F(GameEventsTest, TheManaTickerShowsEachWholeChangeOnce)
{
    Game* game = Paint({"."});
    const vec2f view = GiveHudManaView(game);
    Count("OneSecondTicker");
    game->SetMana(3.0f);
    game->GetFlyAwayTexts().clear();

    game->OnManaTicker();
    EXPECT_EQ(events, 1);
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 1u);
    const FlyAwayer& gain = *game->GetFlyAwayTexts()[0];
    EXPECT_EQ(gain.GetText(), String("+3"));
    EXPECT_TRUE(gain.IsGain());
    EXPECT_EQ(gain.GetImage(), String("gfx/ui/icons/mana_blue"));
    EXPECT_EQ(gain.GetPosition(), vec2f(view.x + 20.0f, view.y + 60.0f)) << "20 px right and, for a gain, 60 px down";
    EXPECT_EQ(game->GetHud()->GetRefreshCount("ManaGain"), 1);
    EXPECT_FLOAT_EQ(Game::LastShownMana(), 3.0f);

    // Less than a whole point of change shows nothing; the event is still sent.
    game->SetMana(3.9f);
    game->OnManaTicker();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(game->GetFlyAwayTexts().size(), 1u);

    game->SetMana(1.0f);
    game->OnManaTicker();
    ASSERT_EQ(game->GetFlyAwayTexts().size(), 2u);
    const FlyAwayer& loss = *game->GetFlyAwayTexts()[1];
    EXPECT_EQ(loss.GetText(), String("-2"));
    EXPECT_FALSE(loss.IsGain());
    EXPECT_EQ(loss.GetPosition(), vec2f(view.x + 20.0f, view.y));
    EXPECT_EQ(game->GetHud()->GetRefreshCount("ManaGain"), 1) << "a loss plays no gain feedback";
}

TEST_F(GameEventsTest, WithoutAManaViewTheChangeIsShownWithoutAFloatingText)
{
    Game* game = Paint({"."});
    game->SetMana(5.0f);
    game->GetFlyAwayTexts().clear();
    game->OnManaTicker();
    EXPECT_TRUE(game->GetFlyAwayTexts().empty());
    EXPECT_TRUE(game->GetHud()->IsManaRefreshMarked());
    EXPECT_FLOAT_EQ(Game::LastShownMana(), 5.0f);
}

TEST_F(GameEventsTest, TheThirtySecondTickerSendsItsEvent)
{
    Game* game = Paint({"."});
    Count("ThirtySecondsTicker");
    game->OnFireworksTicker();
    EXPECT_EQ(events, 1);
}

TEST_F(GameEventsTest, MarkEnemiesDeadMatchesTheOwnerOrEveryone)
{
    Game* game = Paint({"."});
    struct Case
    {
        int32_t key;
        const char* alive; // of the owners 0, 1, 1, -1
    };
    for (const Case& c : {Case{1, "y..y"}, Case{0, ".yyy"}, Case{-1, "...."}, Case{5, "yyyy"}})
    {
        Target targets[] = {Target(0), Target(1), Target(1), Target(-1)};
        for (Target& t : targets)
            EnemyManager::Instance()->AddActive(&t);
        Target inactive(1);
        game->MarkEnemiesDead(c.key);
        std::string alive;
        for (Target& t : targets)
        {
            alive += t.IsAlive() ? 'y' : '.';
            EnemyManager::Instance()->RemoveActive(&t);
        }
        EXPECT_EQ(alive, c.alive) << c.key;
        EXPECT_TRUE(inactive.IsAlive()) << "only registered objects are marked";
    }
}

TEST_F(GameEventsTest, TrainingGoesToTheFirstLivingDwarfWithTheId)
{
    Game* game = Paint({"."});
    Worker dead;
    Worker first;
    Worker second;
    Worker other;
    for (Worker* w : {&dead, &first, &second, &other})
        AIManager::Instance()->AddWorker(w);
    dead.SetIdentity(new BaseIdentifierItem(77));
    dead.SetAlive(false);
    first.SetIdentity(new BaseIdentifierItem(77));
    second.SetIdentity(new BaseIdentifierItem(77));
    other.SetIdentity(new BaseIdentifierItem(78));
    game->SendWorkerToTraining(77);
    EXPECT_TRUE(dead.GetOrders().empty());
    EXPECT_EQ(first.GetOrders(), std::vector<std::string>{"train!"});
    EXPECT_TRUE(second.GetOrders().empty());
    EXPECT_TRUE(other.GetOrders().empty());
    game->SendWorkerToTraining(12345); // nobody
    EXPECT_EQ(first.GetOrders().size(), 1u);
}

TEST_F(GameEventsTest, AStartedWorldLetsTheControlledDwarfGo)
{
    Game* game = Paint({"."});
    Worker dwarf;
    dwarf.SetControlled(true);
    game->SelectWorker(&dwarf);
    game->SetAutosaveCountdown(-1.0f);
    game->OnWorldStarted();
    EXPECT_EQ(game->GetSelectedWorker(), nullptr);
    EXPECT_FALSE(dwarf.IsControlled());
    EXPECT_FLOAT_EQ(game->GetAutosaveCountdown(), Config::Instance()->autosavetime);
}

TEST_F(GameEventsTest, AStartedWorldStartsTheQuestsAfterTheirDelay)
{
    Game* game = Paint({"."});
    Config::Instance()->questactivatedelay = 2.0f;
    QuestsManager* quests = QuestsManager::Instance();
    const int before = quests->GetStartCount();
    game->OnWorldStarted();
    game->OnWorldStarted(); // queued once
    NotifyManager::Instance()->Update(1.5f);
    EXPECT_EQ(quests->GetStartCount(), before);
    NotifyManager::Instance()->Update(0.6f);
    EXPECT_EQ(quests->GetStartCount(), before + 1);
}

TEST_F(GameEventsTest, ReloadingGameDataRestartsLoadingAndLetsTheDataHoldersGo)
{
    Game* game = Paint({"."});
    PlanetTypes::Instance();
    XmlLoader::Instance();
    game->ReloadGameData();
    EXPECT_TRUE(game->IsLoading());
    EXPECT_EQ(game->GetLoadingStep(), -3);
    EXPECT_EQ(PlanetTypes::InstanceIfExists(), nullptr);
    EXPECT_EQ(XmlLoader::InstanceIfExists(), nullptr);
}
} // namespace
