// The behaviour-tree nodes that logic behaviours build on: the tick protocol of composites, the
// parallel's counts, the waits on the wall clock and on frame time, and the state nodes.
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeAppEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Behaviour;

int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

// A leaf that answers a scripted status and counts its Prepare calls.
class Scripted : public Node
{
public:
    // The counter belongs to the test and must outlive the node. Several leaves may share one, as
    // in the parallel test.
    Scripted(std::string name, NodeStatus status, int* prepares)
        : Node(std::move(name)), status(status), m_prepares(prepares)
    {
    }
    NodeStatus Tick(TickContext) override { return status; }
    // Calls the base first so that IsStarted and the rest of the node's start state stay right;
    // only then is the preparation counted.
    void Start() override
    {
        Node::Start();
        ++*m_prepares;
    }
    NodeStatus status;

private:
    int* m_prepares;
};

// Moves each pointer into the vector in argument order, since unique pointers cannot be copied out
// of an initializer list.
template <class... Nodes>
std::vector<NodePtr> List(Nodes&&... nodes)
{
    std::vector<NodePtr> list;
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

class BehaviourTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test begins from the same time and seed, whatever the tests before it did to the
        // clock or the random draws.
        s_now = 1000000;
        SetWallClock(&FakeClock);
        Random::Seed(3);
    }
    void TearDown() override { SetWallClock(nullptr); }
};

TEST_F(BehaviourTreeTest, ASequenceWalksFromItsFirstChildAndPreparesFinishedChildrenAgain)
{
    int first = 0, second = 0;
    auto a = std::make_unique<Scripted>("a", kSuccess, &first);
    auto b = std::make_unique<Scripted>("b", kRunning, &second);
    Scripted* bp = b.get();
    Root root("Root", nullptr, std::make_unique<Sequence>("s", List(std::move(a), std::move(b))));
    // Unlike a sequence with memory, this one enters at its first child on every tick. That child
    // has finished each time and is prepared three times, while the second is still running and is
    // ticked without a new start.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root.Tick(TickContext{0.1f}), kRunning);
    EXPECT_EQ(first, 3) << "the first child finished each time, so each tick prepares it anew";
    EXPECT_EQ(second, 1) << "the running child keeps its run";
    bp->status = kFailure;
    EXPECT_EQ(root.Tick(TickContext{0.1f}), kFailure);
    EXPECT_FALSE(bp->IsStarted()) << "a child that stopped running is finished";
    EXPECT_EQ(bp->GetStatus(), kFailure);
}

TEST_F(BehaviourTreeTest, AParallelDecidesByItsCounts)
{
    struct Case
    {
        NodeStatus a, b;
        // How many children must fail, or succeed, for the parallel to end that way. With 1 and 2,
        // one success beside a running child is not enough, so it goes on running.
        int32_t failures, successes;
        NodeStatus expected;
    };
    const Case cases[] = {
        {kFailure, kSuccess, 1, 1, kSuccess}, // success is tested first
        {kFailure, kRunning, 1, 1, kFailure}, {kRunning, kRunning, 1, 1, kRunning},
        {kSuccess, kRunning, 1, 2, kRunning}, {kFailure, kFailure, 0, 1, kRunning}, // no failure count: never fails
        {kSuccess, kSuccess, 1, 0, kRunning},                                       // no success count: never succeeds
    };
    for (const Case& c : cases)
    {
        // Both leaves add to this one counter when they are started, so 2 means that neither was
        // skipped, even where the first child alone already meets a count.
        int n = 0;
        auto parallel = std::make_unique<Parallel>(
            "", List(std::make_unique<Scripted>("a", c.a, &n), std::make_unique<Scripted>("b", c.b, &n)));
        parallel->SetCounts(c.failures, c.successes);
        Root root("Root", nullptr, std::move(parallel));
        EXPECT_EQ(root.Tick(TickContext{}), c.expected) << c.a << " " << c.b << " " << c.failures << " " << c.successes;
        EXPECT_EQ(n, 2) << "every child is ticked";
    }
}

TEST_F(BehaviourTreeTest, StateNodesUseTheRootsMachineAndFailWithoutOne)
{
    enum class S : int32_t
    {
        A,
        B
    };
    StateMachine<S> machine;
    machine.Reset(S::A, 2);
    std::vector<int32_t> hooked;
    machine.SetCallback(IStateMachine::kChangeCallback, [&](int32_t code) { hooked.push_back(code); });
    // The nodes name states by their integer values, 0 for A and 1 for B. The check guards the
    // setter: the first tick finds 0 and sets 1, the second finds 1 and fails before reaching the
    // setter.
    Root root("Root", &machine,
              std::make_unique<Sequence>("s", List(std::make_unique<CheckState>("c", std::initializer_list<int32_t>{0}),
                                                   std::make_unique<SetState>("set", 1))));
    EXPECT_EQ(root.Tick(TickContext{}), kSuccess);
    EXPECT_EQ(machine.GetState(), 1);
    EXPECT_EQ(root.Tick(TickContext{}), kFailure) << "no longer in state 0";
    // The hook list holds a single 1 afterwards: it comes from the first tick, and this call adds
    // nothing.
    machine.SetState(1);
    EXPECT_EQ(hooked, (std::vector<int32_t>{1})) << "setting the current state again calls no hook";

    Root bare("Root", nullptr, std::make_unique<SetState>("set", 1));
    EXPECT_EQ(bare.Tick(TickContext{}), kFailure);
    Root bareCheck("Root", nullptr, std::make_unique<CheckState>("c", std::initializer_list<int32_t>{0}));
    EXPECT_EQ(bareCheck.Tick(TickContext{}), kFailure);
}

TEST_F(BehaviourTreeTest, ATimeOutFollowsTheWallClockAndSucceedsWhenItRunsOut)
{
    // 60 s with a 5 % spread: the deadline lies between 58.5 and 61.5 s.
    for (int run = 0; run < 50; ++run)
    {
        int n = 0;
        auto child = std::make_unique<Scripted>("walk", kRunning, &n);
        Root root("Root", nullptr,
                  std::make_unique<Sequence>("s", List(std::make_unique<TimeOut>("t", 60.0f, std::move(child)))));
        // The clock is not reset between runs, so each run measures from its own start. The
        // deadline is drawn anew each time, which is why the two bounds are tried over fifty runs.
        const int64_t start = s_now;
        EXPECT_EQ(root.Tick(TickContext{}), kRunning);
        // One millisecond before the earliest possible deadline, so it must still run whatever was
        // drawn; 61500 below is the latest one.
        s_now = start + 58499;
        EXPECT_EQ(root.Tick(TickContext{}), kRunning);
        s_now = start + 61500;
        EXPECT_EQ(root.Tick(TickContext{}), kSuccess) << "a time-out is a success, not a failure";
        EXPECT_EQ(n, 1);
    }
    // Without a child it is a wait.
    Root wait("Root", nullptr, std::make_unique<TimeOut>("t", 1.0f, nullptr));
    EXPECT_EQ(wait.Tick(TickContext{}), kRunning);
    s_now += 1100;
    EXPECT_EQ(wait.Tick(TickContext{}), kSuccess);
}

// Without a clock of its own the wall clock is the engine's: it runs with the wall clock in play
// and with the frames of an engine whose frames are of a fixed length.
TEST_F(BehaviourTreeTest, TheDefaultWallClockIsTheEnginesTotalTime)
{
    // SetUp installed the fake clock; passing null returns to the default one.
    SetWallClock(nullptr);
    FakeAppEngine engine;
    engSetEngine(&engine);
    engine.totalTime = 12.5f;
    EXPECT_EQ(WallClockMs(), 12500);
    Root wait("Root", nullptr, std::make_unique<Wait>("w", 1.0f, 0.0f));
    EXPECT_EQ(wait.Tick(TickContext{}), kRunning);
    // The wait began at 12.5 s and is due at 13.5 s. At 13.4 s it still runs, and reaching the
    // deadline exactly is enough to succeed.
    engine.totalTime = 13.4f;
    EXPECT_EQ(wait.Tick(TickContext{}), kRunning);
    engine.totalTime = 13.5f;
    EXPECT_EQ(wait.Tick(TickContext{}), kSuccess);
    // The engine is a local object, so the global pointer to it is cleared before it goes out of
    // scope.
    engSetEngine(nullptr);
}

TEST_F(BehaviourTreeTest, AWaitDeltaFollowsTheFrameTime)
{
    // Both begin outside the range of 1.5 to 2.5 s, so the first draw replaces them.
    float shortest = 10.0f, longest = 0.0f;
    for (int run = 0; run < 200; ++run)
    {
        WaitDelta wait("w", 2.0f, 1.0f);
        // Without a parent the test starts the node itself. The remaining time is read after that
        // and before any tick has reduced it.
        wait.Start();
        const float drawn = wait.GetRemaining();
        shortest = std::min(shortest, drawn);
        longest = std::max(longest, drawn);
        s_now += 100000; // the wall clock does not matter
        float elapsed = 0.0f;
        while (wait.Tick(TickContext{0.05f}) == kRunning)
            elapsed += 0.05f;
        // The tick that ends the wait is not added to elapsed, so the sum may fall one frame of
        // 0.05 s short; the rest of the tolerance covers float rounding.
        EXPECT_NEAR(elapsed, drawn, 0.06f);
    }
    EXPECT_GE(shortest, 1.5f);
    EXPECT_LT(longest, 2.5f);
    // A spread of 1 s reaches half a second to either side of 2 s. These two checks ask that 200
    // draws come within 0.1 s of both ends, so a wait that ignored its spread would not pass.
    EXPECT_LT(shortest, 1.6f);
    EXPECT_GT(longest, 2.4f);
}
} // namespace
