// The were-dwarf's logic: clicks and siege mode (also in one tick), the siege targets with and
// without rooms, resting with and without healing, the speed by state, fights between idle
// werewolves and their end, the action indicator, and drinks: an empty stock, the healing cap,
// mana, and the cure with its single achievement.
#include "Source/Game/races/WeredwarfLogic.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/IDefenceHost.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/dwarves/WerewolfChange.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IActionUI.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Random.h"
#include "tests/Game/races/WerewolfTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace werewolftest;

namespace
{
class WeredwarfInfection : public GameBehaviour, public ILycanthropy
{
public:
    void AddInfection(float delta) override { level = std::clamp(level + delta, 0.0f, 1.0f); }
    bool IsInfected() const override { return level > 0.0f; }
    float GetInfection() const override { return level; }
    float level = 0.5f;
};

// Keeps the last value of each setter, so a test reads what the logic showed after its latest
// Update.
class WeredwarfIndicator : public GameBehaviour, public IActionUI
{
public:
    void SetAction(int32_t id) override { action = id; }
    void SetText(const String& value) override { text = value.c_str(); }
    void SetVisible(bool on) override { visible = on; }
    void SetShowText(bool on) override { showText = on; }
    void SetColor(const std::array<float, 4>& value) override { colour = value; }
    int32_t action = -1;
    std::string text;
    bool visible = false;
    bool showText = false;
    std::array<float, 4> colour{};
};

// Records each mana payment as its own entry, so a test sees both the amount and how often it was
// paid. Floating text and statistics are dropped.
class WeredwarfManaHost : public IDefenceHost
{
public:
    void AddMana(int32_t amount) override { mana.push_back(amount); }
    void ShowFloatingText(const vec2f&, const std::string&, const std::string&) override {}
    void AddMatchStatistic(int32_t, float) override {}
    std::vector<int32_t> mana;
};

// Lives at file level because the selection source set in SetUp is a lambda without captures.
// SetUp resets it to null, so no selection carries over from an earlier test.
GameObject* s_weredwarfSelected = nullptr;

class WeredwarfLogicTest : public WerewolfWorldTest
{
protected:
    // Order matters: the resources are declared before LoadResourcesAndBlocks, and Index("rock")
    // is looked up only after it. The host in place before the test is saved before the recording
    // one replaces it, so TearDown can put it back.
    void SetUp() override
    {
        WerewolfWorldTest::SetUp();
        Resources(R"(<resource name="meat"/>
            <resource name="healing_draught" application="food" properties="elixir,healt=30"/>
            <resource name="mana_drop" application="food" properties="elixir,mana=7.9"/>
            <resource name="wolfsbane" application="food" properties="elixir,lycanthrope=-1"/>
            <resource name="plain_water" application="food" properties="healt=30"/>)");
        LoadResourcesAndBlocks();
        legendFront['#'] = Index("rock");
        Paint(std::vector<std::string>(5, std::string(40, '.')));
        // Row 4 becomes solid along the whole width, which gives every werewolf on row 3 ground to
        // stand and walk on.
        for (int32_t x = 0; x < 40; ++x)
            world.GetCell(CellPos{x, 4})->front = Index("rock");
        // The start cell is the home that siege mode falls back to; the siege tests expect exactly
        // (2, 3).
        world.SetStartCell(CellPos{2, 3});
        world.InitServices();
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks();
        previousHost = IDefenceHost::Get();
        IDefenceHost::Set(&manaHost);
        s_weredwarfSelected = nullptr;
        WeredwarfLogic::SetSelectedSource([] { return s_weredwarfSelected; });
        // A fixed seed makes the random fight picks repeat from run to run, so their count can be
        // held to bounds.
        Random::Seed(11);
    }
    void TearDown() override
    {
        // The selection source and the host are global, so both are undone here: the host points
        // into this fixture, which is destroyed after the test. The achievement is cleared while
        // the store is still up, and the achievements are shut down before the store beneath them.
        WeredwarfLogic::SetSelectedSource(nullptr);
        IDefenceHost::Set(previousHost);
        Store::ClearAchievement("ACH_DEFEAT_BEAST_INSIDE");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        WerewolfWorldTest::TearDown();
    }
    // A werewolf of the dwarf at the cell with its logic of the settings, woken.
    WeredwarfLogic* Logic(const vec2i& cell, const char* share = nullptr, const char* time = nullptr)
    {
        Werewolf* wolf = MakeWerewolf(cell);
        wolf->AddTag(werewolf::kTag);
        auto* logic = new WeredwarfLogic();
        // A null share or time leaves the parameter unset, which is a different case from passing
        // "0". Both are written before Awake and Start, so either of them can read them.
        if (share)
            logic->GetParams().Get(HashString("regenerate_max_healt")) = share;
        if (time)
            logic->GetParams().Get(HashString("regenerate_time")) = time;
        wolf->AddComponent(logic);
        // The component is brought to life by hand, each call followed by its flag, so the logic
        // is ready for Update without a frame of the object manager.
        logic->Awake();
        logic->SetAwoken(true);
        logic->Start();
        logic->SetStarted(true);
        return logic;
    }
    int32_t Res(const char* name) const { return world.FindResourceIndex(HashString(name)); }
    void Stock(const char* name, int32_t count) { VoduvResource::Get(Res(name))->SetStockCount(count); }
    int32_t StockOf(const char* name) const { return VoduvResource::Get(Res(name))->GetStockCount(); }
    // Siege mode belongs to the shared AIManager, so it applies to every werewolf of the test at
    // once until it is switched off.
    static void Siege(bool on) { AIManager::Instance()->SetSiegeMode(on); }
    // Adds a built room of a single cell, whose centre is therefore the exact cell that a siege
    // target is compared with. The local reference ends on return, so the pointer handed back is
    // good only while the world's houses hold the room.
    House* Room(const CellPos& centre)
    {
        Ref<House> room(new House());
        room->start = centre;
        room->centre = centre;
        room->cells = {centre};
        room->built = true;
        room->recheckTimer = 1000.0f;
        world.GetHouses()->AddRoom(room.Get());
        return room.Get();
    }

    WeredwarfManaHost manaHost;
    IDefenceHost* previousHost = nullptr;
};

TEST_F(WeredwarfLogicTest, AClickSendsItThereAndTheCellZeroIsNoClick)
{
    WeredwarfLogic* logic = Logic(vec2i(10, 3));
    logic->Update(0.0f);
    EXPECT_EQ(logic->GetState(), WeredwarfLogic::StateActive);
    EXPECT_TRUE(logic->GetMob()->SearchesTargets()) << "it fights while active";

    // The cell (0, 0) stands for no target, so setting it must leave the state as it was.
    logic->SetClickTarget(CellPos{0, 0});
    logic->Update(0.0f);
    EXPECT_EQ(logic->GetState(), WeredwarfLogic::StateActive);

    logic->SetClickTarget(CellPos{14, 3});
    logic->Update(0.0f);
    EXPECT_EQ(logic->GetState(), WeredwarfLogic::StatePointClick);
    // The first tick only switched the state; the fighting flag is checked after a tick spent in
    // the new state.
    logic->Update(0.0f);
    EXPECT_FALSE(logic->GetMob()->SearchesTargets()) << "no fighting on its way";
    EXPECT_FLOAT_EQ(logic->GetSpeedRatio(), 1.3f);
}

// A werewolf that stepped aside from an idle dwarf, or ran away, and stands where that path ended
// walks to a cell the player then clicks: the walk does not read the end of the earlier path for
// the clicked cell and count the werewolf arrived at once.
TEST_F(WeredwarfLogicTest, AClickAfterAStepAsideOrAnEscapeIsWalkedNotTakenForArrived)
{
    // Each case leaves the werewolf with a finished path in a different way: a step aside next to
    // the dwarf's end of the world, or an escape further off.
    struct Case
    {
        const char* name;
        int32_t column;
        bool escape;
    };
    for (const Case& c : {Case{"a step aside", 8, false}, Case{"an escape", 24, true}})
    {
        SCOPED_TRACE(c.name);
        WeredwarfLogic* logic = Logic(vec2i(c.column, 3));
        auto* wolf = dynamic_cast<Werewolf*>(logic->GetMob());
        ASSERT_NE(wolf, nullptr);
        logic->Update(0.0f);
        if (c.escape)
            wolf->Flee(nullptr);
        else
            wolf->StepAside(dwarf);
        // The base reference picks the path container's Update without arguments, which runs the
        // searches, and not the werewolf's own Update with a time step.
        PathCalcContainer& searches = *wolf;
        // The limit of 100 rounds turns a search that never finishes into a failed assertion below
        // instead of an endless loop.
        for (int i = 0; i < 100 && !searches.GetRequests().empty(); ++i)
            searches.Update();
        ASSERT_TRUE(searches.GetRequests().empty());
        ASSERT_NE(wolf->GetPath(), nullptr);
        // It walked there: it stands on the earlier path's goal, idle.
        const vec2i end = wolf->GetPath()->goal;
        // The werewolf is put on the goal by hand while the old path stays stored. A path whose
        // goal equals the current cell is just what could be mistaken for an arrival.
        wolf->SetCell(end.x, end.y);
        wolf->SetActivity(AI::kActivityNone);
        wolf->SetState(AI::kStateStanding);

        // Five columns beyond the old goal, so the clicked cell can't be the end of the earlier
        // path.
        const CellPos clicked{end.x + 5, 3};
        logic->SetClickTarget(clicked);
        // The first tick takes the click; the second runs the walk, where an old path read as the
        // new one would end it.
        logic->Update(0.0f);
        logic->Update(0.0f);
        EXPECT_EQ(logic->GetState(), WeredwarfLogic::StatePointClick) << "on its way";
        EXPECT_EQ(logic->GetClickPoint().x, clicked.x);
        EXPECT_EQ(wolf->GetPath()->goal, vec2i(clicked.x, clicked.y)) << "bound for the click";
    }
}

TEST_F(WeredwarfLogicTest, SiegeModeAndAClickInOneTickEndInTheClickAndSiegeModeEndsWhenCancelled)
{
    // Both orders wait when the tick starts. The click has to win, whichever of the two is handled
    // first.
    WeredwarfLogic* both = Logic(vec2i(20, 3));
    Siege(true);
    both->SetClickTarget(CellPos{25, 3});
    both->Update(0.0f);
    EXPECT_EQ(both->GetState(), WeredwarfLogic::StatePointClick);

    WeredwarfLogic* siege = Logic(vec2i(30, 3));
    siege->Update(0.0f);
    EXPECT_EQ(siege->GetState(), WeredwarfLogic::StateSiegeMode);
    EXPECT_FLOAT_EQ(siege->GetSpeedRatio(), 1.5f);
    // Entering siege mode and choosing a target take separate ticks, so the target is checked only
    // after this second one.
    siege->Update(0.0f);
    EXPECT_EQ(siege->GetSiegeTarget(), (CellPos{2, 3})) << "home, the only target without rooms";
    Siege(false);
    siege->Update(0.0f);
    EXPECT_EQ(siege->GetState(), WeredwarfLogic::StateActive);

    // Inside the colony siege mode leaves it where it is.
    WeredwarfLogic* home = Logic(vec2i(4, 3));
    Siege(true);
    home->Update(0.0f);
    EXPECT_EQ(home->GetState(), WeredwarfLogic::StateActive);
}

TEST_F(WeredwarfLogicTest, SiegeTargetsComeNearestFirstEachOnceThenHome)
{
    // From column 30 the rooms are 3, 10 and 20 cells away and home is 28. They are added as 20,
    // 33, 10, so a result in order of adding would fail.
    WeredwarfLogic* logic = Logic(vec2i(30, 3));
    Room(CellPos{20, 3});
    Room(CellPos{33, 3});
    Room(CellPos{10, 3});
    std::vector<CellPos> order;
    for (int i = 0; i < 5; ++i)
    {
        logic->ChooseSiegeTarget();
        order.push_back(logic->GetSiegeTarget());
        // The second call finds a target already set and must keep it; a new choice here would use
        // up the next room.
        logic->ChooseSiegeTarget();
        EXPECT_EQ(logic->GetSiegeTarget(), order.back()) << "a set target stays";
        // A failed walk clears the target.
        logic->SetSiegeTarget(CellPos{0, 0});
    }
    // The fifth choice finds nothing unvisited and gives home again, without a fifth entry in the
    // visited list.
    const std::vector<CellPos> expected = {{33, 3}, {20, 3}, {10, 3}, {2, 3}, {2, 3}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(logic->GetVisitedTargets().size(), 4u) << "home is listed once";
}

TEST_F(WeredwarfLogicTest, AWoundedIdleWerewolfRestsAndHealsOnlyWithARegenerationTime)
{
    struct Case
    {
        const char* what;
        const char* share;
        const char* time;
        float health;
    };
    // Maximum health is 100, so half a second at 10 seconds for a full heal adds 100 x 0.5 / 10 =
    // 5 and takes 50 to 55, still under the share of 80. A time of 0 means no healing at all and
    // must not be divided by.
    const Case cases[] = {
        {"no regeneration", nullptr, nullptr, 50.0f},
        {"a share and a time: 100 x 0.5 s / 10 s", "0.8", "10", 55.0f},
        {"a share without a time", "0.8", "0", 50.0f},
    };
    int x = 8;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeredwarfLogic* logic = Logic(vec2i(x, 3), c.share, c.time);
        // Six columns between the cases keep the werewolves, which all stay in the world, on cells
        // of their own.
        x += 6;
        BaseMob* mob = logic->GetMob();
        mob->SetHealth(50.0f);
        mob->SetState(AI::kStateStanding);
        logic->Update(0.5f);
        EXPECT_FLOAT_EQ(mob->GetHealth(), c.health);
        // A werewolf that can't heal has no reason to stay down, so it is standing again within
        // the same tick; one that heals stays asleep until its share is reached.
        if (c.health == 50.0f)
            EXPECT_EQ(mob->GetState(), AI::kStateStanding) << "rests and stands up again at once";
        else
            EXPECT_EQ(mob->GetState(), AI::kStateSleeping);
    }
    // Deep water is no place to rest: the werewolf stays standing and does not heal.
    Water::SetCellWater(world, CellPos{36, 3}, 3);
    WeredwarfLogic* wet = Logic(vec2i(36, 3), "0.8", "10");
    wet->GetMob()->SetHealth(50.0f);
    wet->GetMob()->SetState(AI::kStateStanding);
    wet->Update(0.5f);
    EXPECT_EQ(wet->GetMob()->GetState(), AI::kStateStanding);
    EXPECT_FLOAT_EQ(wet->GetMob()->GetHealth(), 50.0f);

    // Healing stops at the share.
    WeredwarfLogic* logic = Logic(vec2i(30, 3), "0.6", "1");
    logic->GetMob()->SetHealth(50.0f);
    logic->GetMob()->SetState(AI::kStateStanding);
    // At 1 second for a full heal each tick adds 100 x 0.05 = 5, so 50 reaches the share of 60 in
    // two ticks. The upper bound of 66 leaves room for one more step to 65 if rounding ends just
    // below 60; ten ticks without a stop would reach 100.
    for (int i = 0; i < 10; ++i)
        logic->Update(0.05f);
    EXPECT_GE(logic->GetMob()->GetHealth(), 60.0f);
    EXPECT_LT(logic->GetMob()->GetHealth(), 66.0f);
    EXPECT_EQ(logic->GetMob()->GetState(), AI::kStateStanding);
}

TEST_F(WeredwarfLogicTest, FightsArePickedWithTheSquareOfTheCountAndEndBelowATenth)
{
    struct Case
    {
        int werewolves;
        int low;
        int high;
    };
    // The bounds fit a chance of the count squared in percent: 2 werewolves give 4 percent, about
    // 20 picks in 500 tries, and 10 give 100 percent, a pick every time.
    for (const Case& c : {Case{2, 10, 35}, Case{10, 500, 500}})
    {
        SCOPED_TRACE(c.werewolves);
        std::vector<WeredwarfLogic*> pack;
        // Three columns apart, from column 5 to 32, so the second werewolf is the nearest to the
        // first.
        for (int i = 0; i < c.werewolves; ++i)
            pack.push_back(Logic(vec2i(5 + 3 * i, 3)));
        int picks = 0;
        for (int i = 0; i < 500; ++i)
        {
            // Target and state are reset before each try, since a pick leaves a target behind that
            // would be counted again.
            pack[0]->GetMob()->SetAttackTarget(nullptr);
            pack[0]->GetMob()->SetState(AI::kStateStanding);
            pack[0]->PickFight();
            picks += pack[0]->GetMob()->GetAttackTarget() ? 1 : 0;
        }
        EXPECT_GE(picks, c.low);
        EXPECT_LE(picks, c.high);
        if (c.werewolves == 10)
        {
            EXPECT_EQ(pack[0]->GetMob()->GetAttackTarget(), pack[1]->GetMob()) << "the nearest";
        }
        // The pack is removed before the next case, because werewolves left over would raise the
        // count that the chance depends on.
        for (WeredwarfLogic* logic : pack)
            GameObject::Destroy(logic->GetMob());
        m_objects->Update(0.0f);
    }

    // A wounded werewolf picks no fight; a fight ends once one falls below a tenth.
    WeredwarfLogic* a = Logic(vec2i(10, 3));
    WeredwarfLogic* b = Logic(vec2i(12, 3));
    a->GetMob()->SetHealth(99.0f);
    a->PickFight();
    EXPECT_EQ(a->GetMob()->GetAttackTarget(), nullptr);
    a->GetMob()->SetAttackTarget(b->GetMob());
    a->GetMob()->SetState(AI::kStateAttacking);
    // With a maximum of 100 the tenth is 10: at 11 the fight goes on, at 9 it ends. It is the
    // opponent that drops below, and the attacker with 99 stops too.
    b->GetMob()->SetHealth(11.0f);
    a->Update(0.0f);
    EXPECT_EQ(a->GetMob()->GetAttackTarget(), b->GetMob());
    b->GetMob()->SetHealth(9.0f);
    a->Update(0.0f);
    EXPECT_EQ(a->GetMob()->GetAttackTarget(), nullptr);
    EXPECT_EQ(a->GetMob()->GetState(), AI::kStateStanding);
}

TEST_F(WeredwarfLogicTest, TheIndicatorShowsTheActionAndTheDwarfsNameWhenSelected)
{
    WeredwarfLogic* logic = Logic(vec2i(10, 3));
    // The indicator joins after the logic has started, so the logic has to find it during an
    // Update and not only in Start.
    auto* indicator = new WeredwarfIndicator();
    logic->GetMob()->AddComponent(indicator);
    logic->Update(0.0f);
    EXPECT_EQ(indicator->action, WeredwarfLogic::kActionNone);
    EXPECT_FALSE(indicator->visible);
    EXPECT_EQ(indicator->text, "Brannoc");
    EXPECT_FLOAT_EQ(indicator->colour[1], 0.85f);

    s_weredwarfSelected = logic->GetMob();
    logic->GetMob()->SetActivity(AI::kActivityAttack);
    logic->Update(0.0f);
    EXPECT_EQ(indicator->action, WeredwarfLogic::kActionFight);
    EXPECT_TRUE(indicator->visible);
    EXPECT_TRUE(indicator->showText);

    s_weredwarfSelected = nullptr;
    logic->SetClickTarget(CellPos{20, 3});
    // One tick enters the walk to the click and the next shows it. Without a selection the
    // indicator is visible, but its text stays hidden.
    logic->Update(0.0f);
    logic->Update(0.0f);
    EXPECT_EQ(indicator->action, WeredwarfLogic::kActionGoTo);
    EXPECT_TRUE(indicator->visible) << "shown on its way to a click";
    EXPECT_FALSE(indicator->showText);
}

TEST_F(WeredwarfLogicTest, DrinksTakeTheStockHealToTheMaximumAddManaAndCureOnce)
{
    WeredwarfLogic* logic = Logic(vec2i(10, 3));
    BaseMob* mob = logic->GetMob();
    mob->SetHealth(80.0f);

    // With the last argument true the drink is taken from the stock, so a count of 0 stops it
    // before any healing. The calls with false further down work without stock being set.
    Stock("healing_draught", 0);
    logic->Drink(Res("healing_draught"), true, true);
    EXPECT_FLOAT_EQ(mob->GetHealth(), 80.0f) << "an empty stock does nothing";
    Stock("healing_draught", 2);
    // 80 + 30 would be 110, so the result is capped at 100, and the stock goes from 2 to 1.
    logic->Drink(Res("healing_draught"), true, true);
    EXPECT_FLOAT_EQ(mob->GetHealth(), 100.0f) << "not above the maximum";
    EXPECT_EQ(StockOf("healing_draught"), 1);
    logic->Drink(Res("plain_water"), true, false);
    EXPECT_FLOAT_EQ(mob->GetHealth(), 100.0f) << "no elixir";
    // Indices below and above the resource list must be turned away without a crash; the mana
    // check below also shows that they paid nothing.
    logic->Drink(-5, true, false);
    logic->Drink(100000, true, false);

    logic->Drink(Res("mana_drop"), true, false);
    // The amount 7.9 is cut to the whole number 7, not rounded to 8, and is paid in a single call.
    EXPECT_EQ(manaHost.mana, (std::vector<int32_t>{7}));

    // The infection sits on the dwarf, not on the werewolf that drinks. It starts at 0.5, and a
    // change of -1 gives -0.5, which the clamp turns into 0, so it counts as cured.
    auto* disease = new WeredwarfInfection();
    dwarf->AddComponent(disease);
    logic->Drink(Res("wolfsbane"), true, false);
    EXPECT_FALSE(disease->IsInfected());
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_DEFEAT_BEAST_INSIDE"));
    // Clearing the achievement makes a second award visible. The infection is already 0, so this
    // drink cures nothing and must not earn it again.
    Store::ClearAchievement("ACH_DEFEAT_BEAST_INSIDE");
    logic->Drink(Res("wolfsbane"), true, false);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_DEFEAT_BEAST_INSIDE")) << "a cured dwarf earns it once";
}

TEST_F(WeredwarfLogicTest, ItsSpeedFollowsItsStateThenItsActivity)
{
    WeredwarfLogic* logic = Logic(vec2i(30, 3));
    BaseMob* mob = logic->GetMob();
    // A factor other than 1 tells the mob's own speed apart from the fixed ratios of the logic.
    mob->SetSpeedFactor(0.8f);
    struct Case
    {
        int32_t state;
        int32_t activity;
        float ratio;
    };
    // Only the active state looks at the activity: none gives the mob's own 0.8, fleeing 1.5 and
    // attack 1.3. The last case shows the order, as a click walk keeps 1.3 although fleeing alone
    // would give 1.5.
    const Case cases[] = {
        {WeredwarfLogic::StateActive, AI::kActivityNone, 0.8f},
        {WeredwarfLogic::StateActive, AI::kActivityFleeing, 1.5f},
        {WeredwarfLogic::StateActive, AI::kActivityAttack, 1.3f},
        {WeredwarfLogic::StateSiegeMode, AI::kActivityNone, 1.5f},
        {WeredwarfLogic::StatePointClick, AI::kActivityFleeing, 1.3f},
    };
    for (const Case& c : cases)
    {
        // The state is forced without a tick, so no transition can change it before the speed is
        // read.
        logic->GetStateObject()->ForceState(c.state);
        mob->SetActivity(c.activity);
        EXPECT_FLOAT_EQ(logic->GetSpeedRatio(), c.ratio) << c.state << " " << c.activity;
        EXPECT_FLOAT_EQ(mob->GetSpeedRatio(), c.ratio) << "the mob asks its logic";
    }
}

TEST_F(WeredwarfLogicTest, AStateFromAPeerOutsideTheMachineIsIgnored)
{
    WeredwarfLogic* logic = Logic(vec2i(10, 3));
    IStateMachine* machine = logic->GetStateObject();
    const uint32_t sync = HashNoCaseSdbm(IStateMachine::kSyncStateParam);
    // 7 is no state of this machine, so the werewolf stays active. The valid state sent next under
    // the same hash shows that the parameter does arrive, and that it was the value that was
    // refused.
    machine->OnNetworkParam(sync, 7);
    EXPECT_EQ(logic->GetState(), WeredwarfLogic::StateActive);
    machine->OnNetworkParam(sync, WeredwarfLogic::StateSiegeMode);
    EXPECT_EQ(logic->GetState(), WeredwarfLogic::StateSiegeMode);
}
} // namespace
