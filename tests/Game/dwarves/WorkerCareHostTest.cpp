// The care object on its own, with a host that records what it is asked: the drink trigger and
// its cool-down, the low-health notice at its line, the spell-cast log and the heal message.
#include "Source/Game/ai/Activities.h"
#include "Source/Game/dwarves/WorkerCare.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace
{
// The host answers the care object from public fields, so a test stages a situation by assigning
// them, and it records the two requests that come back: a fetch raises a counter, a trouble event
// appends its kind. The defaults describe a dwarf that qualifies for a drink. In each test the
// host is declared before the care object that points to it, so it is destroyed after it.
class CareHost final : public WorkerCare::IHost
{
public:
    int32_t state = Activities::kStateStanding;
    int32_t activity = Activities::kActivityNone;
    bool steered = false;
    float health = 10.0f;
    float speed = 1.0f;
    int32_t fetches = 0;
    std::vector<int32_t> events;

    int32_t GetState() const override { return state; }
    int32_t GetActivity() const override { return activity; }
    bool IsSteered() const override { return steered; }
    float GetHealth() const override { return health; }
    float GetAffecterSpeed() const override { return speed; }
    // The cool-down steps in the drink test are built on this 4; another value shifts which update
    // fetches.
    float GetRetryDelay() const override { return 4.0f; }
    void FetchDrinkFromTable() override { ++fetches; }
    void RaiseTroubleEvent(int32_t kind) override { events.push_back(kind); }
};
} // namespace

TEST(WorkerCareHost, AnIdleDwarfFetchesADrinkOncePerCooldown)
{
    CareHost host;
    WorkerCare care;
    care.SetHost(&host);

    // A new cool-down starts at 0, so the first update fetches and sets it to the retry delay of
    // 4. The update of 3 leaves 1 and fetches nothing; the next update of 1 reaches exactly 0,
    // which already counts as run down.
    care.UpdateDrinkTrigger(0.5f);
    EXPECT_EQ(host.fetches, 1);
    EXPECT_FLOAT_EQ(care.GetDrinkCooldown(), 4.0f) << "the trigger restarts the cool-down";
    care.UpdateDrinkTrigger(3.0f);
    EXPECT_EQ(host.fetches, 1);
    care.UpdateDrinkTrigger(1.0f);
    EXPECT_EQ(host.fetches, 2) << "a cool-down run down to 0 lets it fetch again";

    // Each condition alone holds the trigger back; the cool-down still runs down.
    struct Row
    {
        const char* what;
        int32_t state;
        int32_t activity;
        bool steered;
        float speed;
    };
    // Each row departs from the host's defaults in one field only, so a failure names the
    // condition that did not hold.
    const std::vector<Row> rows{
        {"walking", Activities::kStateWalking, Activities::kActivityNone, false, 1.0f},
        {"busy", Activities::kStateStanding, Activities::kActivityFight, false, 1.0f},
        {"steered", Activities::kStateStanding, Activities::kActivityNone, true, 1.0f},
        {"under a speed affecter", Activities::kStateStanding, Activities::kActivityNone, false, 1.5f},
    };
    for (const Row& row : rows)
    {
        CareHost held;
        held.state = row.state;
        held.activity = row.activity;
        held.steered = row.steered;
        held.speed = row.speed;
        WorkerCare other;
        other.SetHost(&held);
        other.UpdateDrinkTrigger(1.0f);
        EXPECT_EQ(held.fetches, 0) << row.what;
        // The cool-down goes from 0 to -1 without stopping at 0, and without a fetch it is not
        // restarted.
        EXPECT_FLOAT_EQ(other.GetDrinkCooldown(), -1.0f) << row.what;
    }
}

TEST(WorkerCareHost, TheLowHealthNoticeComesOnceAndReArmsAboveTheLine)
{
    CareHost host;
    WorkerCare care;
    care.SetHost(&host);

    host.health = 2.0f;
    host.state = Activities::kStateSleeping;
    care.UpdateLowHealth();
    EXPECT_TRUE(host.events.empty()) << "a sleeper is not told";
    // The notice still comes after waking, so the pass during sleep must not have set the flag.
    host.state = Activities::kStateStanding;
    care.UpdateLowHealth();
    care.UpdateLowHealth();
    EXPECT_EQ(host.events, std::vector<int32_t>{WorkerTypes::kEventLowHealth});
    EXPECT_TRUE(care.IsLowHealthFlagged());

    // Re-arming needs health strictly above the line. 3.5 clears the flag, and the later drop to 1
    // raises the second event.
    host.health = WorkerCare::kLowHealthLine;
    care.UpdateLowHealth();
    EXPECT_TRUE(care.IsLowHealthFlagged()) << "at the line the flag stays";
    host.health = 3.5f;
    care.UpdateLowHealth();
    EXPECT_FALSE(care.IsLowHealthFlagged());
    host.health = 1.0f;
    care.UpdateLowHealth();
    EXPECT_EQ(host.events.size(), 2u);
}

TEST(WorkerCareHost, ACastIsRecentWithinItsWaitAndExpiredEntriesGo)
{
    WorkerCare care;
    // These addresses point to no object. The test works only while the log stores and compares
    // the pointers without reading through them.
    auto* spell = reinterpret_cast<VoduvResource*>(0x10);
    auto* other = reinterpret_cast<VoduvResource*>(0x20);
    care.LogCast(spell, 10.0f);
    care.LogCast(other, 10.0f);
    // A cast at 10 with a wait of 5 is still recent at exactly 15 and expired at 15.5. The query
    // that finds it expired removes it. The other item's entry is just as old but stays, since
    // only the item asked about is cleaned up.
    EXPECT_TRUE(care.WasCastRecently(spell, 15.0f, 5.0f));
    EXPECT_FALSE(care.WasCastRecently(spell, 15.5f, 5.0f));
    ASSERT_EQ(care.GetLog().size(), 1u) << "the expired entry of the item went";
    EXPECT_EQ(care.GetLog()[0].resource, other);
}

TEST(WorkerCareHost, TheHealMessageRoundTripsAndRefusesBadInput)
{
    std::array<uint8_t, WorkerTypes::kHealMessageSize> bytes{};
    // The name has 25 characters and 20 come back, so a longer name is cut rather than refused.
    // The eight bytes of the id all differ, which makes a lost or swapped byte show.
    WorkerCare::WriteHealMessage(0x1122334455667788ull, 12.5f, 3.0f, String("a_rather_long_effect_name"), bytes);
    WorkerTypes::HealMessage read;
    ASSERT_TRUE(WorkerCare::ReadHealMessage(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read.id, 0x1122334455667788ull);
    EXPECT_FLOAT_EQ(read.amount, 12.5f);
    EXPECT_FLOAT_EQ(read.duration, 3.0f);
    EXPECT_EQ(read.effect, "a_rather_long_effect");

    EXPECT_FALSE(WorkerCare::ReadHealMessage(bytes.data(), bytes.size() - 1, read));
    EXPECT_FALSE(WorkerCare::ReadHealMessage(nullptr, bytes.size(), read));
    // Writing accepts the infinite amount; it is the reader that refuses it, although the buffer
    // has the right size.
    WorkerCare::WriteHealMessage(1, std::numeric_limits<float>::infinity(), 1.0f, String("x"), bytes);
    EXPECT_FALSE(WorkerCare::ReadHealMessage(bytes.data(), bytes.size(), read));
}
