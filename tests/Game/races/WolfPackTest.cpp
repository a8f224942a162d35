// The blood-moon pack and its bite: the spawner's sizes from one number or a pair, the wait
// after nightfall, nights without a blood moon, a pack that is full already, the cells a pack
// may come on (the network filters only in a networked game); the bite's chance by the number
// of infected creatures and its settings, the amount it adds, and targets that cannot catch it.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/ILycanthropy.h"
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/WolfAttackBehaviour.h"
#include "Source/Game/races/WolfSpawner.h"
#include "Source/Game/world/World.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "tests/Game/creatures/CreatureTestSupport.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace creaturetest;

namespace
{
// Two fixtures drive the wolf spawner and the wolf's bite through small fakes, with time moved
// only by hand. For the pack, a test sets the blood moon on the blackboard, sends the nightfall
// event and runs whole-second updates; the creatures that came are the children of the spawner's
// transform. For the bite, the wolf needs a target, the fight state and an attack event in its
// fake animation before an update or a strike rolls. Results are then read from the disease's list
// of gains and the list of shown texts.
class WolfPackNetworkSession : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// The disease of a test target.
class WolfBiteDisease : public GameBehaviour, public ILycanthropy
{
public:
    // The level is held to 0..1, but the list keeps the amount as it was asked for: at level 0.9 a
    // gain of 0.3 leaves level 1.0 and records 0.3. Tests can so tell the bite's own arithmetic
    // from the clamp here.
    void AddInfection(float delta) override
    {
        level = std::clamp(level + delta, 0.0f, 1.0f);
        added.push_back(delta);
    }
    bool IsInfected() const override { return level > 0.0f; }
    float GetInfection() const override { return level; }
    float level = 0.0f;
    std::vector<float> added;
};

class WolfBiteTexts : public IWorkerTexts
{
public:
    Ref<ReferenceCount> ShowRisingText(const vec2f& at, const std::u16string& text, const Color4i&) override
    {
        shown.emplace_back(at, text);
        // The caller gets an empty reference, so the recorded pair is all that remains of a text.
        return Ref<ReferenceCount>();
    }
    std::vector<std::pair<vec2f, std::u16string>> shown;
};

class WolfPackTest : public CreatureWorldTest
{
protected:
    void SetUp() override
    {
        CreatureWorldTest::SetUp();
        Paint({"..............................", "..............................", "..............................",
               "##############################", "##############################"});
        // Rows 0 to 2 are open and row 3 is solid, so creatures standing on the ground are in row
        // 2, the row the spawn tests expect.
        world.SetHorizonRow(3);
        // Column 2 is the home cell from which the spawner's distance is measured.
        world.SetStartCell(CellPos{2, 2});
        CurrentWorld = &world;
        Creatures(R"(<creature name="wolf"><params><ai value="RecordingCreature"/><healt value="30"/></params>
            </creature>)");
        MonstersManager::Instance();
        // The blackboard sits on an object of its own and has to be there before BloodMoon()
        // stores a value through the static setter.
        auto* board = new GameObject(String("board"), true, false);
        board->AddComponent(new Blackboard());
        IWorkerTexts::Set(&texts);
        // A fixed seed repeats the same waits, sizes and bite rolls in each run, which the tests
        // that count random results rely on.
        Random::Seed(7);
    }
    // The globals are cleared before the base fixture goes down. The texts belong to this fixture
    // and a session to a single test, so neither pointer may reach the next test.
    void TearDown() override
    {
        IWorkerTexts::Set(nullptr);
        GameSession::SetSource(nullptr);
        CurrentWorld = nullptr;
        CreatureWorldTest::TearDown();
    }
    // Runs both start-up steps by hand, in order, and sets the flag that belongs to each, so a
    // behaviour is ready before a test calls its first Update.
    static void Wake(GameBehaviour* behaviour)
    {
        behaviour->Awake();
        behaviour->SetAwoken(true);
        behaviour->Start();
        behaviour->SetStarted(true);
    }
    // The parameters are written before the component is added and woken, because the behaviour is
    // already started when this returns.
    template <class T>
    T* Attach(GameObject* object, std::vector<std::pair<const char*, const char*>> params)
    {
        auto* behaviour = new T();
        for (const auto& [key, value] : params)
            behaviour->GetParams().Get(HashString(key)) = value;
        object->AddComponent(behaviour);
        Wake(behaviour);
        return behaviour;
    }
    // Each call makes a new holder object, so each spawner begins with an empty pack of its own.
    WolfSpawner* NewSpawner(const char* population, const char* distance = "4", const char* mob = "wolf")
    {
        auto* holder = new GameObject(String("pack"), true, false);
        return Attach<WolfSpawner>(holder,
                                   {{"population", population}, {"distance_to_warehouse", distance}, {"mob", mob}});
    }
    // Runs the spawner in frames of one second.
    static void Run(WolfSpawner& spawner, int seconds)
    {
        // A wait that ends between two seconds is noticed at the next whole one, which is why the
        // tests run 41 seconds to be past a wait of 40.
        for (int i = 0; i < seconds; ++i)
            spawner.Update(1.0f);
    }
    static void BloodMoon(bool on) { Blackboard::SetValue(HashString("bloodmoon_active"), SimpleVariant(on)); }

    WolfBiteTexts texts;
};

TEST_F(WolfPackTest, ThePopulationIsOneNumberOrAPairRoundedToWholeCreatures)
{
    struct Case
    {
        const char* population;
        int32_t low;
        int32_t high;
    };
    // One number sets both ends. A pair keeps its written order, so "5,2" stays 5 and 2 instead of
    // being sorted, and 2.6 rounds up to 3.
    const Case cases[] = {{"3", 3, 3},
                          {"2,5", 2, 5},
                          {"5,2", 5, 2},
                          {"2.6", 3, 3},
                          {"", 0, 0},
                          // A size beyond the 32-bit range is held at its end, one that is no number is 0.
                          {"1e30,-1e30", INT32_MAX, INT32_MIN},
                          {"nan", 0, 0}};
    for (const Case& c : cases)
    {
        WolfSpawner* spawner = NewSpawner(c.population, "12");
        EXPECT_EQ(spawner->GetPopulationMin(), c.low) << c.population;
        EXPECT_EQ(spawner->GetPopulationMax(), c.high) << c.population;
        EXPECT_EQ(spawner->GetDistanceToWarehouse(), 12);
    }
    EXPECT_EQ(NewSpawner("1", "")->GetDistanceToWarehouse(), 0);
}

TEST_F(WolfPackTest, ABloodMoonNightBringsThePackTwentyToFortySecondsAfterNightfall)
{
    WolfSpawner* spawner = NewSpawner("3");
    SendGlobalEvent(HashString("NightHasCome"));
    // Sixty seconds is past the longest wait, so an empty pack here means that the night was
    // refused and not that it is still pending.
    Run(*spawner, 60);
    EXPECT_EQ(spawner->CountPack(), 0) << "no blood moon, no pack";

    BloodMoon(true);
    // The earlier nightfall came without a blood moon and is spent; turning the moon on needs a
    // new event to start a wait.
    SendGlobalEvent(HashString("NightHasCome"));
    Run(*spawner, 19);
    EXPECT_EQ(spawner->CountPack(), 0) << "not before 20 s";
    // 19 and 22 make 41 seconds, one more than the latest arrival.
    Run(*spawner, 22);
    EXPECT_EQ(spawner->CountPack(), 3) << "a pack of exactly 3 by 40 s";
    for (const Transform* child : spawner->GetTransform()->GetChildren())
    {
        const auto* wolf = dynamic_cast<const AI*>(child->GetOwner());
        ASSERT_NE(wolf, nullptr);
        const vec2i cell = wolf->GetCell();
        EXPECT_EQ(cell.y, 2) << "on the surface";
        const float dx = static_cast<float>(cell.x - 2);
        // With home in column 2 and a distance of 4, the nearest column allowed is 6; on the left
        // it would be -2, outside the grid.
        EXPECT_GE(std::fabs(dx), 4.0f) << "away from the home cell";
    }

    // The next blood-moon night finds the pack full and adds nobody.
    SendGlobalEvent(HashString("NightHasCome"));
    Run(*spawner, 41);
    EXPECT_EQ(spawner->CountPack(), 3);
}

TEST_F(WolfPackTest, EachSpawnFillsThePackOnlyUpToItsOwnDrawnSize)
{
    // A pair draws every size between its ends.
    WolfSpawner* pair = NewSpawner("2,5");
    // Sixty draws are plenty for four sizes: if they are equally likely, the chance that one never
    // comes up is about one in eight million.
    std::set<int32_t> drawn;
    for (int i = 0; i < 60; ++i)
    {
        // The loop walks a copy, since taking a child from its parent changes the list being
        // walked. With the pack emptied, Spawn() has to make the full drawn size, so its result
        // equals the target.
        for (Transform* child : std::vector<Transform*>(pair->GetTransform()->GetChildren()))
            child->SetParent(nullptr);
        const int32_t made = pair->Spawn();
        EXPECT_EQ(made, pair->GetPopulationTarget());
        drawn.insert(made);
    }
    EXPECT_EQ(drawn, (std::set<int32_t>{2, 3, 4, 5}));

    // Four still alive and a size of three: nobody comes.
    WolfSpawner* spawner = NewSpawner("4");
    EXPECT_EQ(spawner->Spawn(), 4);
    WolfSpawner* smaller = NewSpawner("3");
    // The four wolves change parents, and the pack is counted by children, so they now belong to
    // the smaller spawner whoever made them. Four against a size of three must give 0 new ones,
    // not a negative number.
    for (Transform* child : std::vector<Transform*>(spawner->GetTransform()->GetChildren()))
        child->SetParent(smaller->GetTransform());
    EXPECT_EQ(smaller->Spawn(), 0);
    EXPECT_EQ(smaller->CountPack(), 4);
}

TEST_F(WolfPackTest, WithoutCellsOrAKnownKindNothingComes)
{
    // The whole surface lies within the distance.
    EXPECT_EQ(NewSpawner("3", "100")->Spawn(), 0);
    // An unknown kind uses the cells up and makes nothing.
    WolfSpawner* unknown = NewSpawner("3", "4", "no_such_kind");
    EXPECT_EQ(unknown->Spawn(), 0);
    EXPECT_EQ(unknown->CountPack(), 0);
    // Fewer cells than the size: as many as there are cells.
    WolfSpawner* few = NewSpawner("40", "26");
    std::vector<vec2i> cells;
    few->CollectCandidates(cells);
    // Without this check an empty list would let the next comparison pass as 0 equal to 0.
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(few->Spawn(), static_cast<int32_t>(cells.size()));
}

TEST_F(WolfPackTest, OnlyANetworkedGameKeepsThePackAwayFromThePlayersStartCells)
{
    world.GetStartPoints() = {CellPos{20, 2}};
    WolfSpawner* spawner = NewSpawner("1");
    std::vector<vec2i> single;
    // No session source is set yet, so this list is the single-play one that the networked list is
    // measured against.
    spawner->CollectCandidates(single);
    EXPECT_NE(std::find(single.begin(), single.end(), vec2i(20, 2)), single.end()) << "single play keeps it";

    WolfPackNetworkSession session;
    GameSession::SetSource(&session);
    std::vector<vec2i> networked;
    spawner->CollectCandidates(networked);
    // Less than 8 columns from 20 means seven on each side and 20 itself, which is 15 cells; 12
    // and 28 stay. All 15 were candidates before, as they lie far enough from home in column 2.
    EXPECT_EQ(networked.size(), single.size() - 15) << "the cells 13 to 27 lie within 8 cells of the start";
    for (const vec2i& cell : networked)
        EXPECT_GE(std::abs(cell.x - 20), 8);
}

// ---- The bite ----

class WolfBiteTest : public WolfPackTest
{
protected:
    void SetUp() override
    {
        WolfPackTest::SetUp();
        wolf = Make("wolf", vec2i(5, 2));
        animation = Ref<FakeAnimation>(new FakeAnimation());
        // The fake becomes the wolf's one animation and, by index 0, its current one, so an event
        // set on it is what the bite reads.
        wolf->GetAnimations().assign(1, Ref<IAnimation>(animation.Get()));
        wolf->SetAnimationIndex(0);
        dwarf = Make("wolf", vec2i(6, 2));
        // Layer mask 41 is the layer the infected count looks at; the target is otherwise made
        // from the same kind as the wolf.
        dwarf->SetLayerMask(41);
        disease = Attach<WolfBiteDisease>(dwarf, {});
    }
    // Attaches the bite first and then sets up all that a roll needs: target, state 25 as the
    // fight state, and the event. A second call puts one more bite on the same wolf, so tests
    // should use the returned pointer.
    WolfAttackBehaviour* Bite(std::vector<std::pair<const char*, const char*>> params)
    {
        WolfAttackBehaviour* bite = Attach<WolfAttackBehaviour>(wolf, std::move(params));
        wolf->SetAttackTarget(dwarf);
        wolf->SetState(25);
        animation->SetEvent(String("attack"));
        return bite;
    }
    // Infected creatures of the counted layer besides the target.
    void Infected(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            RecordingCreature* other = Make("wolf", vec2i(10 + i, 2));
            other->SetLayerMask(41);
            // The level is set directly, past AddInfection(), so these creatures count as infected
            // without a recorded gain.
            Attach<WolfBiteDisease>(other, {})->level = 0.5f;
        }
    }

    RecordingCreature* wolf = nullptr;
    RecordingCreature* dwarf = nullptr;
    Ref<FakeAnimation> animation;
    WolfBiteDisease* disease = nullptr;
};

TEST_F(WolfBiteTest, TheChanceFallsWithTheInfectedCountAndItsSettings)
{
    struct Case
    {
        const char* k1;
        const char* k2;
        const char* k3;
        int32_t infected;
        float chance;
    };
    // k1 is in percent: 100 gives chance 1.0. The row 50, 5, 1 with four infected agrees with 50 -
    // 5 * 4 = 30 percent. Three zeros give the same 0.30 as empty settings, and at 40 infected the
    // chance stays at 0 instead of going negative.
    const Case cases[] = {
        {"", "", "", 0, 0.30f},
        {"", "", "", 5, 0.1623f},
        {"", "", "", 9, 0.0211f},
        {"", "", "", 10, 0.0f},
        {"", "", "", 40, 0.0f},
        {"100", "", "", 0, 1.0f},
        {"50", "5", "1", 4, 0.30f},
        {"0", "0", "0", 0, 0.30f},
        // A setting that is no finite number takes the default.
        {"nan", "inf", "", 0, 0.30f},
    };
    for (const Case& c : cases)
    {
        WolfAttackBehaviour* bite = Bite({{"k1", c.k1}, {"k2", c.k2}, {"k3", c.k3}});
        EXPECT_NEAR(bite->ChanceFor(c.infected), c.chance, 1e-3f) << c.k1 << " " << c.k2 << " " << c.infected;
    }
    // The count takes the infected objects of the counted layer only.
    Infected(3);
    RecordingCreature* other = Make("wolf", vec2i(20, 2));
    Attach<WolfBiteDisease>(other, {})->level = 1.0f; // a creature outside the layer
    EXPECT_EQ(WolfAttackBehaviour::CountInfected(), 3);
    // The target wears the counted layer but was at level 0, so the count was 3; any level above 0
    // makes it 4.
    disease->level = 0.1f;
    EXPECT_EQ(WolfAttackBehaviour::CountInfected(), 4) << "the target counts once it is infected";
}

TEST_F(WolfBiteTest, ACertainBiteInfectsEveryUpdateAndShowsTheGain)
{
    // With nobody infected, a k1 of 100 gives chance 1, and a single infect number serves as both
    // ends of the amount.
    Bite({{"k1", "100"}, {"infect", "0.3"}});
    for (int i = 0; i < 3; ++i)
        wolf->GetComponent<WolfAttackBehaviour>()->Update(0.1f);
    EXPECT_EQ(disease->added, (std::vector<float>{0.3f, 0.3f, 0.3f})) << "one number adds exactly that";
    EXPECT_FLOAT_EQ(disease->level, 0.9f);
    // 0.9 and 0.3 make 1.2, which the disease holds at 1; the bite still shows its text, the
    // fourth.
    wolf->GetComponent<WolfAttackBehaviour>()->Update(0.1f);
    EXPECT_FLOAT_EQ(disease->level, 1.0f) << "the level stops at 1";
    ASSERT_EQ(texts.shown.size(), 4u);
    // The gain is shown in percent: 0.3 becomes +30.
    EXPECT_EQ(texts.shown[0].second, u"Lycanthropy +30");
    EXPECT_EQ(texts.shown[0].first, wolf->GetTransform()->GetPosition()) << "over the attacker";
}

TEST_F(WolfBiteTest, TheStrikeThatTakesTheEventRollsAndLeavesTheStrikeAndTheBlowsToTheMob)
{
    WolfAttackBehaviour* bite = Bite({{"k1", "100"}, {"infect", "0.3"}});
    // The mob's strike takes the event before its behaviours update.
    animation->ClearEvent();
    // With the event gone, Update() has nothing to react to, so the roll has to come from Attack()
    // itself. That returns false even when the bite lands, which leaves the strike to the mob.
    bite->Update(0.1f);
    EXPECT_TRUE(disease->added.empty());
    EXPECT_FALSE(bite->Attack()) << "the mob still strikes";
    EXPECT_EQ(disease->added, (std::vector<float>{0.3f}));
    EXPECT_FALSE(bite->OnDamage(dwarf, 5.0f, 0)) << "the mob takes its blows";
    // Out of a fight, or without a target, a strike rolls nothing.
    wolf->SetState(0);
    EXPECT_FALSE(bite->Attack());
    wolf->SetState(25);
    wolf->SetAttackTarget(nullptr);
    EXPECT_FALSE(bite->Attack());
    EXPECT_EQ(disease->added.size(), 1u);
}

TEST_F(WolfBiteTest, TheAmountLiesBetweenThePairAndTheDefaultChanceIsAboutThirtyPercent)
{
    WolfAttackBehaviour* bite = Bite({{"infect", "0.1,0.2"}});
    EXPECT_FLOAT_EQ(bite->GetInfectMin(), 0.1f);
    EXPECT_FLOAT_EQ(bite->GetInfectMax(), 0.2f);
    int32_t bites = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // The level goes back to 0 before each roll; an infected target would count itself and
        // lower the chance for the next one.
        disease->level = 0.0f;
        const size_t before = disease->added.size();
        bite->Update(0.1f);
        bites += disease->added.size() > before ? 1 : 0;
    }
    // A chance of 0.30 gives about 600 bites in 2000 rolls with a spread of about 20, so the
    // limits lie some five spreads away.
    EXPECT_GT(bites, 500);
    EXPECT_LT(bites, 700);
    for (float amount : disease->added)
    {
        EXPECT_GE(amount, 0.1f);
        EXPECT_LT(amount, 0.2f);
    }
    EXPECT_FLOAT_EQ(Bite({})->GetInfectMin(), 0.25f);
    EXPECT_FLOAT_EQ(Bite({})->GetInfectMax(), 0.25f);
    EXPECT_FLOAT_EQ(Bite({{"infect", "0.1,nan"}})->GetInfectMax(), 0.25f) << "no number: the default";
}

TEST_F(WolfBiteTest, NoBiteWithoutTheAttackEventAFightOrATargetThatCatchesIt)
{
    // A k1 of 100 takes luck out of it: a bite that does not happen is due to the changed
    // condition.
    WolfAttackBehaviour* bite = Bite({{"k1", "100"}});
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"no attack event", [this] { animation->ClearEvent(); }},
        {"another event", [this] { animation->SetEvent(String("step")); }},
        {"not fighting", [this] { wolf->SetState(0); }},
        {"no target", [this] { wolf->SetAttackTarget(nullptr); }},
        {"a target without the disease", [this] { wolf->SetAttackTarget(Make("wolf", vec2i(7, 2))); }},
    };
    // Each round first restores the full fight and then breaks one condition, so no case inherits
    // the change of the one before.
    for (const Case& c : cases)
    {
        wolf->SetAttackTarget(dwarf);
        wolf->SetState(25);
        animation->SetEvent(String("attack"));
        c.change();
        bite->Update(0.1f);
        EXPECT_TRUE(disease->added.empty()) << c.what;
        EXPECT_TRUE(texts.shown.empty()) << c.what;
    }
    // Ten infected: nobody catches it any more.
    wolf->SetAttackTarget(dwarf);
    wolf->SetState(25);
    animation->SetEvent(String("attack"));
    Infected(10);
    WolfAttackBehaviour* defaults = Bite({});
    // At the 0.0211 chance of nine infected, 200 rolls would all miss only about once in seventy
    // tries, so this tells a chance of 0 from a small one.
    for (int i = 0; i < 200; ++i)
        defaults->Update(0.1f);
    EXPECT_TRUE(disease->added.empty());
}
} // namespace
