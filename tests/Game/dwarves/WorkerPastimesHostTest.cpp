// The pastimes object on its own, with a host that records what it is asked: the order of the idle
// steps, the idle timer and its choice, and which routine each pastime kind runs.
#include "Source/Game/dwarves/WorkerPastimes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Answers questions from public fields that a test sets, and notes each command as a word in
// "calls", so one comparison checks both which commands came and in what order. The questions
// themselves are not noted.
class RecordingHost final : public WorkerPastimes::IHost
{
public:
    bool standing = true;
    bool noActivity = true;
    bool steered = false;
    bool inRoom = true;
    float satiety = 10.0f;
    float health = 10.0f;
    bool keepTraining = false;
    std::vector<std::string> calls;

    bool IsStanding() const override { return standing; }
    bool HasNoActivity() const override { return noActivity; }
    bool IsSteered() const override { return steered; }
    bool IsInRoom() const override { return inRoom; }
    float GetSatiety() const override { return satiety; }
    float GetHealth() const override { return health; }
    void TryPlantTree(float) override { calls.push_back("tree"); }
    void TryPlantSeed(float) override { calls.push_back("seed"); }
    void UpdateChat() override { calls.push_back("chat"); }
    bool IsKeepTraining() const override { return keepTraining; }
    // Changes the state as well as noting the call, so a later Update sees the flag cleared and a
    // test has to set it again.
    void SetKeepTraining(bool on) override
    {
        keepTraining = on;
        calls.push_back(on ? "keep" : "unkeep");
    }
    void Train() override { calls.push_back("train"); }
    void StartPastime(int32_t kind) override { calls.push_back("start" + std::to_string(kind)); }
    void WanderInRoom() override { calls.push_back("wander"); }
    // The exclamation mark sets a forced command apart from an ordinary one. The command always
    // reports success.
    bool CommandEat(bool forced) override
    {
        calls.push_back(forced ? "eat!" : "eat");
        return true;
    }
    bool CommandSleep(bool forced) override
    {
        calls.push_back(forced ? "sleep!" : "sleep");
        return true;
    }
    void ClearRoomPlants() override { calls.push_back("plants"); }
    void CookAtFreeKitchen() override { calls.push_back("cook"); }
    void StartFurnitureUpgrade() override { calls.push_back("furniture"); }
    void HuntPestsInRoom() override { calls.push_back("pests"); }
};

using Calls = std::vector<std::string>;
} // namespace

// One Update plants, chats, returns to training and then moves the idle timer, in that order. The
// keep-training flag is cleared before Train is called.
TEST(WorkerPastimesHost, IdleStepsRunInOrderAndTheTimerFollowsStanding)
{
    RecordingHost host;
    WorkerPastimes pastimes;
    pastimes.SetHost(&host);

    host.keepTraining = true;
    pastimes.Update(1.0f);
    EXPECT_EQ(host.calls, (Calls{"tree", "seed", "chat", "unkeep", "train"}));
    EXPECT_FLOAT_EQ(pastimes.GetIdleTime(), 1.0f);

    // Steered: no chat. A dwarf with an activity that is not standing neither trains nor idles.
    host.calls.clear();
    host.steered = true;
    host.standing = false;
    host.noActivity = false;
    host.keepTraining = true;
    pastimes.Update(1.0f);
    EXPECT_EQ(host.calls, (Calls{"tree", "seed"}));
    EXPECT_FLOAT_EQ(pastimes.GetIdleTime(), 0.0f) << "moving restarts the idle timer";

    // Either condition alone brings a keep-training dwarf back to training.
    host.calls.clear();
    // Still not standing and still steered, so only the missing activity can bring the training
    // back. The flag is still set, as the Update before did not touch it.
    host.noActivity = true;
    pastimes.Update(1.0f);
    EXPECT_EQ(host.calls, (Calls{"tree", "seed", "unkeep", "train"}));
}

TEST(WorkerPastimesHost, TheChoiceComesAfterTheIdleSecondsAndOnlyInARoom)
{
    RecordingHost host;
    WorkerPastimes pastimes;
    pastimes.SetHost(&host);

    pastimes.Update(WorkerPastimes::kIdleSeconds);
    EXPECT_FLOAT_EQ(pastimes.GetIdleTime(), WorkerPastimes::kIdleSeconds) << "the limit itself does not choose";
    host.calls.clear();
    // The timer already stands at the limit, so half a second takes it past and a choice follows
    // the usual tree, seed and chat.
    pastimes.Update(0.5f);
    ASSERT_EQ(host.calls.size(), 4u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix;
    // the digits after its five letters are the kind, which is random from 0 to 7.
    EXPECT_EQ(host.calls[3].rfind("start", 0), 0u);
    const int kind = std::stoi(host.calls[3].substr(5));
    EXPECT_GE(kind, 0);
    EXPECT_LE(kind, 7);
    EXPECT_FLOAT_EQ(pastimes.GetIdleTime(), 0.0f);

    // Outside every room the timer restarts and nothing starts.
    host.inRoom = false;
    host.calls.clear();
    // The timer was just reset, so one step longer than the limit is needed to make a choice due.
    pastimes.Update(WorkerPastimes::kIdleSeconds + 1.0f);
    EXPECT_EQ(host.calls, (Calls{"tree", "seed", "chat"}));
    EXPECT_FLOAT_EQ(pastimes.GetIdleTime(), 0.0f);
}

// Run is called directly, since the host only notes StartPastime. Eating needs a satiety below 8
// and sleeping a health below 9: 7.9 eats while 8.0 does nothing, 8.9 sleeps while 9.0 does
// nothing. Kinds outside 0 to 7 do nothing, even at zero satiety and health.
TEST(WorkerPastimesHost, EachKindRunsItsRoutine)
{
    struct Row
    {
        int32_t kind;
        float satiety;
        float health;
        Calls expected;
    };
    const std::vector<Row> rows{
        {0, 10.0f, 10.0f, {"wander"}}, {1, 7.9f, 10.0f, {"eat"}},
        {1, 8.0f, 10.0f, {}},          {2, 10.0f, 8.9f, {"sleep"}},
        {2, 10.0f, 9.0f, {}},          {3, 10.0f, 10.0f, {"plants"}},
        {4, 10.0f, 10.0f, {"cook"}},   {5, 10.0f, 10.0f, {"furniture"}},
        {6, 10.0f, 10.0f, {"pests"}},  {7, 10.0f, 10.0f, {"train"}},
        {8, 0.0f, 0.0f, {}},           {-1, 0.0f, 0.0f, {}},
    };
    for (const Row& row : rows)
    {
        // A new host for each row, so its list of calls starts empty.
        RecordingHost host;
        host.satiety = row.satiety;
        host.health = row.health;
        WorkerPastimes pastimes;
        pastimes.SetHost(&host);
        pastimes.Run(row.kind);
        EXPECT_EQ(host.calls, row.expected) << "kind " << row.kind;
    }
}

TEST(WorkerPastimesHost, WithoutAHostNothingHappens)
{
    WorkerPastimes pastimes;
    // This step is over the limit, yet the timer stays at 0. Choose and Run must also return
    // without a host when called directly.
    pastimes.Update(WorkerPastimes::kIdleSeconds + 1.0f);
    pastimes.Choose();
    pastimes.Run(0);
    EXPECT_FLOAT_EQ(pastimes.GetIdleTime(), 0.0f);
}
