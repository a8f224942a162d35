// The lurkers: the colony's scores by radius and kind, the block-strike wake, the wake order and
// ignored triggers, empty colonies; the lurker's states on a set clock, damage and landing, the
// taken sleeping place, score decay and animations; the spawner's visits, decay, candidates and
// their refusals, the level and view gates, the retiring rule, the flood fill and its record.
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/Monster.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/objects/DestroyOutFrustumBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/IScoreHandler.h"
#include "Source/Game/objects/IWakable.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/LurkerColonyAwakener.h"
#include "Source/Game/races/LurkerLogic.h"
#include "Source/Game/races/LurkerSpawner.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "core/GlobalEvents.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mobtest;

namespace
{
// Wall time in milliseconds, handed to Behaviour through LurkerClock. Run moves it forward with
// each frame. WorldClock is a separate clock that the tests set by hand.
int64_t s_now = 0;
int64_t LurkerClock() { return s_now; }

// A lurker stand-in that records the scores it gets and its wakes.
class Sleeper : public GameBehaviour, public IScoreHandler, public IWakable
{
public:
    // Reports true once the running total reaches the threshold, equality included; for the
    // awakener that answer starts the waking. The total has no decay, and the default threshold of
    // 1000 keeps a sleeper quiet unless a test lowers it.
    bool AddScore(float score) override
    {
        scores.push_back(score);
        total += score;
        return total >= threshold;
    }
    // The stored number comes from a counter shared by all sleepers, so wakes of different objects
    // can be compared: 0 woke before 1, whichever object holds them.
    void WakeUp() override { wakes.push_back(s_order++); }
    std::vector<float> scores;
    std::vector<int> wakes;
    float total = 0.0f;
    float threshold = 1000.0f;
    static inline int s_order = 0;
};

// The three scores differ so that a recorded 5, 2 or 7 shows which kind of event delivered it.
const char* kAwakenerConfig = R"(<c><event_position_change value="lurk_walk"/><score_radius value="3"/>
    <score_dig value="5"/><score_walk value="2"/><score_build value="7"/><wakeup_duration value="1"/></c>)";

// Fixture for the colony and lurker tests. It replaces process-wide state (wall clock, dwarf
// count, random seed, WorldClock) with fixed values, and the spawner fixture below builds on it.
class LurkerTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        // Both the Lurker helper and the spawner's config refer to the creature by this name, so
        // it is defined before either is used.
        Creatures(R"(<creature name="lurker"><params><ai value="BaseMob"/><healt value="40"/><width value="30"/>
            <height value="40"/><targets value="worker"/></params></creature>)");
        EnemyManager::Instance();
        // A fixed seed makes random choices, such as the length of a lurker's wait, repeat from
        // run to run.
        Random::Seed(5);
        Monster::SetLivingDwarvesSource([] { return int32_t{1}; });
        Behaviour::SetWallClock(&LurkerClock);
        s_now = 0;
        WorldClock = 0.0f;
        // The counter is static and would otherwise carry over from an earlier test, breaking the
        // expected wake numbers 0, 1, 2.
        Sleeper::s_order = 0;
    }
    // Hooks and clocks outlive a single test, so they are put back here. The base fixture goes
    // last, mirroring SetUp, where it came first.
    void TearDown() override
    {
        PathSearchBudget::Reset();
        Behaviour::SetWallClock(nullptr);
        Monster::SetLivingDwarvesSource(nullptr);
        EnemyManager::ReleaseInstance();
        WorldClock = 0.0f;
        MobWorldTest::TearDown();
    }
    // The name matters: one test looks the colony up by it, and the spawner's own colonies are
    // expected to carry the same one. The config text is set before the component is added, as for
    // each configured component in these tests.
    GameObject* Colony(const char* config = kAwakenerConfig)
    {
        auto* colony = new GameObject(String("Lurker Colony"), true, true);
        auto* awakener = new LurkerColonyAwakener();
        awakener->SetConfigText(String(config));
        colony->AddComponent(awakener);
        return colony;
    }
    // Being a child of the colony's transform is what makes a sleeper a member; a test below
    // detaches one and expects no wake. The tests run a zero-length step after building a colony,
    // before sending it events.
    Sleeper* SleeperAt(GameObject* colony, const vec2i& cell)
    {
        auto* object = new GameObject(String("sleeper"), true, false);
        object->GetTransform()->SetCell(cell);
        auto* sleeper = new Sleeper();
        object->AddComponent(sleeper);
        object->GetTransform()->SetParent(colony->GetTransform());
        return sleeper;
    }
    // Sends the cell as two integers, while Cell1 sends it as one vec2i. The walking event is
    // expected to work in both shapes, so a change to the argument types must keep the two senders
    // apart.
    static void Cell2(const char* event, const vec2i& cell)
    {
        SendGlobalEvent(HashString(event), Arguments2<int32_t, int32_t>(cell.x, cell.y));
    }
    static void Cell1(const char* event, const vec2i& cell)
    {
        SendGlobalEvent(HashString(event), Arguments1<vec2i>(cell));
    }
    // A lurker mob with its animation states and logic, in the colony when one is given.
    LurkerLogic* Lurker(const vec2i& cell, const std::string& params, GameObject* colony = nullptr)
    {
        auto* mob = new BaseMob(String("lurker"), &world);
        mob->LoadParams();
        mob->SetCell(cell.x, cell.y);
        // Home is set to the starting cell, so a lurker that has not moved is already home when it
        // wants to sleep again. Tests that need another home change it afterwards.
        mob->SetHomeCell(cell);
        // The animation component, with its states registered, is in place before the logic is
        // added, so the logic finds the states it shows.
        auto* animation = new AnimationBehaviour();
        for (const char* name : {"idle_sleep", "vibra", "walk", "jump", "die", "attack", "idle"})
            animation->AddState(HashString(name), name, true, HashString());
        mob->AddComponent(animation);
        // Created by its registered name, which also exercises the factory entry. The static_cast
        // holds only as long as that name yields a LurkerLogic.
        auto* logic = static_cast<LurkerLogic*>(GameBehaviourFactory::Instance()->Create("LurkerLogic"));
        logic->SetConfigText(String(("<c>" + params + "</c>").c_str()));
        mob->AddComponent(logic);
        if (colony)
            mob->GetTransform()->SetParent(colony->GetTransform());
        // A step of zero seconds lets the new components start without using up any of the time a
        // test measures.
        Step(0.0f);
        return logic;
    }
    // A requested animation may still be pending, so that one counts first and the current one
    // only when the pending hash is zero. Tests can then check the choice without waiting for the
    // switch.
    static uint32_t Showing(const LurkerLogic* logic)
    {
        const auto* animation = logic->GetOwner()->GetComponent<AnimationBehaviour>();
        return animation->GetPendingState() ? animation->GetPendingState() : animation->GetCurrentState().Hash();
    }
    // Advances frame time and the wall clock together: a step of 0.1 s adds 100 ms. The conversion
    // drops fractions of a millisecond, so a dt below 1 ms would leave the wall clock standing.
    // Frames are counted by summing floats, so long runs may be a frame off and the checks need
    // some margin.
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds; t += dt)
        {
            // The path search budget is shared and used up by searches, so each simulated frame
            // starts with a fresh one.
            PathSearchBudget::Reset();
            s_now += static_cast<int64_t>(dt * 1000.0f);
            Step(dt);
        }
    }
};
} // namespace

// ---- The colony awakener ----

TEST_F(LurkerTest, ScoresGoToLurkersStrictlyWithinTheRadiusOfEachEventKind)
{
    // Distances are compared strictly. With radius 3, a dig at (5, 8) is exactly 3 away and scores
    // nothing, while (7, 7) has squared distance 8, below 9, and scores. For walking, (5, 6) is
    // exactly 1 away and is left out too.
    struct Case
    {
        const char* event;
        vec2i cell;
        bool pairShape;
        std::vector<float> expected;
    };
    // The sleeper lies at (5, 5); the radius is 3 for digs and builds, 1 for walking.
    const Case cases[] = {
        {LurkerColonyAwakener::kDigEvent, {5, 7}, true, {5.0f}},
        {LurkerColonyAwakener::kDigEvent, {5, 8}, true, {}},
        {LurkerColonyAwakener::kDigEvent, {7, 7}, true, {5.0f}},
        {LurkerColonyAwakener::kBuildEvent, {3, 4}, true, {7.0f}},
        {"lurk_walk", {5, 5}, false, {2.0f}},
        {"lurk_walk", {5, 5}, true, {2.0f}},
        {"lurk_walk", {5, 6}, false, {}},
    };
    for (const Case& c : cases)
    {
        // Each case has its own colony, destroyed and stepped out at the end of the pass, so that
        // no earlier listener or score can affect the next case.
        GameObject* colony = Colony();
        Sleeper* sleeper = SleeperAt(colony, vec2i(5, 5));
        Step(0.0f);
        if (c.pairShape)
            Cell2(c.event, c.cell);
        else
            Cell1(c.event, c.cell);
        EXPECT_EQ(sleeper->scores, c.expected) << c.event << " at " << c.cell.x << "," << c.cell.y;
        GameObject::Destroy(colony);
        Step(0.0f);
    }
}

TEST_F(LurkerTest, WithoutAScoreRadiusOnlyWalkingAndStrikesReachTheLurkers)
{
    GameObject* colony = Colony(R"(<c><event_position_change value="lurk_walk"/><score_dig value="5"/>
        <score_walk value="2"/><score_build value="7"/><wakeup_duration value="1"/></c>)");
    Sleeper* sleeper = SleeperAt(colony, vec2i(5, 5));
    Step(0.0f);
    // Both events hit the sleeper's own cell, so without a configured radius not even distance
    // zero counts. Walking does not depend on that setting.
    Cell2(LurkerColonyAwakener::kDigEvent, vec2i(5, 5));
    Cell2(LurkerColonyAwakener::kBuildEvent, vec2i(5, 5));
    EXPECT_TRUE(sleeper->scores.empty());
    Cell1("lurk_walk", vec2i(5, 5));
    EXPECT_EQ(sleeper->scores, std::vector<float>{2.0f});
}

TEST_F(LurkerTest, AScoreOverTheThresholdWakesTheColonyNearestFirstOneDurationApart)
{
    GameObject* colony = Colony();
    // The farthest sleeper is added first on purpose: a queue in child order would wake it first
    // and fail the checks below.
    Sleeper* far = SleeperAt(colony, vec2i(9, 5));
    Sleeper* trigger = SleeperAt(colony, vec2i(5, 5));
    Sleeper* near = SleeperAt(colony, vec2i(6, 5));
    // A dig is worth 5, so a threshold of 4 makes this sleeper answer true. The near one, about
    // 1.4 cells from the dig, is scored as well but stays below its 1000; the far one is out of
    // range.
    trigger->threshold = 4.0f;
    Step(0.0f);
    Cell2(LurkerColonyAwakener::kDigEvent, vec2i(5, 6));
    auto* awakener = colony->GetComponent<LurkerColonyAwakener>();
    // The triggering lurker is queued along with the others, at distance zero and therefore first.
    EXPECT_EQ(awakener->GetWakeQueueSize(), 3u);
    EXPECT_TRUE(trigger->wakes.empty()) << "the first wake comes one duration later";
    // Each one-second step equals the configured wakeup_duration, so it lets exactly one lurker
    // take its turn.
    Step(1.0f);
    EXPECT_EQ(trigger->wakes, std::vector<int>{0});
    EXPECT_TRUE(near->wakes.empty());
    // A second trigger while waking is ignored.
    awakener->WakeColony(far->GetOwner());
    Step(1.0f);
    EXPECT_EQ(near->wakes, std::vector<int>{1});
    Step(1.0f);
    EXPECT_EQ(far->wakes, std::vector<int>{2});
    EXPECT_EQ(trigger->wakes.size(), 1u);
    EXPECT_EQ(awakener->GetWakeQueueSize(), 0u);
    // Once idle again a new trigger wakes everyone again, from the new trigger.
    Step(1.0f);
    awakener->WakeColony(far->GetOwner());
    Step(1.0f);
    EXPECT_EQ(far->wakes.size(), 2u);
    // Seen from the far sleeper at (9, 5), the near one is 3 cells away and the old trigger 4, so
    // the trigger comes last. One step of two durations therefore has to deliver both remaining
    // wakes.
    Step(2.0f);
    EXPECT_EQ(trigger->wakes.size(), 2u);
}

TEST_F(LurkerTest, AStrikeOnTheBlockUnderALurkerWakesTheColonyFromIt)
{
    GameObject* colony = Colony();
    Sleeper* lying = SleeperAt(colony, vec2i(4, 2));
    Sleeper* other = SleeperAt(colony, vec2i(8, 2));
    Step(0.0f);
    // The strike event names the block that was hit, and rows grow downwards: a lurker in (4, 2)
    // lies on block (4, 3). A strike on its own cell starts nothing.
    Cell2(LurkerColonyAwakener::kHitEvent, vec2i(4, 2));
    EXPECT_EQ(colony->GetComponent<LurkerColonyAwakener>()->GetWakeQueueSize(), 0u) << "the lurker's own cell";
    Cell2(LurkerColonyAwakener::kHitEvent, vec2i(4, 3));
    Step(1.0f);
    EXPECT_EQ(lying->wakes.size(), 1u);
    EXPECT_TRUE(other->wakes.empty());
    Step(1.0f);
    EXPECT_EQ(other->wakes.size(), 1u);
}

TEST_F(LurkerTest, ALurkerGoneBeforeItsTurnIsSkippedAndAnEmptyColonyIsRemoved)
{
    GameObject* colony = Colony();
    Sleeper* first = SleeperAt(colony, vec2i(4, 2));
    Sleeper* second = SleeperAt(colony, vec2i(6, 2));
    Sleeper* third = SleeperAt(colony, vec2i(8, 2));
    Step(0.0f);
    // All three are queued at this point; the two removals come afterwards, so the queue has to
    // cope with members that vanish while waiting.
    colony->GetComponent<LurkerColonyAwakener>()->WakeColony(first->GetOwner());
    GameObject::Destroy(second->GetOwner());
    // The third one left the colony without being destroyed.
    third->GetOwner()->GetTransform()->SetParent(nullptr);
    // Three steps give every queued entry time for its turn, so a third lurker still asleep was
    // really skipped and not just late.
    Step(1.0f);
    Step(1.0f);
    Step(1.0f);
    EXPECT_EQ(first->wakes.size(), 1u);
    EXPECT_TRUE(third->wakes.empty());
    EXPECT_FALSE(colony->IsDestroyed());
    // This takes away the last member. Until now the one remaining lurker kept the colony alive.
    first->GetOwner()->GetTransform()->SetParent(nullptr);
    Step(0.1f);
    EXPECT_TRUE(colony->IsDestroyed() || GameObjectManager::Instance()->FindByName(String("Lurker Colony")).empty());
}

// ---- The lurker ----

TEST_F(LurkerTest, ALurkerSleepsNeutralAndShowsItsExcitementUntilTheSecondStage)
{
    // No decay speed is given, so the scores simply add up: 2 + 2 = 4 passes stage 1 at 3 and
    // shows the vibration, and 6 more makes exactly 10, which already counts as reaching stage 2.
    LurkerLogic* lurker = Lurker(vec2i(4, 2), R"(<excitation_stage1 value="3"/><excitation_stage2 value="10"/>)");
    Run(0.2f);
    BaseMob* mob = lurker->GetMob();
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateSleep);
    EXPECT_EQ(mob->GetState(), AI::kStateSleeping);
    // Hostility is 4 and target search is off during sleep; the damage test below expects 2 and an
    // active search after waking.
    EXPECT_EQ(mob->GetHostility(), 4);
    EXPECT_FALSE(mob->SearchesTargets());
    EXPECT_EQ(Showing(lurker), HashString("idle_sleep").Hash());
    EXPECT_FALSE(lurker->AddScore(2.0f));
    EXPECT_FALSE(lurker->AddScore(2.0f));
    Run(0.1f);
    EXPECT_EQ(Showing(lurker), HashString("vibra").Hash());
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateSleep);
    EXPECT_TRUE(lurker->AddScore(6.0f));
    EXPECT_NE(lurker->GetVibrationSound(), nullptr) << "a sleeping lurker vibrates";
    // The sound hangs under the lurker's transform, so it follows the lurker.
    EXPECT_EQ(lurker->GetVibrationSound()->GetTransform()->GetParent(), lurker->GetTransform());
}

TEST_F(LurkerTest, TheScoreDecaysByItsSpeedAndNeverWithoutOne)
{
    LurkerLogic* decaying =
        Lurker(vec2i(2, 2), R"(<excitation_stage2 value="100"/><score_degradation_speed value="2"/>)");
    LurkerLogic* keeping = Lurker(vec2i(6, 2), R"(<excitation_stage2 value="100"/>)");
    decaying->AddScore(5.0f);
    keeping->AddScore(5.0f);
    Run(1.0f);
    // 5 minus 2 per second leaves 3 after one second. The tolerance of 0.25 allows for one frame
    // of 0.1 s, worth 0.2.
    EXPECT_NEAR(decaying->GetScore(), 3.0f, 0.25f);
    EXPECT_FLOAT_EQ(keeping->GetScore(), 5.0f);
    Run(3.0f);
    // Three more seconds would take off 6 from a score of about 3, so this checks that the score
    // stops at zero and does not go negative.
    EXPECT_FLOAT_EQ(decaying->GetScore(), 0.0f);
}

TEST_F(LurkerTest, DamageToASleeperWakesItAndStartsItsColonyLandingWakesItAlone)
{
    GameObject* colony = Colony();
    LurkerLogic* hit = Lurker(vec2i(3, 2), R"(<excitation_stage2 value="100"/>)", colony);
    LurkerLogic* lander = Lurker(vec2i(7, 2), R"(<excitation_stage2 value="100"/>)");
    hit->AddScore(4.0f);
    // The state and score are checked with no step in between, so waking and clearing the score
    // must happen inside the damage call itself.
    hit->GetMob()->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(hit->GetState(), LurkerLogic::StateActive);
    EXPECT_FLOAT_EQ(hit->GetScore(), 0.0f);
    // The struck lurker is the colony's only member, so the single entry is that lurker: it is
    // queued although it is already awake.
    EXPECT_EQ(colony->GetComponent<LurkerColonyAwakener>()->GetWakeQueueSize(), 1u);
    lander->GetMob()->OnLanded();
    EXPECT_EQ(lander->GetState(), LurkerLogic::StateActive);
    // Hostility, target search and the end of the vibration sound are checked only after some
    // frames have run, unlike the state, which changes at once.
    Run(0.2f);
    EXPECT_EQ(hit->GetMob()->GetHostility(), 2);
    EXPECT_TRUE(hit->GetMob()->SearchesTargets());
    EXPECT_EQ(hit->GetVibrationSound(), nullptr);
}

TEST_F(LurkerTest, WithoutATargetTheLurkerWalksHomeAndSleepsAgainOnASetClock)
{
    LurkerLogic* lurker = Lurker(vec2i(4, 2), R"(<excitation_stage2 value="100"/>)");
    lurker->WakeUp();
    Run(9.0f);
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateActive) << "the wait is 9.75 s to 10.25 s";
    // Brings the total to 10.5 s, past the longest possible wait of 10.25 s, whatever random
    // length was drawn.
    Run(1.5f);
    EXPECT_NE(lurker->GetState(), LurkerLogic::StateActive);
    // The walk home ends at its own cell (it is home already), centring, then sleep.
    Run(2.0f);
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateSleep);
    // Hurt on the way home it stops and waits again.
    lurker->WakeUp();
    Run(5.0f);
    lurker->GetMob()->ApplyDamage(nullptr, 1.0f, 0);
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateActive);
}

TEST_F(LurkerTest, TheSleepingPlaceIsTheNearestFreeCellNotTakenByAnotherLurker)
{
    LurkerLogic* a = Lurker(vec2i(4, 2), "");
    // The lurker's own presence does not make its home cell taken; otherwise it could never lie
    // down where it lives.
    EXPECT_EQ(a->FindSpawnPoint(), vec2i(4, 2));
    // Another lurker on the home cell: the neighbours in order (-1,-1) first.
    LurkerLogic* b = Lurker(vec2i(6, 2), "");
    // Only the home moves; b still stands at (6, 2). The search therefore starts from the home
    // cell and not from where the lurker is.
    b->GetMob()->SetHomeCell(vec2i(4, 2));
    EXPECT_EQ(b->FindSpawnPoint(), vec2i(3, 1));
    // Home in rock: the first free cell.
    b->GetMob()->SetHomeCell(vec2i(0, 3));
    // The neighbours at x = -1 lie outside the grid and are passed over, which leaves (0, 2),
    // straight above the rock, as the first free one.
    EXPECT_EQ(b->FindSpawnPoint(), vec2i(0, 2));
}

TEST_F(LurkerTest, APeersStateOutsideTheThreeIsIgnored)
{
    LurkerLogic* lurker = Lurker(vec2i(4, 2), "");
    // Parameters from peers are addressed by the hash of their name, so the test builds the key
    // the same way.
    const uint32_t sync = HashNoCaseSdbm(IStateMachine::kSyncStateParam);
    // 7 matches none of the lurker's states and must leave it asleep, while 1 below is the active
    // state and is taken over.
    lurker->GetMob()->ReceiveParam(sync, NetParamValue{NetParamValue::kInt, 7, 0});
    Run(0.1f);
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateSleep);
    lurker->GetMob()->ReceiveParam(sync, NetParamValue{NetParamValue::kInt, 1, 0});
    Run(0.1f);
    EXPECT_EQ(lurker->GetState(), LurkerLogic::StateActive);
}

TEST_F(LurkerTest, TheRecordKeepsTheScoreOnly)
{
    LurkerLogic* lurker = Lurker(vec2i(4, 2), R"(<excitation_stage2 value="100"/>)");
    lurker->AddScore(6.5f);
    // Waking resets the score, so the value saved is 2.5 and not the sum of 9.
    lurker->WakeUp();
    lurker->AddScore(2.5f);
    MemoryByteStream stream;
    lurker->SaveState(stream);
    // Four bytes are one float. The active state is not part of the record, which is why the copy
    // is still asleep after loading.
    EXPECT_EQ(stream.Bytes().size(), 4u);
    LurkerLogic* copy = Lurker(vec2i(6, 2), "");
    stream.Rewind();
    ASSERT_TRUE(copy->LoadState(stream));
    EXPECT_FLOAT_EQ(copy->GetScore(), 2.5f);
    EXPECT_EQ(copy->GetState(), LurkerLogic::StateSleep);
    MemoryByteStream empty;
    EXPECT_FALSE(copy->LoadState(empty));
}

// ---- The colony spawner ----

namespace
{
// Units differ by key: the keys ending in _min are minutes and are read as seconds, distance
// becomes world units at 60 a cell (10 cells are 600), and distance_to_warehouse stays in cells.
// Both distances are kept squared for comparison.
const char* kSpawnerConfig = R"(<c><event_position_change value="lurk_walk"/><visit_freq value="0.05"/>
    <visit_duration_min value="1"/><active_duration_min value="2"/><spawn_interval_min value="1"/>
    <distance value="10"/><distance_to_warehouse value="5"/><max_colonies value="2"/><level value="3"/>
    <mob value="lurker"/></c>)";

// Adds a larger underground world and a running spawner to the lurker fixture. Row 24 is the
// walkable row just above the rock, which is why nearly all visits in these tests use it.
class LurkerSpawnerTest : public LurkerTest
{
protected:
    void SetUp() override
    {
        LurkerTest::SetUp();
        // 40 by 30 cells, the horizon at row 5, a rock floor at row 25 with a stone patch.
        std::vector<std::string> rows(30, std::string(40, '.'));
        rows[25] = std::string(40, '#');
        for (size_t y = 26; y < rows.size(); ++y)
            rows[y] = std::string(40, '#');
        Paint(rows);
        world.SetHorizonRow(5);
        world.SetHomeCell(CellPos{2, 24});
        MonstersManager::Instance();
        // The spawner is never handed this object, yet SetLevel on it moves the spawner's level
        // gate. Level 5 lies above the configured 3, so the gate is open unless a test lowers it.
        m_levels = new CharLevels();
        m_levels->SetLevel(5);
        // The holder's transform is the parent of the colonies. The spawner counts and measures
        // against these children, so tests can add a colony by hand or read the results here.
        m_holder = new GameObject(String("spawner"), true, true);
        m_spawner = new LurkerSpawner();
        m_spawner->SetConfigText(String(kSpawnerConfig));
        m_holder->AddComponent(m_spawner);
        // Starts the spawner after the world is painted, since its visit table is sized to the
        // grid, 40 by 30 cells.
        Step(0.0f);
    }
    void TearDown() override
    {
        // The fixture owns the levels object and frees it before the base fixtures take the world
        // down.
        delete m_levels;
        LurkerTest::TearDown();
    }
    // Goes through the same walking event the spawner listens to. No time passes between the
    // visits, so they all carry the WorldClock value the test has set.
    void Visit(const vec2i& cell, int times)
    {
        for (int i = 0; i < times; ++i)
            Cell1("lurk_walk", cell);
    }
    CharLevels* m_levels = nullptr;
    GameObject* m_holder = nullptr;
    LurkerSpawner* m_spawner = nullptr;
};
} // namespace

TEST_F(LurkerSpawnerTest, TheKeysAreReadWithTheLevelDefault)
{
    EXPECT_FLOAT_EQ(m_spawner->GetVisitDuration(), 60.0f);
    EXPECT_FLOAT_EQ(m_spawner->GetActiveDuration(), 120.0f);
    EXPECT_FLOAT_EQ(m_spawner->GetSpawnInterval(), 60.0f);
    EXPECT_FLOAT_EQ(m_spawner->GetColonyDistanceSq(), 600.0f * 600.0f);
    EXPECT_FLOAT_EQ(m_spawner->GetHomeDistanceSq(), 25.0f);
    EXPECT_EQ(m_spawner->GetMinLevel(), 3);
    EXPECT_EQ(m_spawner->GetVisitCounts().size(), 40u * 30u);
    auto* other = new LurkerSpawner();
    other->SetConfigText(String("<c/>"));
    (new GameObject(String("other"), true, false))->AddComponent(other);
    Step(0.0f);
    EXPECT_EQ(other->GetMinLevel(), LurkerSpawner::kDefaultLevel);
}

TEST_F(LurkerSpawnerTest, VisitsCountUndergroundAndMakeCandidatesAtTheThreshold)
{
    // The threshold is 60 s x 0.05 = 3 visits.
    Visit(vec2i(20, 7), 5);
    EXPECT_TRUE(m_spawner->GetVisitedCells().empty()) << "above horizon + 3";
    Visit(vec2i(20, 24), 2);
    // Cells are stored row by row: x + y * width, here 20 + 24 * 40 = 980.
    EXPECT_EQ(m_spawner->GetVisitCounts()[static_cast<size_t>(20 + 24 * 40)], 2);
    EXPECT_TRUE(m_spawner->GetCandidateCells().empty());
    WorldClock = 5.0f;
    Visit(vec2i(20, 24), 1);
    ASSERT_EQ(m_spawner->GetCandidateCells().size(), 1u);
    EXPECT_FLOAT_EQ(m_spawner->GetCandidateTimes()[0], 5.0f);
    WorldClock = 9.0f;
    // A visit to a cell that is already a candidate only refreshes its time, from 5 to 9. The two
    // candidate lists run in parallel and must stay equally long.
    Visit(vec2i(20, 24), 1);
    EXPECT_EQ(m_spawner->GetCandidateCells().size(), 1u) << "once";
    EXPECT_FLOAT_EQ(m_spawner->GetCandidateTimes()[0], 9.0f);
    EXPECT_EQ(m_spawner->GetVisitedCells().size(), 1u);
    // Without a bounds check these would land in other cells: (41, 24) gives index 1001, which is
    // (1, 25), and (-1, 24) gives 959, which is (39, 23).
    Visit(vec2i(41, 24), 4);
    Visit(vec2i(-1, 24), 4);
    EXPECT_EQ(m_spawner->GetVisitedCells().size(), 1u) << "outside the grid";
}

TEST_F(LurkerSpawnerTest, BusyCellsNearHomeOrOnStoneBecomeNoCandidates)
{
    // Near the home cell (2, 24): distance 4 < 5.
    Visit(vec2i(6, 24), 3);
    EXPECT_TRUE(m_spawner->GetCandidateCells().empty());
    // Far enough: 5 is not below 5.
    Visit(vec2i(7, 24), 3);
    EXPECT_EQ(m_spawner->GetCandidateCells().size(), 1u);
    // Within "distance" of an existing colony.
    auto* colony = new GameObject(String("Lurker Colony"), true, false);
    colony->GetTransform()->SetParent(m_holder->GetTransform());
    // The centre of cell (30, 24). The visits at (25, 24) are 5 cells or 300 units away, inside
    // the limit of 600.
    colony->GetTransform()->SetPosition(vec2f(30 * 60.0f + 30.0f, 24 * 60.0f + 30.0f));
    Visit(vec2i(25, 24), 3);
    EXPECT_EQ(m_spawner->GetCandidateCells().size(), 1u);
    // The refused cells were listed by their visits below the threshold.
    EXPECT_EQ(m_spawner->GetVisitedCells().size(), 3u);
}

TEST_F(LurkerSpawnerTest, VisitsFadeOneAPeriodAndAreForgottenAfterTheDuration)
{
    Visit(vec2i(20, 24), 2);
    const size_t at = 20 + 24 * 40;
    WorldClock = 2.0f;
    m_spawner->DecayVisits();
    // Two seconds are too short for a fade, 3.5 are enough. One call takes off a single visit and
    // moves the cell's time to 3.5, so the next period counts from there.
    EXPECT_EQ(m_spawner->GetVisitCounts()[at], 2);
    WorldClock = 3.5f;
    m_spawner->DecayVisits();
    EXPECT_EQ(m_spawner->GetVisitCounts()[at], 1);
    EXPECT_FLOAT_EQ(m_spawner->GetLastVisits()[at], 3.5f);
    // 66.5 s after the last recorded time, beyond the visit duration of 60 s, the whole count is
    // dropped instead of fading by one.
    WorldClock = 70.0f;
    m_spawner->DecayVisits();
    EXPECT_EQ(m_spawner->GetVisitCounts()[at], 0);
    EXPECT_TRUE(m_spawner->GetVisitedCells().empty());
    Visit(vec2i(20, 24), 1);
    EXPECT_EQ(m_spawner->GetVisitedCells().size(), 1u) << "listed again";
}

TEST_F(LurkerSpawnerTest, AColonyComesAtTheLatestCandidateOnceLevelAndIntervalAllow)
{
    WorldClock = 1.0f;
    Visit(vec2i(12, 24), 3);
    WorldClock = 2.0f;
    Visit(vec2i(30, 24), 3);
    m_levels->SetLevel(2);
    // The timer is far over the 60 s interval, so the level alone holds the colony back. The next
    // attempt turns this round: the level is just enough and the timer too short.
    m_spawner->SetSpawnTimer(100.0f);
    m_spawner->TrySpawnColony();
    EXPECT_TRUE(m_holder->GetTransform()->GetChildren().empty()) << "below the level";
    EXPECT_EQ(m_spawner->GetCandidateCells().size(), 2u) << "candidates wait";
    m_levels->SetLevel(3);
    m_spawner->SetSpawnTimer(10.0f);
    m_spawner->TrySpawnColony();
    EXPECT_TRUE(m_holder->GetTransform()->GetChildren().empty()) << "within the interval";
    // Exactly the interval is enough, just as level 3 meets a minimum of 3.
    m_spawner->SetSpawnTimer(60.0f);
    m_spawner->TrySpawnColony();
    ASSERT_EQ(m_holder->GetTransform()->GetChildren().size(), 1u);
    GameObject* colony = m_holder->GetTransform()->GetChildren()[0]->GetOwner();
    EXPECT_EQ(colony->GetName(), String("Lurker Colony"));
    EXPECT_NE(colony->GetComponent<LurkerColonyAwakener>(), nullptr);
    EXPECT_NE(colony->GetComponent<TimeStampBehaviour>(), nullptr);
    // Both candidates are valid; (30, 24) wins because its time, 2, is later than 1.
    EXPECT_EQ(colony->GetTransform()->GetCell(), vec2i(30, 24));
    EXPECT_EQ(colony->GetTransform()->GetChildren().size(), 5u);
    // A successful spawn restarts the interval and uses up its candidate, while the other one
    // stays for a later attempt.
    EXPECT_FLOAT_EQ(m_spawner->GetSpawnTimer(), 0.0f);
    EXPECT_EQ(m_spawner->GetCandidateCells(), std::vector<vec2i>{vec2i(12, 24)});
}

TEST_F(LurkerSpawnerTest, OldCandidatesExpireAndEqualTimesKeepTheEarlierOne)
{
    WorldClock = 1.0f;
    Visit(vec2i(12, 24), 3);
    Visit(vec2i(30, 24), 3);
    Visit(vec2i(20, 24), 3);
    m_spawner->SetSpawnTimer(60.0f);
    m_spawner->TrySpawnColony();
    ASSERT_EQ(m_holder->GetTransform()->GetChildren().size(), 1u);
    // All three share the time 1, so a later candidate must be strictly newer to replace the one
    // found first.
    EXPECT_EQ(m_holder->GetTransform()->GetChildren()[0]->GetCell(), vec2i(12, 24));
    // The candidates are now 499 s old, over the active duration of 120 s. The spawn reset the
    // timer to zero, so this call cannot spawn, yet it still has to clear them out.
    WorldClock = 500.0f;
    m_spawner->TrySpawnColony();
    EXPECT_TRUE(m_spawner->GetCandidateCells().empty());
}

TEST_F(LurkerSpawnerTest, AtTheMaximumTheNewestColonyIsRetiredOutOfView)
{
    // Each colony is stamped when it wakes, in the next frame.
    WorldClock = 1.0f;
    Visit(vec2i(12, 24), 3);
    m_spawner->SetSpawnTimer(60.0f);
    m_spawner->TrySpawnColony();
    // This step must come before WorldClock changes, so that the colonies are stamped 1 and 2 and
    // their ages can be told apart.
    Step(0.0f);
    WorldClock = 2.0f;
    Visit(vec2i(36, 24), 3);
    m_spawner->SetSpawnTimer(60.0f);
    m_spawner->TrySpawnColony();
    Step(0.0f);
    ASSERT_EQ(m_holder->GetTransform()->GetChildren().size(), 2u);
    WorldClock = 3.0f;
    // 12 columns and 9 rows from either colony, which is 15 cells and so beyond the distance of
    // 10. The maximum of two colonies is what matters here.
    Visit(vec2i(24, 15), 3);
    m_spawner->SetSpawnTimer(60.0f);
    m_spawner->TrySpawnColony();
    const std::vector<Transform*>& colonies = m_holder->GetTransform()->GetChildren();
    ASSERT_GE(colonies.size(), 2u);
    EXPECT_EQ(colonies[0]->GetOwner()->GetComponent<DestroyOutFrustumBehaviour>(), nullptr);
    // Retiring only attaches a behaviour; the colony remains a child of the holder for the moment.
    EXPECT_NE(colonies[1]->GetOwner()->GetComponent<DestroyOutFrustumBehaviour>(), nullptr) << "the newest";
}

TEST_F(LurkerSpawnerTest, TheFloodFillFindsFloorCellsNearestFirst)
{
    const std::vector<vec2i> cells = m_spawner->FindLurkerCells(vec2i(20, 20), 5);
    ASSERT_EQ(cells.size(), 5u);
    // The start hangs in open air, and the first result is the floor cell straight below it, on
    // the row above the rock.
    EXPECT_EQ(cells[0], vec2i(20, 24));
    for (const vec2i& cell : cells)
        EXPECT_EQ(cell.y, 24);
    EXPECT_EQ(m_spawner->FindLurkerCells(vec2i(20, 20), 2).size(), 2u);
    EXPECT_TRUE(m_spawner->FindLurkerCells(vec2i(40, 20), 5).empty()) << "outside the grid";
    // A wall cuts the fill: cells behind it are not reached.
    for (int32_t y = 10; y < 25; ++y)
        world.GetCell(23, y)->front = Index("rock");
    // The wall fills column 23 from row 10 down to the floor. The near side has 23 floor cells, x
    // from 0 to 22, so a request for 20 can be met without going behind it.
    for (const vec2i& cell : m_spawner->FindLurkerCells(vec2i(20, 20), 20))
        EXPECT_LT(cell.x, 23);
}

TEST_F(LurkerSpawnerTest, TheRecordRoundTripsAndAMismatchedGridIsRefusedFresh)
{
    WorldClock = 4.0f;
    // Three visits make a candidate and one makes only a visited cell, so the two saved lists
    // differ and a mix-up between them would show.
    Visit(vec2i(20, 24), 3);
    Visit(vec2i(21, 24), 1);
    m_spawner->SetSpawnTimer(12.5f);
    MemoryByteStream stream;
    m_spawner->SaveState(stream);
    auto* copy = new LurkerSpawner();
    copy->SetConfigText(String(kSpawnerConfig));
    (new GameObject(String("copy"), true, false))->AddComponent(copy);
    Step(0.0f);
    stream.Rewind();
    ASSERT_TRUE(copy->LoadState(stream));
    EXPECT_FLOAT_EQ(copy->GetSpawnTimer(), 12.5f);
    EXPECT_EQ(copy->GetVisitedCells(), m_spawner->GetVisitedCells());
    EXPECT_EQ(copy->GetVisitCounts(), m_spawner->GetVisitCounts());
    EXPECT_EQ(copy->GetLastVisits(), m_spawner->GetLastVisits());
    EXPECT_EQ(copy->GetCandidateCells(), m_spawner->GetCandidateCells());
    EXPECT_EQ(copy->GetCandidateTimes(), m_spawner->GetCandidateTimes());
    // A record of another grid's size: refused, the spawner fresh.
    testsupport::Bytes b;
    b.F32(3.0f).I32(0).I32(2).I32(1).I32(1).I32(0).I32(0).I32(0);
    MemoryByteStream other(b.v);
    EXPECT_FALSE(copy->LoadState(other));
    // The copy still held 12.5 and a candidate from the good record. A refused load must clear
    // these as well, leaving no mixture of old and new data.
    EXPECT_FLOAT_EQ(copy->GetSpawnTimer(), 0.0f);
    EXPECT_TRUE(copy->GetCandidateCells().empty());
    EXPECT_EQ(copy->GetVisitCounts()[static_cast<size_t>(20 + 24 * 40)], 0);
    // A count beyond the stream.
    testsupport::Bytes h;
    // The record claims a huge number of entries and then ends, so loading has to fail instead of
    // relying on the count.
    h.F32(3.0f).I32(0x7FFFFFF0);
    MemoryByteStream huge(h.v);
    EXPECT_FALSE(copy->LoadState(huge));
}
