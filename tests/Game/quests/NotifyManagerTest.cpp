// The notification queue: delays, equal notifications replaced or merged, and the pooling of the
// list-carrying notifications.
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/Notify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each call is written down by name in one list, so a test can check both which calls came and in
// what order. It is reference counted so that a Ref can keep it alive while queued notifications
// point at it.
struct Target : ReferenceCount
{
    void A() { calls.push_back("A"); }
    void B() { calls.push_back("B"); }
    // One entry is added per value, so a merged list shows up as separate calls in the order the
    // values were pooled.
    void Values(const std::vector<int>& values)
    {
        for (int v : values)
            calls.push_back(std::to_string(v));
    }
    std::vector<std::string> calls;
};

class NotifyManagerTest : public ::testing::Test
{
protected:
    // The singleton is released before and after each test, so no test finds notifications left by
    // another. queue() asks for the instance on every use and keeps no pointer, which would dangle
    // after a release in mid-test.
    void SetUp() override { NotifyManager::ReleaseInstance(); }
    void TearDown() override { NotifyManager::ReleaseInstance(); }
    NotifyManager* queue() { return NotifyManager::Instance(); }
};
} // namespace

TEST_F(NotifyManagerTest, EachFiresOnceItsDelayRunsOut)
{
    Ref<Target> t(new Target);
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::A, 1.0f)), false);
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::B, 0.0f)), false);
    // B has no delay and fires in this first update. A goes from 1.0 to 0.5 and fires when the
    // next 0.5 brings it to zero.
    queue()->Update(0.5f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"B"}));
    queue()->Update(0.5f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"B", "A"}));
    // A long third update shows that a fired notification has left the queue and cannot fire
    // twice.
    queue()->Update(5.0f);
    EXPECT_EQ(t->calls.size(), 2u);
    EXPECT_TRUE(queue()->GetQueue().empty());
}

TEST_F(NotifyManagerTest, EqualNotificationsAreReplacedOrDropped)
{
    Ref<Target> t(new Target);
    Ref<Target> other(new Target);
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::A, 2.0f)), false);
    // Equal (same class, function and target): dropped, the first keeps its delay.
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::A, 0.0f)), false);
    ASSERT_EQ(queue()->GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(queue()->GetQueue()[0]->GetDelay(), 2.0f);
    // Replace puts the new one in its place.
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::A, 0.5f)), true);
    ASSERT_EQ(queue()->GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(queue()->GetQueue()[0]->GetDelay(), 0.5f);
    // Another function or another target is not equal.
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::B, 0.5f)), false);
    queue()->Add(Ref<INotify>(new Notify<Target>(other.Get(), &Target::A, 0.5f)), false);
    EXPECT_EQ(queue()->GetQueue().size(), 3u);
    // An empty reference is ignored, so the queue stays at three entries and the update never
    // meets an empty one.
    queue()->Add(Ref<INotify>(), false);
    EXPECT_EQ(queue()->GetQueue().size(), 3u);
}

TEST_F(NotifyManagerTest, ListNotificationsPoolTheirValues)
{
    Ref<Target> t(new Target);
    // Both have the same function and target, so the second Add gives its value to the first entry
    // instead of being dropped: {1, 2} and {3} become one call with 1, 2, 3.
    queue()->Add(Ref<INotify>(new NotifyData<Target, int>(t.Get(), &Target::Values, {1, 2}, 0.0f)), false);
    queue()->Add(Ref<INotify>(new NotifyData<Target, int>(t.Get(), &Target::Values, {3}, 0.0f)), false);
    ASSERT_EQ(queue()->GetQueue().size(), 1u);
    queue()->Update(0.0f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(NotifyManagerTest, MergeAnswersWhetherItTookTheValues)
{
    Ref<Target> t(new Target);
    NotifyData<Target, int> list(t.Get(), &Target::Values, {1}, 0.0f);
    // Only the target differs from the first list. Merge still takes the values, so it does not
    // compare targets itself.
    NotifyData<Target, int> otherTarget(nullptr, &Target::Values, {2}, 0.0f);
    Notify<Target> plain(t.Get(), &Target::A, 0.0f);
    EXPECT_TRUE(list.Merge(otherTarget)) << "a notification of the same class gives its values";
    EXPECT_EQ(list.GetValues(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(list.Merge(plain));
    EXPECT_FALSE(plain.Merge(list)) << "a plain notification takes nothing";
    EXPECT_EQ(list.GetValues(), (std::vector<int>{1, 2}));
}

TEST_F(NotifyManagerTest, CompletionsOneSecondApartShowOnceAndActivateOnceAfterTheLast)
{
    struct Game : ReferenceCount
    {
        void ShowComplete(const std::vector<int>& tasks) { shown.push_back(tasks); }
        void ActivateNext() { ++activations; }
        std::vector<std::vector<int>> shown;
        int activations = 0;
    };
    Ref<Game> game(new Game);
    // One completion queues two notifications with opposite rules. The activation replaces its
    // equal, which restarts its 5 s, while the window keeps the first delay and gathers the task
    // numbers.
    auto complete = [&](int task) {
        queue()->Add(Ref<INotify>(new Notify<Game>(game.Get(), &Game::ActivateNext, 5.0f)), true);
        queue()->Add(Ref<INotify>(new NotifyData<Game, int>(game.Get(), &Game::ShowComplete, {task}, 1.5f)), false);
    };
    complete(1);
    // After 1 s the window has 0.5 s left and the activation 4 s. The second completion sets the
    // activation back to 5 s, so it has 4.5 s left when the window shows, 0.5 s after the next 4
    // s, and then fires.
    queue()->Update(1.0f);
    complete(2);
    queue()->Update(0.5f);
    EXPECT_EQ(game->shown, (std::vector<std::vector<int>>{{1, 2}})) << "1.5 s after the first, with both";
    queue()->Update(4.0f);
    EXPECT_EQ(game->activations, 0) << "the second completion restarted the 5 s";
    queue()->Update(0.5f);
    EXPECT_EQ(game->activations, 1);
    EXPECT_TRUE(queue()->GetQueue().empty());
}

TEST_F(NotifyManagerTest, ADueOneGivesItsPlaceToTheLastWhichCountsDownInTheSameUpdate)
{
    Ref<Target> t(new Target);
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::A, 0.5f)), false);
    queue()->Add(Ref<INotify>(new Notify<Target>(t.Get(), &Target::B, 3.0f)), false);
    queue()->Add(Ref<INotify>(new NotifyData<Target, int>(t.Get(), &Target::Values, {7}, 2.0f)), false);
    // A fires and the list, last in the queue, takes its place. The list goes from 2.0 to 1.0 and
    // B from 3.0 to 2.0. Skipping the moved entry would leave it at 2.0, counting it twice would
    // fire it now.
    queue()->Update(1.0f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"A"}));
    // The last one moved into the first place; each of the two was counted down once.
    ASSERT_EQ(queue()->GetQueue().size(), 2u);
    EXPECT_FLOAT_EQ(queue()->GetQueue()[0]->GetDelay(), 1.0f);
    EXPECT_FLOAT_EQ(queue()->GetQueue()[1]->GetDelay(), 2.0f);
    // The list reaches zero in the first place and fires, then B moves there and is counted from
    // 2.0 to 1.0 in the same update.
    queue()->Update(1.0f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"A", "7"}));
    EXPECT_FLOAT_EQ(queue()->GetQueue()[0]->GetDelay(), 1.0f);
}

TEST_F(NotifyManagerTest, OneQueuedWhileFiringCountsDownInTheSameWalkAndACallThatQueuesItselfWaits)
{
    // First queues Second after the chosen delay, and Second queues itself again with none. This
    // changes the queue while it is being walked, both with a new call and with a call equal to
    // the one firing.
    struct Chain : ReferenceCount
    {
        void First()
        {
            ++first;
            NotifyManager::Instance()->Add(Ref<INotify>(new Notify<Chain>(this, &Chain::Second, delay)), false);
        }
        void Second()
        {
            ++second;
            NotifyManager::Instance()->Add(Ref<INotify>(new Notify<Chain>(this, &Chain::Second, 0.0f)), false);
        }
        int first = 0;
        int second = 0;
        float delay = 0.0f;
    };
    // These two have nothing to call, one for want of a target and one for want of a function.
    // Neither may crash the update or stay behind: the single entry counted after it is Second.
    queue()->Add(Ref<INotify>(new Notify<Target>(nullptr, &Target::A, 0.0f)), false);
    queue()->Add(Ref<INotify>(new Notify<Target>(new Target, nullptr, 0.0f)), false);
    Ref<Chain> chain(new Chain);
    queue()->Add(Ref<INotify>(new Notify<Chain>(chain.Get(), &Chain::First, 0.0f)), false);
    // A countdown of 0 fires in the next update; the call it queues with 0 fires in the same walk,
    // and that call's own copy of itself is counted from the next update instead of firing
    // without end.
    queue()->Update(0.0f);
    EXPECT_EQ(chain->first, 1);
    EXPECT_EQ(chain->second, 1);
    ASSERT_EQ(queue()->GetQueue().size(), 1u);
    queue()->Update(0.0f);
    EXPECT_EQ(chain->second, 2);
    // Second fires once however much time passes, because its new copy waits for the next update.
    queue()->Update(5.0f);
    EXPECT_EQ(chain->second, 3) << "once per update";
    EXPECT_EQ(queue()->GetQueue().size(), 1u);

    // The release drops the copy of Second that would go on firing in each update, so the next
    // part starts with an empty queue.
    NotifyManager::ReleaseInstance();
    Ref<Chain> slow(new Chain);
    slow->delay = 1.0f;
    queue()->Add(Ref<INotify>(new Notify<Chain>(slow.Get(), &Chain::First, 0.0f)), false);
    // First fires and queues Second with 1.0 s. The same walk reaches the appended entry and takes
    // 0.25 s off it, which leaves 0.75 s.
    queue()->Update(0.25f);
    EXPECT_EQ(slow->first, 1);
    EXPECT_EQ(slow->second, 0);
    ASSERT_EQ(queue()->GetQueue().size(), 1u);
    EXPECT_FLOAT_EQ(queue()->GetQueue()[0]->GetDelay(), 0.75f) << "appended, then counted down in the same walk";
}
