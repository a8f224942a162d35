// The running game's key commands.
#include "Source/Game/dwarves/IDwarfControlable.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/menus/ChatDialog.h"
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/objects/DebugMode.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/app/GameTestSupport.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/TempDir.h"

#include <filesystem>

using gametest::GameTest;

namespace
{
// Needs orders recorded as "eat", "sleep!" (forced) and so on.
using Orders = std::vector<std::string>;
void Record(Orders& orders, const char* order, bool forced)
{
    orders.push_back(forced ? order + std::string("!") : order);
}

// A dwarf whose own control interface records the orders it is given.
class RecordingDwarf : public Worker
{
public:
    bool CommandEat(bool forced) override
    {
        Record(orders, "eat", forced);
        return true;
    }
    bool CommandSleep(bool forced) override
    {
        Record(orders, "sleep", forced);
        return true;
    }
    Orders orders;
};

// The steering of a character that is no dwarf, as a behaviour of its object.
class TestControl : public GameBehaviour, public IDwarfControlable
{
public:
    bool IsEating() const override { return false; }
    bool IsSleeping() const override { return false; }
    bool IsGoingToWarehouse() const override { return false; }
    bool CommandWarehouse(bool forced) override
    {
        Record(orders, "warehouse", forced);
        return true;
    }
    bool CommandSleep(bool forced) override
    {
        Record(orders, "sleep", forced);
        return true;
    }
    bool CommandEat(bool forced) override
    {
        Record(orders, "eat", forced);
        return true;
    }
    Orders orders;
};

// A dwarf registered with the job manager.
struct Dwarf
{
    Dwarf() { AIManager::Instance()->AddWorker(&worker); }
    RecordingDwarf worker;
    const Orders& orders() const { return worker.orders; }
};

class KeysTest : public GameTest
{
protected:
    void Press(int32_t key) { m_game->OnKey(key, true); }
    void Release(int32_t key) { m_game->OnKey(key, false); }
    void SetUp() override
    {
        GameTest::SetUp();
        m_game = PlayingGame();
    }
    Game* m_game = nullptr;
};
} // namespace

TEST_F(KeysTest, NumberKeysToggleTheFilledSlotButtons)
{
    // A panel of three slot buttons; slots 0 and 2 hold items.
    std::string buttons;
    for (int i = 1; i <= 3; ++i)
        buttons += R"(<obj class="button" name="s)" + std::to_string(i) + R"(" center=")" + std::to_string(i * 70) +
                   R"(|40" size="60|60" checkable="1"/>)";
    testsupport::TempDir dir;
    dir.Write("Layouts/slots_probe.xml",
              R"(<root size="1280|720"><obj class="group" name="buttons" var="buttons" center="0|0" size="0|0">)" +
                  buttons + "</obj></root>");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    FastPanelDialog* hud = m_game->GetHud();
    hud->SetLayout(std::make_shared<engLayout>(std::string("slots_probe")));
    std::filesystem::current_path(previous);
    hud->SetSlot(0, 0);
    hud->SetSlot(2, 1);
    struct Case
    {
        int32_t key;
        int32_t chosen;
    } cases[] = {{'1', 0}, {'1', -1}, {'2', -1}, {'3', 2}, {'1', 0}, {'9', 0}, {'0', 0}, {'1', -1}};
    for (const Case& c : cases)
    {
        Press(c.key);
        EXPECT_EQ(hud->GetChosenSlot(), c.chosen) << char(c.key);
    }
}

TEST_F(KeysTest, FunctionKeysSetTheGameSpeed)
{
    struct Case
    {
        int32_t key;
        float speed;
    } cases[] = {{Game::kKeyF3, 2.0f}, {Game::kKeyF2, 1.5f}, {Game::kKeyF1, 1.0f}};
    int refreshes = 0;
    for (const Case& c : cases)
    {
        Press(c.key);
        EXPECT_FLOAT_EQ(m_game->GetRequestedSpeed(), c.speed) << c.key;
        EXPECT_EQ(m_game->GetHud()->GetRefreshCount("UpdateSpeedIndicator"), ++refreshes);
    }
}

TEST_F(KeysTest, KeysDoNothingWhileLoading)
{
    m_game->SetLoading(true);
    engInput::Instance()->ctrl = 1;
    for (int32_t key : {int32_t('1'), Game::kKeyF3, int32_t('P'), Game::kKeyEnter, int32_t('C'), Game::kKeyEscape})
        Press(key);
    EXPECT_EQ(m_game->GetHud()->GetChosenSlot(), -1);
    EXPECT_FLOAT_EQ(m_game->GetRequestedSpeed(), 1.0f);
    EXPECT_FALSE(m_game->IsPaused());
    EXPECT_EQ(m_game->GetScreenState(), 0);
    EXPECT_TRUE(m_game->GetWindowRequests().empty());
    // Only the modifier bookkeeping ran.
    EXPECT_EQ(m_game->GetModifierKeys()[0], 1);
    EXPECT_EQ(m_game->GetModifierKeys()[1], 1);
}

TEST_F(KeysTest, AModalScreenLetsOnlyTheDialogsAndModifiersSeeKeys)
{
    struct Taker : Dialog
    {
        Taker() : Dialog(String("taker")) {}
        bool OnKey(int32_t key, bool pressed) override
        {
            seen.push_back(key * (pressed ? 1 : -1));
            return true;
        }
        std::vector<int32_t> seen;
    };
    Ref<Taker> taker(new Taker());
    taker->SetShown(true);
    m_game->SetScreenState(Game::kScreenDiary);
    m_game->ControlBytes() = {1, 1, 1, 1};
    Press('3');
    Press(Game::kKeyF2);
    Press('P');
    Release('P');
    EXPECT_EQ(taker->seen, (std::vector<int32_t>{'3', Game::kKeyF2, 'P', -'P'}));
    EXPECT_EQ(m_game->GetHud()->GetChosenSlot(), -1);
    EXPECT_FLOAT_EQ(m_game->GetRequestedSpeed(), 1.0f);
    EXPECT_FALSE(m_game->IsPaused());
    EXPECT_EQ(m_game->ControlBytes(), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

// A window whose screen is shown: it stays open until it answers.
struct ShownWindow : Dialog
{
    explicit ShownWindow(const char* name) : Dialog(String(name)) {}
    bool CanBeShown() const override { return true; }
};

TEST_F(KeysTest, TheWindowKeysOpenTheirWindows)
{
    LevelConfig::Instance()->GetHeader()->gameKind = 2;
    // The technology tree is built: C opens it over the hidden HUD, paused, until it answers.
    m_game->GetHud()->SetShown(true);
    Press('C');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenTechTree);
    ASSERT_NE(m_game->GetDialog(Game::kSlotTechTree), nullptr);
    EXPECT_TRUE(m_game->GetDialog(Game::kSlotTechTree)->IsShown());
    EXPECT_TRUE(m_game->IsPaused());
    EXPECT_FALSE(m_game->GetHud()->IsShown());
    m_game->GetDialog(Game::kSlotTechTree)->Close();
    m_game->Update(0.02f);
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(m_game->GetDialog(Game::kSlotTechTree), nullptr);
    EXPECT_FALSE(m_game->IsPaused());
    EXPECT_TRUE(m_game->GetHud()->IsShown());
    // T opens the diary on its tasks tab (the notes without tasks): paused, with the HUD hidden.
    m_game->GetHud()->SetShown(true);
    Press('T');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenDiary);
    EXPECT_TRUE(m_game->IsPaused());
    EXPECT_FALSE(m_game->GetHud()->IsShown());
    auto* diary = dynamic_cast<DiaryDialog*>(m_game->GetDialog(Game::kSlotDiary));
    ASSERT_NE(diary, nullptr);
    EXPECT_EQ(diary->GetMode(), DiaryDialog::kNotes);
    m_game->GetDialog(Game::kSlotDiary)->SetResult(HashString("cancel"));
    m_game->Update(1.0f / 60.0f);
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    // The character window is built: without dwarves to show it answers "cancel" at its next
    // update; E closes it again and the HUD comes back.
    m_game->GetHud()->SetShown(true);
    Press('E');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenCharacter);
    Dialog* character = m_game->GetDialog(Game::kSlotCharacter);
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->IsClosed());
    Press('E');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(m_game->GetDialog(Game::kSlotCharacter), nullptr);
    EXPECT_TRUE(m_game->GetHud()->IsShown());
    // The inventory is built: I opens it over the hidden HUD, I again closes it.
    Press('I');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenInventory);
    ASSERT_NE(m_game->GetDialog(Game::kSlotInventory), nullptr);
    EXPECT_TRUE(m_game->GetDialog(Game::kSlotInventory)->IsShown());
    EXPECT_FALSE(m_game->GetHud()->IsShown());
    Press('I');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(m_game->GetDialog(Game::kSlotInventory), nullptr);
    EXPECT_TRUE(m_game->GetHud()->IsShown());
    // Outside the technology modes the tree has no window: it closes at once, a pause the player
    // chose stays, and without one the game does not stay paused either.
    LevelConfig::Instance()->GetHeader()->gameKind = 0;
    Press('P');
    Press('C');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    EXPECT_TRUE(m_game->IsPaused());
    Press('P');
    Press('C');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    EXPECT_FALSE(m_game->IsPaused());
    // The inventory's show asks for its tutorial, whose window may keep its slot; every other
    // window is gone.
    for (size_t slot = 0; slot < Game::kDialogSlotCount; ++slot)
    {
        if (slot != Game::kSlotTutorial)
        {
            EXPECT_EQ(m_game->GetDialog(static_cast<Game::DialogSlot>(slot)), nullptr) << slot;
        }
    }
    EXPECT_TRUE(m_game->GetWindowRequests().empty());
}

TEST_F(KeysTest, AfterAWindowClosedAtOnceKeysAndClicksReachTheWorldAgain)
{
    // The technology tree's screen is not built yet: it closes at once.
    Press('C');
    Press('P');
    EXPECT_TRUE(m_game->IsPaused()) << "free play takes keys again";
    Press('P');
    Press(Game::kKeyF3);
    EXPECT_FLOAT_EQ(m_game->GetRequestedSpeed(), 2.0f);
}

TEST_F(KeysTest, EAndIWorkInAShownInventoryAndCDoesNot)
{
    const auto openInventory = [this]() {
        Ref<Dialog> inventory(new ShownWindow("inventory"));
        inventory->SetShown(true);
        inventory->SetStateTag(Game::kScreenPlay);
        m_game->SetDialog(Game::kSlotInventory, inventory.Get());
        m_game->SetScreenState(Game::kScreenInventory);
        m_game->SetPaused(true);
    };
    // I closes its own window.
    openInventory();
    Press('C');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenInventory) << "C is a key of free play only";
    Press('I');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);
    EXPECT_EQ(m_game->GetDialog(Game::kSlotInventory), nullptr);

    // E takes the inventory's place with the character window.
    openInventory();
    Press('E');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenCharacter);
    EXPECT_EQ(m_game->GetDialog(Game::kSlotInventory), nullptr);
    EXPECT_NE(m_game->GetDialog(Game::kSlotCharacter), nullptr);
}

TEST_F(KeysTest, EnterOpensTheChatOverThePausedGame)
{
    Press(Game::kKeyEnter);
    EXPECT_TRUE(m_game->IsPaused());
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenChat);
    Dialog* chat = m_game->GetDialog(Game::kSlotChat);
    ASSERT_NE(dynamic_cast<ChatDialog*>(chat), nullptr);
    EXPECT_TRUE(chat->IsShown());
    EXPECT_EQ(chat->GetStateTag(), 0);
    // The chat takes Escape first; the game opens no menu behind it.
    Press(Game::kKeyEscape);
    EXPECT_EQ(chat->Update(0.0f), HashString("cancel").Hash());
    EXPECT_TRUE(m_game->GetWindowRequests().empty());
}

TEST_F(KeysTest, PTogglesThePauseAndZForcesDetails)
{
    Press('P');
    EXPECT_TRUE(m_game->IsPaused());
    Press('P');
    EXPECT_FALSE(m_game->IsPaused());
    Press('Z');
    EXPECT_TRUE(Scale::Instance()->IsForceDetail());
}

TEST_F(KeysTest, EscapeFirstDeselectsTheDwarfThenTheHudSelection)
{
    Dwarf dwarf;
    m_game->GetHud()->SelectCharacter(&dwarf.worker);
    Press('O');
    EXPECT_EQ(m_game->GetSelectedWorker(), &dwarf.worker);
    Press(Game::kKeyEscape);
    EXPECT_EQ(m_game->GetSelectedWorker(), nullptr);
    EXPECT_EQ(m_game->GetHud()->GetSelectedCharacter(), &dwarf.worker);
    Press(Game::kKeyEscape);
    EXPECT_EQ(m_game->GetHud()->GetSelectedCharacter(), nullptr);
    EXPECT_TRUE(m_game->GetWindowRequests().empty());
    testsupport::CoreLogCapture log;
    Press(Game::kKeyEscape);
    EXPECT_TRUE(m_game->GetWindowRequests().empty());
    // Then the game menu, which pauses the game; Escape again resumes.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenGameMenu);
    EXPECT_TRUE(m_game->IsPaused());
    ASSERT_NE(m_game->GetDialog(Game::kSlotGameMenu), nullptr);
    EXPECT_TRUE(m_game->GetDialog(Game::kSlotGameMenu)->IsShown());
}

TEST_F(KeysTest, SpaceSelectsTheNextLivingDwarf)
{
    Dwarf a, b, c;
    b.worker.SetAlive(false);
    // With none selected the first living dwarf counts as the selected one: the next one is taken.
    Press(Game::kKeySpace);
    EXPECT_EQ(m_game->GetHud()->GetSelectedCharacter(), &c.worker);
    Press(Game::kKeySpace);
    EXPECT_EQ(m_game->GetHud()->GetSelectedCharacter(), &a.worker);
    Press(Game::kKeySpace);
    EXPECT_EQ(m_game->GetHud()->GetSelectedCharacter(), &c.worker);
    EXPECT_EQ(m_game->GetHud()->GetRefreshCount("UpdateWorkerStatus"), 3);
    // Not while a dwarf is selected.
    m_game->SelectWorker(&a.worker);
    Press(Game::kKeySpace);
    EXPECT_EQ(m_game->GetHud()->GetSelectedCharacter(), &c.worker);
}

TEST_F(KeysTest, TheControlledDwarfEatsAndSleeps)
{
    Dwarf dwarf;
    m_game->GetHud()->SelectCharacter(&dwarf.worker);
    Press('F');
    engInput::Instance()->ctrl = 1;
    Press('F'); // Ctrl+F eats like F
    engInput::Instance()->ctrl = 0;
    Press('R');
    EXPECT_EQ(dwarf.orders(), (Orders{"eat!", "eat!", "sleep!"}));
    // E opens the character window instead, which takes the keys from the world until it closes.
    Press('E');
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenCharacter);
    Press('F');
    EXPECT_EQ(dwarf.orders().size(), 3u);
    m_game->ToggleCharacterInfo();
    EXPECT_EQ(m_game->GetScreenState(), Game::kScreenPlay);

    // A character that is no dwarf is steered through the first of its behaviours that can be.
    GameObject other(String("other"), true, false);
    auto* control = new TestControl();
    other.AddComponent(control);
    m_game->GetHud()->SelectCharacter(&other);
    Press('F');
    Press('R');
    EXPECT_EQ(control->orders, (Orders{"eat!", "sleep!"}));
    m_game->GetHud()->SelectCharacter(nullptr);
}

TEST_F(KeysTest, CtrlOrdersGoToTheWholeColony)
{
    Dwarf healthy, hurt, tired, busy, dead;
    hurt.worker.SetHealth(60.0f, 100.0f);
    tired.worker.SetHealth(50.0f, 100.0f);
    tired.worker.SetNeedsSleep(true);
    busy.worker.SetActivity(16);
    busy.worker.SetHealth(10.0f, 100.0f);
    busy.worker.SetNeedsSleep(true);
    dead.worker.SetAlive(false);
    dead.worker.SetHealth(1.0f, 100.0f);
    engInput::Instance()->ctrl = 1;
    Press('E');
    EXPECT_TRUE(healthy.orders().empty());
    EXPECT_EQ(hurt.orders(), (std::vector<std::string>{"eat!"}));
    EXPECT_EQ(tired.orders(), (std::vector<std::string>{"eat!"}));
    EXPECT_TRUE(dead.orders().empty());
    Press('R');
    EXPECT_EQ(healthy.worker.GetOrders(), (std::vector<std::string>{"bed"}));
    EXPECT_EQ(tired.worker.GetOrders(), (std::vector<std::string>{"bed"}));
    EXPECT_EQ(tired.orders(), (std::vector<std::string>{"eat!", "sleep!"}));
    EXPECT_TRUE(busy.worker.GetOrders().empty());
    EXPECT_EQ(busy.orders(), (std::vector<std::string>{"eat!"}));
    Press('T');
    EXPECT_EQ(healthy.worker.GetOrders(), (std::vector<std::string>{"bed", "train!"}));
    EXPECT_EQ(busy.worker.GetOrders(), (std::vector<std::string>{"train!"}));
    EXPECT_TRUE(dead.worker.GetOrders().empty());
    // Ctrl+E opens no character window; Ctrl+T no diary.
    EXPECT_TRUE(m_game->GetWindowRequests().empty());
}

TEST_F(KeysTest, HCentresTheCameraOnTheHome)
{
    World* world = m_game->GetWorld();
    world->Create(100, 100);
    world->SetScreenSize(800, 600);
    world->UpdateView();
    world->SetStartCell(CellPos{50, 40});
    Press('H');
    EXPECT_EQ(world->GetCameraOffset(), vec2f(400.0f - 50.0f * 40.0f, 300.0f - 40.0f * 40.0f));
}

TEST_F(KeysTest, TheModifierBytesFollowTheEngine)
{
    engInput* input = engInput::Instance();
    input->alt = 1;
    Press('Q');
    EXPECT_EQ(m_game->GetModifierKeys(), (std::array<uint8_t, 7>{0, 0, 0, 0, 1, 1, 0}));
    Release('Q'); // Alt still held: no flip
    EXPECT_EQ(m_game->GetModifierKeys()[6], 0);
    input->alt = 0;
    input->shift = 1;
    Press('Q');
    EXPECT_EQ(m_game->GetModifierKeys(), (std::array<uint8_t, 7>{0, 0, 1, 1, 0, 0, 0}));
    input->alt = 1;
    Press('Q');
    EXPECT_EQ(m_game->GetModifierKeys()[6], 1);
}

TEST_F(KeysTest, InDebugModeCtrlNBringsTheDuskAndCtrlDTheDawn)
{
    World* world = m_game->GetWorld();
    world->Create(20, 20);
    engInput::Instance()->ctrl = 1;
    // Outside debug mode the keys leave the day clock alone.
    DebugMode::Set(false);
    Press('N');
    EXPECT_EQ(world->GetDayPhase(), World::kPhaseDay);
    DebugMode::Set(true);
    Press('N');
    EXPECT_EQ(world->GetDayPhase(), World::kPhaseDusk);
    Press('D');
    EXPECT_EQ(world->GetDayPhase(), World::kPhaseSunrise);
    // Without Ctrl they are no day-clock keys.
    engInput::Instance()->ctrl = 0;
    Press('N');
    EXPECT_EQ(world->GetDayPhase(), World::kPhaseSunrise);
    DebugMode::Set(false);
}
