// The offline store client: start and stop, the callback pump, the workshop query and the
// achievements kept for the process.
#include "Tarnex/libs/store/StoreClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_warnings;
// Severity and text are joined into one string, so a single comparison checks both, as in "1
// Store::RunCallbacks called before Store::Init".
void RecordWarning(int severity, const char* text) { s_warnings.push_back(std::to_string(severity) + " " + text); }

// The warning hook is shared by the process, so it is installed before each test and taken out
// after it. Shutdown comes first in TearDown, which keeps the hook in place while the store stops.
class StoreClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_warnings.clear();
        Store::SetWarningMessageHook(&RecordWarning);
    }
    void TearDown() override
    {
        Store::Shutdown();
        Store::SetWarningMessageHook(nullptr);
    }
};
} // namespace

TEST_F(StoreClientTest, InitAnswersOfflineButStartsThePump)
{
    // False means "not online", not "not started": the pump works from here on, and callers must
    // ask IsStarted to tell the two apart.
    EXPECT_FALSE(Store::Init());
    EXPECT_TRUE(Store::IsStarted());
    EXPECT_FALSE(Store::IsOnline());
    Store::Shutdown();
    EXPECT_FALSE(Store::IsStarted());
}

TEST_F(StoreClientTest, TheWorkshopQueryAnswersAtTheNextPumpWithNoItems)
{
    Store::Init();
    int answers = 0;
    // 99 cannot come from an empty list, so a final 0 proves that the callback ran and set it.
    size_t items = 99;
    Store::QuerySubscribedItems([&](const std::vector<Store::WorkshopItem>& list) {
        ++answers;
        items = list.size();
    });
    // The query does not call back from within itself; its answer is queued until a pump.
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(Store::PendingCallbacks(), 1u);
    Store::RunCallbacks();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(items, 0u);
    // The answer is delivered once, so another pump must not repeat it.
    Store::RunCallbacks();
    EXPECT_EQ(answers, 1);
}

TEST_F(StoreClientTest, AnAnswerQueuedByACallbackWaitsForTheNextPump)
{
    Store::Init();
    std::vector<int> order;
    // The inner query is made while the first pump is running. If that pump also took answers
    // queued meanwhile, order would already hold 1 and 2 after it, and a callback that keeps
    // asking could hold the pump forever.
    Store::QuerySubscribedItems([&](const std::vector<Store::WorkshopItem>&) {
        order.push_back(1);
        Store::QuerySubscribedItems([&](const std::vector<Store::WorkshopItem>&) { order.push_back(2); });
    });
    Store::RunCallbacks();
    EXPECT_EQ(order, (std::vector<int>{1}));
    Store::RunCallbacks();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// Answers kept for reuse carry later answers only once no pump holds them: the answer being
// delivered keeps its value while its callback posts more of its type, and those arrive whole.
TEST_F(StoreClientTest, AnAnswerBeingDeliveredKeepsItsValueWhileItsCallbackPostsMoreOfItsType)
{
    Store::Init();
    // Two answers are kept ready but the callback posts three, so the test goes past the reserve
    // as well as through it.
    Store::KeepAnswersReady<Store::UserAchievementStored>(2);
    std::vector<std::string> seen;
    Store::RegisterCallback<Store::UserAchievementStored>([&](const Store::UserAchievementStored& a) {
        // The copy is taken before the posts below; comparing it with a.name afterwards reveals
        // whether they overwrote the answer being delivered.
        const std::string name = a.name;
        if (name == "ACH_FIRST")
            for (const char* next : {"ACH_SECOND", "ACH_THIRD", "ACH_FOURTH"})
                Store::PostCallback(Store::UserAchievementStored{1, next, 0, 0});
        seen.push_back(a.name + " " + std::to_string(a.gameId) + " " + std::to_string(a.currentProgress) + "/" +
                       std::to_string(a.maxProgress) + (a.name == name ? "" : " changed meanwhile"));
    });
    Store::PostCallback(Store::UserAchievementStored{7, "ACH_FIRST", 3, 9});
    Store::RunCallbacks();
    EXPECT_EQ(seen, (std::vector<std::string>{"ACH_FIRST 7 3/9"}));
    Store::RunCallbacks();
    // By now the earlier answers have been delivered, so a reused one must show the new values 2
    // and 1/4 and nothing left from before.
    Store::PostCallback(Store::UserAchievementStored{2, "ACH_FIFTH", 1, 4});
    Store::RunCallbacks();
    EXPECT_EQ(seen, (std::vector<std::string>{"ACH_FIRST 7 3/9", "ACH_SECOND 1 0/0", "ACH_THIRD 1 0/0",
                                              "ACH_FOURTH 1 0/0", "ACH_FIFTH 2 1/4"}));
}

TEST_F(StoreClientTest, APumpBeforeInitDeliversNothingAndWarnsOnce)
{
    int answers = 0;
    // A query before Init is accepted and stays queued; the two pumps neither deliver nor discard
    // it.
    Store::QuerySubscribedItems([&](const std::vector<Store::WorkshopItem>&) { ++answers; });
    Store::RunCallbacks();
    Store::RunCallbacks();
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(s_warnings, (std::vector<std::string>{"1 Store::RunCallbacks called before Store::Init"}));
    // Shutdown drops what was queued.
    Store::Shutdown();
    EXPECT_EQ(Store::PendingCallbacks(), 0u);
}

TEST_F(StoreClientTest, AchievementsAreKeptUntilShutdown)
{
    EXPECT_FALSE(Store::SetAchievement("ACH_MINER_MASTER")); // not started
    Store::Init();
    EXPECT_FALSE(Store::SetAchievement(""));
    EXPECT_TRUE(Store::SetAchievement("ACH_MINER_MASTER"));
    EXPECT_TRUE(Store::IsAchievementSet("ACH_MINER_MASTER"));
    EXPECT_FALSE(Store::IsAchievementSet("ACH_DWARF_GOLD"));
    EXPECT_TRUE(Store::ClearAchievement("ACH_MINER_MASTER"));
    EXPECT_FALSE(Store::IsAchievementSet("ACH_MINER_MASTER"));
    // This one is left set on purpose, so that Shutdown has something to forget.
    Store::SetAchievement("ACH_DWARF_GOLD");
    Store::Shutdown();
    EXPECT_FALSE(Store::IsAchievementSet("ACH_DWARF_GOLD"));
}
