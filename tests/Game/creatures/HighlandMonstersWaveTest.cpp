// The highland waves: wave growth and caps, the choice and thinning of the portals, the requests,
// the states through a night and a day, the start sound, the regular waves switched off, and the
// record with its gates.
#include "Source/Game/creatures/HighlandMonstersWaveBehaviour.h"
#include "Source/Game/creatures/IMonsterPortal.h"
#include "core/FileUtils.h"
#include "tests/Game/creatures/MobTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace mobtest;
using objtest::Bytes;
using testsupport::MemoryByteStream;

namespace
{
// A portal that records what it is asked.
class FakePortal : public GameBehaviour, public IMonsterPortal
{
public:
    // Age, free places and neighbour distance are fixed when the portal is made, so the choice of
    // portals and the shares can be worked out by hand. Only m_active changes later, which is why
    // it is public.
    FakePortal(float age, int32_t free, int32_t neighbours) : m_age(age), m_free(free), m_neighbours(neighbours) {}
    float GetAge() const override { return m_age; }
    bool IsActive() const override { return m_active; }
    void MarkDiscovered() override {}
    int32_t GetFreePlaces() const override { return m_free; }
    void Request(int32_t count, float firstDelay, float interval) override
    {
        // Each call is kept as its own entry, so a test can tell a portal that was never asked
        // from one that was asked for nothing, and can see count, delay and interval together.
        requests.emplace_back(count, firstDelay, interval);
    }
    void Close() override { ++closes; }
    int32_t GetNeighbourDistance() const override { return m_neighbours; }

    std::vector<std::tuple<int32_t, float, float>> requests;
    int closes = 0;
    bool m_active = true;

private:
    float m_age;
    int32_t m_free;
    int32_t m_neighbours;
};

struct HighlandBarCall
{
    bool visible;
    float seconds;
    float fill;
};
// The service hooks are plain function pointers and cannot carry the fixture with them, so the
// recorded calls and the colony level are kept at file level. SetUp resets both for each test.
std::vector<HighlandBarCall> g_bar;
int32_t g_colonyLevel = 0;
void RecordBar(bool visible, float seconds, float fill) { g_bar.push_back({visible, seconds, fill}); }
int32_t ColonyLevel() { return g_colonyLevel; }

// The wave behaviour reaches the bar and the colony level through a shared set of service hooks.
// The fixture saves that set, puts its own functions in for the test and restores it afterwards.
// Tests place portals with AddPortal, create the behaviour with MakeWaves, and then either step
// the world or call ChangeState to enter a state directly.
class HighlandTest : public MobWorldTest
{
protected:
    void SetUp() override
    {
        MobWorldTest::SetUp();
        g_bar.clear();
        // Above the start_level of 2 used in the night-to-day test, so there the colony level does
        // not hold the waves back.
        g_colonyLevel = 3;
        // The hooks are copied before the lines below overwrite them; taken later, the copy would
        // hold the test's own functions.
        m_previous = HighlandMonstersWaveBehaviour::GetServices();
        HighlandMonstersWaveBehaviour::GetServices().engineFrameTime = nullptr;
        HighlandMonstersWaveBehaviour::GetServices().setWaveBar = &RecordBar;
        HighlandMonstersWaveBehaviour::GetServices().colonyLevel = &ColonyLevel;
    }
    void TearDown() override
    {
        // GetServices returns a reference to shared state, so without this the next tests would
        // still call the recorder.
        HighlandMonstersWaveBehaviour::GetServices() = m_previous;
        MobWorldTest::TearDown();
    }
    FakePortal* AddPortal(const vec2i& cell, float age, int32_t free, int32_t neighbours = 0)
    {
        auto* object = new GameObject(String("portal"), true, false);
        // The half cell puts the portal at the centre of its cell: cell 4 gives 4.5 times the cell
        // size.
        object->GetTransform()->SetPosition(
            vec2f((static_cast<float>(cell.x) + 0.5f) * Size(), (static_cast<float>(cell.y) + 0.5f) * Size()));
        auto* portal = new FakePortal(age, free, neighbours);
        object->AddComponent(portal);
        return portal;
    }
    // The configuration text is set before the component is attached, and the step of zero seconds
    // then lets the behaviour start without using up any of its countdown.
    HighlandMonstersWaveBehaviour* MakeWaves(const std::string& values)
    {
        auto* object = new GameObject(String("waves"), true, true);
        auto* waves = new HighlandMonstersWaveBehaviour();
        waves->SetConfigText(String("<c>" + values + "</c>"));
        object->AddComponent(waves);
        Step(0.0f);
        return waves;
    }

    HighlandMonstersWaveBehaviour::Services m_previous;
};
} // namespace

TEST(HighlandWaveSize, GrowsShrinksAndKeepsItsBounds)
{
    struct Case
    {
        int32_t base;
        float adjust;
        int32_t cap;
        int32_t size;
    };
    // The change is the base times the adjustment, cut to a whole number, and a change that comes
    // to 0 still moves the size by one. So 10 * 0.05 = 0.5 becomes 0 and the size goes to 11; 20 *
    // -0.03 = -0.6 becomes 0 and it goes to 19. The bounds come last: 5 would fall to 4 and is
    // raised to 5, and 50 would grow to 52 and is held at 30. Where the two bounds conflict, the
    // cap wins over the minimum.
    const Case cases[] = {
        {3, 0.0f, 30, 5},                            // the minimum
        {3, 0.0f, 4, 4},                             // unless the cap is lower
        {10, 0.05f, 30, 11},                         // change truncates to 0: one more
        {40, 0.05f, 60, 42},                         // change 2
        {20, -0.03f, 30, 19},                        // change truncates to 0: one fewer
        {5, -0.03f, 30, 5},                          // never below 5
        {100, -0.03f, 200, 97}, {50, 0.05f, 30, 30}, // the cap
    };
    for (const Case& c : cases)
        EXPECT_EQ(HighlandMonstersWaveBehaviour::NextWaveSize(c.base, c.adjust, c.cap), c.size)
            << c.base << " " << c.adjust << " " << c.cap;
    // The results agree with cap * (1 + first argument * factor), cut to a whole number: 30 * (1 +
    // 2 * 0.5) = 60 and 10 * (1 + 5 * 0.25) = 22.5, so 22. With a first argument of 0 the factor
    // has no effect.
    EXPECT_EQ(HighlandMonstersWaveBehaviour::WaveCap(0, 0.5f, 30), 30);
    EXPECT_EQ(HighlandMonstersWaveBehaviour::WaveCap(0, 3.0f, 30), 30);
    EXPECT_EQ(HighlandMonstersWaveBehaviour::WaveCap(2, 0.5f, 30), 60);
    EXPECT_EQ(HighlandMonstersWaveBehaviour::WaveCap(5, 0.25f, 10), 22);
}

TEST_F(HighlandTest, OnlyTheYoungestOfNeighbouringPortalsIsAsked)
{
    // The first two portals are 3 cells apart, within their distance of 4, so only the one aged 10
    // stays and the one aged 50 goes. The third is 5 cells from the younger one, beyond both
    // distances, and is kept although it is older.
    FakePortal* older = AddPortal(vec2i(1, 1), 50.0f, 10, 4);
    FakePortal* younger = AddPortal(vec2i(4, 1), 10.0f, 10, 4);
    FakePortal* far = AddPortal(vec2i(9, 1), 30.0f, 10, 2);
    FakePortal* inactive = AddPortal(vec2i(6, 1), 1.0f, 10, 0);
    // This portal has the lowest age and stands between the others, so the result also shows that
    // an inactive portal is left out and does not push out its neighbours.
    inactive->m_active = false;
    Step(0.0f);
    const std::vector<IMonsterPortal*> chosen = HighlandMonstersWaveBehaviour::ChoosePortals();
    EXPECT_EQ(chosen, (std::vector<IMonsterPortal*>{younger, far}));
    (void)older;
}

TEST_F(HighlandTest, AWaveIsSharedOutByFreePlacesWithGrowingDelays)
{
    FakePortal* first = AddPortal(vec2i(1, 1), 1.0f, 4);
    FakePortal* empty = AddPortal(vec2i(4, 1), 2.0f, 0);
    FakePortal* third = AddPortal(vec2i(8, 1), 3.0f, 10);
    HighlandMonstersWaveBehaviour* waves = MakeWaves(R"(<start_population value="8"/><spawns_max_count value="30"/>
        <spawn_interval value="2"/>)");
    // The eight mobs are handed out in portal order: the first takes its 4 free places, the second
    // has none and is passed over, the third takes the remaining 4. The delay starts at 3 seconds
    // and grows by 0.5 for each portal asked; the one passed over adds nothing, so the third gets
    // 3.5 and not 4.
    waves->ChangeState(HighlandMonstersWaveBehaviour::kWave);
    EXPECT_EQ(waves->GetState(), HighlandMonstersWaveBehaviour::kWave);
    EXPECT_EQ(waves->GetBasePopulation(), 8);
    EXPECT_EQ(first->requests, (std::vector<std::tuple<int32_t, float, float>>{{4, 3.0f, 2.0f}}));
    EXPECT_TRUE(empty->requests.empty());
    EXPECT_EQ(third->requests, (std::vector<std::tuple<int32_t, float, float>>{{4, 3.5f, 2.0f}}));
    // The default of -1 would show if the value were missing, so 0 proves that the start of the
    // wave wrote it.
    EXPECT_EQ(Blackboard::GetValue(HashString("dwarfs_dies_into_monsters_wave")).AsInt(-1), 0);
}

TEST_F(HighlandTest, AWaveWithoutPortalsGoesBackToTheCountdown)
{
    HighlandMonstersWaveBehaviour* waves = MakeWaves(R"(<start_population value="3"/><spawns_max_count value="30"/>)");
    // With no portal to ask, the behaviour leaves the wave state again within this one call.
    waves->ChangeState(HighlandMonstersWaveBehaviour::kWave);
    EXPECT_EQ(waves->GetState(), HighlandMonstersWaveBehaviour::kCountdown);
    // The size was still worked out.
    EXPECT_EQ(waves->GetBasePopulation(), 5);
    // Reading with a default of true means that false can only come from a value that was written.
    EXPECT_FALSE(Blackboard::GetValue(HashString("monsters_wave_sound_play")).AsBool(true));
}

TEST_F(HighlandTest, RunsFromNightToWaveToDayAndGrowsWhenNoDwarfDied)
{
    Config::Instance()->daytime = 400.0f;
    FakePortal* portal = AddPortal(vec2i(1, 1), 1.0f, 50);
    // Switched on first, so that the check after MakeWaves shows the behaviour itself turning the
    // regular waves off.
    MonstersManager::Instance()->SetWavesEnabled(true);
    HighlandMonstersWaveBehaviour* waves = MakeWaves(R"(<interval_days value="0.01"/><start_level value="2"/>
        <start_population value="10"/><spawns_max_count value="30"/><start_sound_delay value="20"/>
        <start_sound_duration value="3"/>)");
    // Start switches the regular waves off and hides the bar.
    EXPECT_FALSE(MonstersManager::Instance()->AreWavesEnabled());
    EXPECT_TRUE(HighlandMonstersWaveBehaviour::IsRunning());
    ASSERT_FALSE(g_bar.empty());
    EXPECT_FALSE(g_bar.front().visible);

    // Waiting by day; at night with the colony level reached, the countdown begins.
    Step();
    EXPECT_EQ(waves->GetState(), HighlandMonstersWaveBehaviour::kWaiting);
    // Phase 3 is the night. The colony level of 3 already meets start_level, so the phase was the
    // one condition still missing.
    world.SetDayPhase(3);
    Step();
    EXPECT_EQ(waves->GetState(), HighlandMonstersWaveBehaviour::kCountdown);
    // 0.01 days of 600 seconds from the night's start: 6 seconds, shorter than the sound delay,
    // so the sound sequence begins on the countdown's first frame.
    EXPECT_FLOAT_EQ(waves->GetTotal(), 6.0f);
    Step();
    EXPECT_TRUE(waves->IsSoundStarted());
    EXPECT_TRUE(Blackboard::GetValue(HashString("monsters_wave_sound_play")).AsBool(false));
    // The limit on the steps makes a wave that never comes fail at the ASSERT below instead of
    // looping without end.
    for (int i = 0; i < 70 && waves->GetState() != HighlandMonstersWaveBehaviour::kWave; ++i)
        Step();
    ASSERT_EQ(waves->GetState(), HighlandMonstersWaveBehaviour::kWave);
    ASSERT_EQ(portal->requests.size(), 1u);
    // The single portal has 50 free places, so it is asked for the whole wave.
    EXPECT_EQ(std::get<0>(portal->requests[0]), 10);
    // The start sound's flag went off after its duration (3 whole seconds).
    EXPECT_FALSE(Blackboard::GetValue(HashString("monsters_wave_sound_play")).AsBool(true));

    // Day ends the wave: the portals close, no dwarf died, so the next one grows.
    world.SetDayPhase(0);
    Step();
    EXPECT_EQ(portal->closes, 1);
    EXPECT_FLOAT_EQ(waves->GetAdjust(), 0.05f);
    EXPECT_EQ(waves->GetState(), HighlandMonstersWaveBehaviour::kCountdown);

    // A dwarf dies in the next wave: it shrinks after.
    waves->ChangeState(HighlandMonstersWaveBehaviour::kWave);
    // The growth of 0.05 on 10 is 0.5, which is cut to 0 and so counts as one more: 11.
    EXPECT_EQ(waves->GetBasePopulation(), 11);
    // The death is written after the wave has begun, because entering the wave sets this count
    // back to 0.
    Blackboard::SetValue(HashString("dwarfs_dies_into_monsters_wave"), SimpleVariant(int32_t{1}));
    waves->EndWave();
    EXPECT_FLOAT_EQ(waves->GetAdjust(), -0.03f);
}

TEST_F(HighlandTest, CountdownFollowsTheDayPhase)
{
    Config* config = Config::Instance();
    // These lengths make a day of 400 + 100 + 2 * 50 = 600 seconds. Phase 3 gives the plain 1200
    // of two days. The other expected values fit the same lengths: phase 4 is less by the night's
    // 100, phase 5 by 100 + 25, phase 0 by 100 + 50, phase 1 by 100 + 50 + 400, and phase 2 is
    // more by 25, half of risefalltime.
    config->daytime = 400.0f;
    config->nighttime = 100.0f;
    config->risefalltime = 50.0f;
    HighlandMonstersWaveBehaviour* waves = MakeWaves(R"(<interval_days value="2"/>)");
    // Two days of 600 seconds, less what the phase has run (none here), plus the phase's term.
    const std::pair<int32_t, float> cases[] = {{0, 1200.0f - 150.0f}, {1, 1200.0f - 550.0f}, {2, 1225.0f},
                                               {3, 1200.0f},          {4, 1100.0f},          {5, 1075.0f}};
    for (const auto& [phase, countdown] : cases)
    {
        world.SetDayPhase(phase);
        EXPECT_FLOAT_EQ(waves->ComputeCountdown(), countdown) << phase;
    }
}

TEST_F(HighlandTest, RecordRoundTripsAndOlderFilesRestartWaiting)
{
    HighlandMonstersWaveBehaviour* waves = MakeWaves(R"(<start_population value="8"/><spawns_max_count value="30"/>)");
    // The portal has to be there before the wave is entered, otherwise the behaviour would fall
    // back to the countdown and the record would hold that state.
    AddPortal(vec2i(1, 1), 1.0f, 50);
    Step(0.0f);
    waves->ChangeState(HighlandMonstersWaveBehaviour::kWave);
    MemoryByteStream saved;
    waves->SaveState(saved);

    // Made without any configuration, so the population of 8 checked below can only come from the
    // record.
    HighlandMonstersWaveBehaviour* again = MakeWaves("");
    saved.Rewind();
    ASSERT_TRUE(again->LoadState(saved));
    EXPECT_EQ(again->GetState(), HighlandMonstersWaveBehaviour::kWave);
    EXPECT_EQ(again->GetBasePopulation(), 8);
    MemoryByteStream resaved;
    again->SaveState(resaved);
    // Writing the loaded state again must give the same bytes, which catches a field that is saved
    // but not taken over on load.
    EXPECT_EQ(resaved.Bytes(), saved.Bytes());

    struct Case
    {
        int version;
        std::vector<uint8_t> bytes;
        int32_t state;
        float remaining;
        int32_t base;
    };
    // Each version extends the one before. 525 has just the leading byte, so the state stays 0
    // with nothing remaining; 526 adds the state and two floats, the first being the remaining
    // time; 527 adds another float and the base population, here 12.
    const Case cases[] = {
        {525, Bytes().U8(1).Get(), 0, 0.0f, 0},
        {526, Bytes().U8(1).I32(1).F32(40.0f).F32(90.0f).Get(), 1, 40.0f, 0},
        {527, Bytes().U8(1).I32(2).F32(0.0f).F32(90.0f).F32(0.05f).I32(12).Get(), 2, 0.0f, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        HighlandMonstersWaveBehaviour* older = MakeWaves("");
        // The scope sets the file version that LoadState sees, and it must stay alive until the
        // load is done. It ends with each pass, so the versions do not mix.
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(c.bytes);
        ASSERT_TRUE(older->LoadState(in));
        EXPECT_EQ(older->GetState(), c.state);
        EXPECT_FLOAT_EQ(older->GetRemaining(), c.remaining);
        EXPECT_EQ(older->GetBasePopulation(), c.base);
    }
    // The record ends after the state, where the times should follow, and the load must report
    // that by returning false.
    MemoryByteStream cut(Bytes().U8(1).I32(1).Get());
    HighlandMonstersWaveBehaviour* broken = MakeWaves("");
    EXPECT_FALSE(broken->LoadState(cut));
}
