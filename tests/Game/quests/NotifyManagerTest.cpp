// The notification queue: delays, equal notifications replaced or merged, and the pooling of the
// list-carrying notifications.
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/Notify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Target : ReferenceCount
{
    void A() { calls.push_back("A"); }
    void B() { calls.push_back("B"); }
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
    queue()->Update(0.5f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"B"}));
    queue()->Update(0.5f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"B", "A"}));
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
    queue()->Add(Ref<INotify>(), false);
    EXPECT_EQ(queue()->GetQueue().size(), 3u);
}

TEST_F(NotifyManagerTest, ListNotificationsPoolTheirValues)
{
    Ref<Target> t(new Target);
    queue()->Add(Ref<INotify>(new NotifyData<Target, int>(t.Get(), &Target::Values, {1, 2}, 0.0f)), false);
    queue()->Add(Ref<INotify>(new NotifyData<Target, int>(t.Get(), &Target::Values, {3}, 0.0f)), false);
    ASSERT_EQ(queue()->GetQueue().size(), 1u);
    queue()->Update(0.0f);
    EXPECT_EQ(t->calls, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(NotifyManagerTest, ANullTargetFiresNothingAndANotificationQueuedWhileFiringWaits)
{
    struct Chain : ReferenceCount
    {
        void Fire()
        {
            ++fired;
            NotifyManager::Instance()->Add(Ref<INotify>(new Notify<Chain>(this, &Chain::Fire, 0.0f)), false);
        }
        int fired = 0;
    };
    queue()->Add(Ref<INotify>(new Notify<Target>(nullptr, &Target::A, 0.0f)), false);
    Ref<Chain> chain(new Chain);
    queue()->Add(Ref<INotify>(new Notify<Chain>(chain.Get(), &Chain::Fire, 0.0f)), false);
    queue()->Update(0.0f);
    EXPECT_EQ(chain->fired, 1);
    EXPECT_EQ(queue()->GetQueue().size(), 1u);
    queue()->Update(0.0f);
    EXPECT_EQ(chain->fired, 2);
}
