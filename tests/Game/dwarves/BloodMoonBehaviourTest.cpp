// The blood moon's nights: counted sunsets from the start level, the drawn periods, the defaults
// of missing parameters, the dawn that ends it, and the count and target a reload keeps.
#include "Source/Game/dwarves/BloodMoonBehaviour.h"
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using testsupport::MemoryByteStream;

// Sends sunset and dawn as global events to a behaviour and reads from the blackboard whether a
// blood moon is up. Moon() sets the parameters and wakes the behaviour, then Nights() plays the
// sunsets and returns the ones on which the flag was set. A behaviour listens as long as it lives,
// so a test clears m_moons before it makes another one. The level, the object manager and the
// random seed are shared state that SetUp() sets anew for each test.
class BloodMoonTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        dir.Write(CharLevels::kLevelsFile, "0 100 1\n1 250 2\n2 500 3\n");
        CharLevels::ReleaseInstance();
        CharLevels::Instance()->SetLevel(8);
        m_objects = new GameObjectManager();
        auto* scene = new GameObject(String("scene"), true, false);
        scene->AddComponent(new Blackboard());
        Random::Seed(4);
    }
    void TearDown() override
    {
        // The behaviours go first, while the object manager and the level table still exist.
        m_moons.clear();
        delete GameObjectManager::InstanceIfExists();
        CharLevels::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    // A behaviour with the parameters given (an empty text leaves one out), awake and listening.
    BloodMoonBehaviour& Moon(const char* period, const char* startLevel)
    {
        // Each behaviour is its own heap object, so the returned reference survives growth of the
        // vector, but not m_moons.clear().
        m_moons.push_back(std::make_unique<BloodMoonBehaviour>());
        BloodMoonBehaviour& moon = *m_moons.back();
        if (*period)
            moon.GetParams().Get(HashString("period")) = String(period);
        if (*startLevel)
            moon.GetParams().Get(HashString("start_level")) = String(startLevel);
        moon.Awake();
        moon.Start();
        return moon;
    }
    static bool Active() { return Blackboard::GetValue(HashString("bloodmoon_active")).AsBool(false); }
    // The counted sunsets at which a blood moon rose, over that many sunsets (each followed by dawn).
    static std::vector<int32_t> Nights(int32_t sunsets)
    {
        std::vector<int32_t> risen;
        // Numbers the sunsets from 1 within this call, whatever the behaviour has counted before.
        for (int32_t i = 1; i <= sunsets; ++i)
        {
            SendGlobalEvent(HashString("SunsetNightHasCome"));
            if (Active())
                risen.push_back(i);
            SendGlobalEvent(HashString("DayHasCome"));
            EXPECT_FALSE(Active()) << "the dawn ends it";
        }
        return risen;
    }

    GameObjectManager* m_objects = nullptr;
    std::vector<std::unique_ptr<BloodMoonBehaviour>> m_moons;
};

TEST_F(BloodMoonTest, PeriodsAndDefaults)
{
    struct Case
    {
        const char* what;
        const char* period;
        const char* start;
        int32_t startLevel;
        int32_t minimum, maximum;
    };
    // "2.6,4.4" gives 3 and 4, so the values are rounded and not cut. "6,2" stays in the order
    // given, which is why the checks on the target take the smaller and the larger of the two.
    const Case cases[] = {
        {"both given", "3,5", "4", 4, 3, 5},
        {"start level missing: 8", "3,5", "", 8, 3, 5},
        {"start level 0 counts as missing", "2.6,4.4", "0", 8, 3, 4},
        {"period missing: 0 and 0", "", "2", 2, 0, 0},
        {"minimum above maximum", "6,2", "1", 1, 6, 2},
    };
    for (const Case& c : cases)
    {
        BloodMoonBehaviour& moon = Moon(c.period, c.start);
        EXPECT_EQ(moon.GetStartLevel(), c.startLevel) << c.what;
        EXPECT_EQ(moon.GetPeriodMin(), c.minimum) << c.what;
        EXPECT_EQ(moon.GetPeriodMax(), c.maximum) << c.what;
        EXPECT_GE(moon.GetTarget(), std::min(c.minimum, c.maximum)) << c.what;
        EXPECT_LE(moon.GetTarget(), std::max(c.minimum, c.maximum)) << c.what;
        m_moons.clear();
    }
}

TEST_F(BloodMoonTest, EveryFewCountedSunsetsABloodMoonRises)
{
    BloodMoonBehaviour& moon = Moon("3,5", "8");
    const int32_t first = moon.GetTarget();
    const std::vector<int32_t> risen = Nights(20);
    // With gaps of at most 5, moons rise no later than sunsets 5, 10, 15 and 20, so 20 sunsets
    // bring at least four.
    ASSERT_GE(risen.size(), 4u);
    EXPECT_EQ(risen[0], first);
    for (size_t i = 1; i < risen.size(); ++i)
    {
        EXPECT_GE(risen[i] - risen[i - 1], 3);
        EXPECT_LE(risen[i] - risen[i - 1], 5);
    }
}

TEST_F(BloodMoonTest, EverySunsetWithAPeriodOfOneOrNone)
{
    for (const char* period : {"1,1", ""})
    {
        // An empty period means 0 and 0, and a target of 0 is met by the first counted sunset just
        // as 1 is.
        Moon(period, "8");
        EXPECT_EQ(Nights(4), (std::vector<int32_t>{1, 2, 3, 4})) << period;
        m_moons.clear();
    }
}

TEST_F(BloodMoonTest, BelowTheStartLevelNothingIsCounted)
{
    CharLevels::Instance()->SetLevel(3);
    BloodMoonBehaviour& moon = Moon("1,1", "8");
    EXPECT_TRUE(Nights(5).empty());
    EXPECT_EQ(moon.GetCount(), 0);
    // The behaviour is still the one made at level 3, so the level has to be looked up at the
    // sunset and not kept from the start.
    CharLevels::Instance()->SetLevel(8);
    EXPECT_EQ(Nights(1), std::vector<int32_t>{1});
}

TEST_F(BloodMoonTest, AReloadKeepsTheNightsToTheNextBloodMoon)
{
    BloodMoonBehaviour& moon = Moon("6,6", "8");
    Nights(2);
    MemoryByteStream stream;
    moon.SaveState(stream);
    m_moons.clear();
    BloodMoonBehaviour& loaded = Moon("3,3", "8");
    stream.Rewind();
    ASSERT_TRUE(loaded.LoadState(stream));
    EXPECT_EQ(loaded.GetCount(), 2);
    EXPECT_EQ(loaded.GetTarget(), 6);
    // Two of the six sunsets passed before the save, so the moon rises on the fourth after
    // loading. With its own period of 3 and the loaded count of 2 it would rise on the first.
    EXPECT_EQ(Nights(4), std::vector<int32_t>{4});

    MemoryByteStream shortStream(std::vector<uint8_t>{1, 0, 0, 0});
    EXPECT_FALSE(loaded.LoadState(shortStream)) << "a record cut after the count";
}
} // namespace
