// Argument-pack callbacks, typed delegates and the global event registry.
#include "core/GlobalEvents.h"
#include "core/Container.h"
#include "core/Delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Tests argument-pack containers, typed delegates and the registry that sends named events to
// containers. The listeners append to the shared s_calls, so its content and order show who was
// called and with what; the fixture empties it before each test. The registry outlives a single
// test, so an owner must be unregistered before it dies: Listener does this in its destructor,
// while the other helpers rely on an explicit call.
std::vector<std::string> s_calls;

struct Listener
{
    explicit Listener(std::string name) : m_name(std::move(name)) {}
    ~Listener() { RemoveGlobalEventListeners(this); }

    void OnEvent() { s_calls.push_back(m_name); }
    void OnValue(int v) { s_calls.push_back(m_name + ":" + std::to_string(v)); }
    // The float is cut to an int to keep the text short: 4.0f is logged as "4".
    void OnPair(int a, float b) { s_calls.push_back(m_name + ":" + std::to_string(a) + "," + std::to_string(int(b))); }
    int Twice(int v) { return 2 * v; }
    int Thrice(int v) { return 3 * v; }

    void Listen(const char* event)
    {
        // The object is passed twice: in the container as the target of the call, and in the
        // record as the owner by which RemoveGlobalEventListeners finds it.
        AddGlobalEventListener(event, {new Container<Listener, void()>(this, &Listener::OnEvent), this});
    }

    std::string m_name;
};

class GlobalEventsTest : public ::testing::Test
{
protected:
    void SetUp() override { s_calls.clear(); }
};
} // namespace

TEST_F(GlobalEventsTest, ContainerCallsOnlyWithTheExactPackType)
{
    Listener l("l");
    // Of the four packs sent below only Arguments1<int> matches. The others are dropped silently,
    // with no conversion from float to int, so a sender with the wrong type simply reaches nobody.
    Container<Listener, void(int)> c(&l, &Listener::OnValue);
    c.Invoke(Arguments1<int>(7));
    c.Invoke(Arguments1<float>(8.0f));
    c.Invoke(Arguments2<int, int>(1, 2));
    c.Invoke(IArguments{});
    EXPECT_EQ(s_calls, std::vector<std::string>({"l:7"}));

    Container<Listener, void(int, float)> pair(&l, &Listener::OnPair);
    pair.Invoke(Arguments2<int, float>(3, 4.0f));
    EXPECT_EQ(s_calls.back(), "l:3,4");

    // A function without parameters ignores whatever pack it gets.
    Container<Listener, void()> none(&l, &Listener::OnEvent);
    none.Invoke(Arguments1<int>(1));
    EXPECT_EQ(s_calls.back(), "l");

    std::unique_ptr<IContainer> clone(c.Clone());
    clone->Invoke(Arguments1<int>(9));
    EXPECT_EQ(s_calls.back(), "l:9");
}

TEST_F(GlobalEventsTest, DelegateEqualityAndInvoke)
{
    Listener a("a");
    Listener b("b");
    delegate<int(int)> d1(&a, &Listener::Twice);
    delegate<int(int)> d2(&a, &Listener::Twice);
    delegate<int(int)> other(&b, &Listener::Twice);
    delegate<int(int)> otherFunction(&a, &Listener::Thrice);
    // Two delegates are equal when both the object and the member function match; the next two
    // checks change one of these at a time.
    EXPECT_TRUE(d1 == d2);
    EXPECT_FALSE(d1 == other);
    EXPECT_FALSE(d1 == otherFunction);
    EXPECT_EQ(d1(5), 10);

    int captured = 3;
    delegate<int(int)> lambda([&captured](int v) { return v + captured; });
    EXPECT_EQ(lambda(4), 7);
    EXPECT_TRUE(lambda == lambda);
    EXPECT_FALSE(lambda == d1);
    lambda.Destroy();
    EXPECT_FALSE(lambda);
}

TEST_F(GlobalEventsTest, SendReachesListenersInOrderWhateverTheLetterCase)
{
    Listener a("a");
    Listener b("b");
    a.Listen("OneSecondTicker");
    b.Listen("onesecondticker");
    a.Listen("OneSecondTicker"); // added twice: called twice
    SendGlobalEvent("ONESECONDTICKER");
    EXPECT_EQ(s_calls, std::vector<std::string>({"a", "b", "a"}));
    s_calls.clear();
    SendGlobalEvent("NobodyListens");
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(GlobalEventsTest, IntegerFormPassesOneInt)
{
    Listener a("a");
    AddGlobalEventListener("Counted", {new Container<Listener, void(int)>(&a, &Listener::OnValue), &a});
    AddGlobalEventListener("Counted", {nullptr, &a}); // a record without callback is skipped
    SendGlobalEvent("Counted", 42);
    // Without a number no int pack is sent, so OnValue, which needs one, is not called again.
    SendGlobalEvent("Counted");
    EXPECT_EQ(s_calls, std::vector<std::string>({"a:42"}));
}

TEST_F(GlobalEventsTest, DestroyedOwnerIsNoLongerCalled)
{
    auto a = std::make_unique<Listener>("a");
    Listener b("b");
    Listener c("c");
    b.Listen("CloseAllDialogs");
    // Registered between b and c, so its removal must close a gap in the middle and keep the order
    // of the rest.
    a->Listen("CloseAllDialogs");
    c.Listen("CloseAllDialogs");
    a.reset();
    SendGlobalEvent("CloseAllDialogs");
    EXPECT_EQ(s_calls, std::vector<std::string>({"b", "c"}));
}

namespace
{
// Listeners that change the registry from inside a send.
struct SelfRemover
{
    std::string name;
    void OnEvent()
    {
        s_calls.push_back(name);
        // Unregisters the very callback that is still running.
        RemoveGlobalEventListeners(this);
    }
};
struct KillsOther
{
    std::unique_ptr<Listener>* victim = nullptr;
    void OnEvent()
    {
        s_calls.push_back("killer");
        // Runs the victim's destructor, which changes the listener list while the send is walking
        // through it.
        victim->reset();
    }
};
struct Adder
{
    std::vector<std::unique_ptr<Listener>>* added = nullptr;
    void OnEvent()
    {
        s_calls.push_back("adder");
        // Enough new registrations to make the listener list grow and move.
        for (int i = 0; i < 20; ++i)
        {
            // The registry keeps the listener's address, so each one is allocated separately;
            // stored by value, they would move when the vector grows.
            added->push_back(std::make_unique<Listener>("new" + std::to_string(i)));
            added->back()->Listen("Mutate");
        }
    }
};
} // namespace

TEST_F(GlobalEventsTest, ListenersMayAddAndRemoveDuringASend)
{
    SelfRemover self{"self"};
    auto victim = std::make_unique<Listener>("victim");
    KillsOther killer{&victim};
    std::vector<std::unique_ptr<Listener>> added;
    Adder adder{&added};
    Listener tail("tail");

    AddGlobalEventListener("Mutate", {new Container<SelfRemover, void()>(&self, &SelfRemover::OnEvent), &self});
    AddGlobalEventListener("Mutate", {new Container<KillsOther, void()>(&killer, &KillsOther::OnEvent), &killer});
    victim->Listen("Mutate");
    AddGlobalEventListener("Mutate", {new Container<Adder, void()>(&adder, &Adder::OnEvent), &adder});
    tail.Listen("Mutate");

    SendGlobalEvent("Mutate");
    // The victim died before its turn; listeners added during the send wait for the next one.
    EXPECT_EQ(s_calls, std::vector<std::string>({"self", "killer", "adder", "tail"}));

    // Otherwise the second send would add another 20 listeners.
    RemoveGlobalEventListeners(&adder);
    s_calls.clear();
    SendGlobalEvent("Mutate");
    // The killer, the tail and the 20 added listeners; self removed itself during the first send
    // and the victim is gone.
    ASSERT_EQ(s_calls.size(), 22u);
    EXPECT_EQ(s_calls[0], "killer");
    EXPECT_EQ(s_calls[1], "tail");
    EXPECT_EQ(s_calls[2], "new0");
    // KillsOther has no destructor that unregisters it, so its record must go before the local
    // object does.
    RemoveGlobalEventListeners(&killer);
}
