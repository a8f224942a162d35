// The node kinds as tables of child results and links: composites with empty and running children,
// the parallel's counts, decorators by their parent, timed nodes on a set clock, the state and
// variable leaves, the code leaves and the animation leaves.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/StateMachine.h"
#include "core/Random.h"
#include "tests/Game/dwarves/FakeAnimation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace behaviourkindstest
{
using namespace Behaviour;

// The time in milliseconds that the timed nodes read. Tests move it by hand, so a deadline can be
// hit to the millisecond without waiting.
int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

// A leaf that answers a scripted status and counts its ticks and starts.
class Scripted : public Node
{
public:
    explicit Scripted(NodeStatus answer) : Node("scripted"), status(answer) {}
    NodeStatus Tick(TickContext context) override
    {
        ++ticks;
        // Kept so that a test can tell whether the parent handed its root down.
        seenRoot = context.root;
        return status;
    }
    void Start() override
    {
        // The base call keeps the started flag that IsStarted reports; the count is only added to
        // it.
        Node::Start();
        ++starts;
    }
    NodeStatus status;
    int ticks = 0;
    int starts = 0;
    Root* seenRoot = nullptr;
};

// Builds one leaf for each answer, in order, so leaves[i] belongs to answers[i]. The returned list
// owns the leaves, and the raw pointers are good only while the tree that takes the list lives.
std::vector<NodePtr> Children(const std::vector<NodeStatus>& answers, std::vector<Scripted*>* leaves)
{
    std::vector<NodePtr> list;
    for (NodeStatus answer : answers)
    {
        auto leaf = std::make_unique<Scripted>(answer);
        // The pointer has to be taken before the move, which leaves the local one empty.
        leaves->push_back(leaf.get());
        list.push_back(std::move(leaf));
    }
    return list;
}

// Runs the nodes on the fake clock and a fixed random seed, so the drawn intervals are the same in
// each run.
class BehaviourKindsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_now = 5000000;
        SetWallClock(&FakeClock);
        Random::Seed(11);
    }
    // The clock is shared by the whole process. Left in place, the fake one would stand still for
    // tests outside this fixture.
    void TearDown() override { SetWallClock(nullptr); }
};

TEST_F(BehaviourKindsTest, CompositesAnswerByTheirChildrenAndTickOnlyUpToTheDecidingOne)
{
    enum Kind
    {
        kSequence,
        kSelector,
        kParallel,
    };
    struct Row
    {
        const char* what;
        Kind kind;
        std::vector<NodeStatus> children;
        NodeStatus expected;
        int ticked; // children ticked in the tick
    };
    // With no children a sequence has nothing that failed and a selector nothing that succeeded,
    // which gives success and failure; an empty parallel reaches neither count and stays running.
    // The ticked column shows where a composite stops, while the parallel ticks its children even
    // when the first already decides.
    const Row cases[] = {
        {"empty sequence", kSequence, {}, kSuccess, 0},
        {"empty selector", kSelector, {}, kFailure, 0},
        {"empty parallel", kParallel, {}, kRunning, 0},
        {"sequence all succeed", kSequence, {kSuccess, kSuccess, kSuccess}, kSuccess, 3},
        {"sequence stops at a running child", kSequence, {kSuccess, kRunning, kSuccess}, kRunning, 2},
        {"sequence stops at a failure", kSequence, {kFailure, kSuccess}, kFailure, 1},
        {"selector stops at a success", kSelector, {kFailure, kSuccess, kFailure}, kSuccess, 2},
        {"selector stops at a running child", kSelector, {kFailure, kRunning, kSuccess}, kRunning, 2},
        {"selector all fail", kSelector, {kFailure, kFailure}, kFailure, 2},
        {"parallel success before failure", kParallel, {kFailure, kSuccess}, kSuccess, 2},
        {"parallel one failure", kParallel, {kRunning, kFailure}, kFailure, 2},
        {"parallel all running", kParallel, {kRunning, kRunning}, kRunning, 2},
    };
    for (const Row& c : cases)
    {
        std::vector<Scripted*> leaves;
        std::vector<NodePtr> children = Children(c.children, &leaves);
        NodePtr composite;
        switch (c.kind)
        {
        case kSequence: composite = std::make_unique<Sequence>("", std::move(children)); break;
        case kSelector: composite = std::make_unique<Selector>("", std::move(children)); break;
        // The two numbers are the failures and the successes needed, here one each. With one of
        // both in the same tick the success wins.
        case kParallel: composite = std::make_unique<Parallel>("", std::move(children), 1, 1); break;
        }
        Root root(std::move(composite), nullptr);
        EXPECT_EQ(root.Tick(TickContext{0.1f}), c.expected) << c.what;
        int ticked = 0;
        for (size_t i = 0; i < leaves.size(); ++i)
        {
            ticked += leaves[i]->ticks;
            // A leaf that was never ticked still has the status it was made with, kSuccess. For
            // {kSuccess, kRunning, kSuccess} in a sequence the ticks are 1, 1, 0 and the third
            // leaf is checked against that first status.
            EXPECT_EQ(leaves[i]->GetStatus(), leaves[i]->ticks ? c.children[i] : kSuccess) << c.what;
            // A child that stopped running was finished; a running one stays started.
            EXPECT_EQ(leaves[i]->IsStarted(), leaves[i]->ticks && c.children[i] == kRunning) << c.what;
            if (leaves[i]->ticks)
            {
                EXPECT_EQ(leaves[i]->seenRoot, &root) << c.what << ": the root is in the context";
            }
        }
        EXPECT_EQ(ticked, c.ticked) << c.what;
    }
}

TEST_F(BehaviourKindsTest, ASequenceStartsAgainFromItsFirstChildAfterARunningOne)
{
    std::vector<Scripted*> leaves;
    Root root(std::make_unique<Sequence>("", Children({kSuccess, kRunning, kSuccess}, &leaves)), nullptr);
    // The second tick does not resume at the running child but goes through child 0 again, which
    // is why that one reaches two ticks and two starts while the third child is never reached.
    root.Tick(TickContext{});
    root.Tick(TickContext{});
    EXPECT_EQ(leaves[0]->ticks, 2);
    EXPECT_EQ(leaves[0]->starts, 2) << "finished after each success, so started again";
    EXPECT_EQ(leaves[1]->starts, 1) << "a running child keeps its start";
    EXPECT_EQ(leaves[2]->ticks, 0);
}

TEST_F(BehaviourKindsTest, AParallelDecidesByItsCountsAndRunsForeverWithBothZero)
{
    struct Row
    {
        int32_t failures;
        int32_t successes;
        std::vector<NodeStatus> children;
        NodeStatus expected;
    };
    // A count of zero switches its side off. In {0, 1} two failures decide nothing and the
    // parallel waits for a success, and in {2, 0} only the failures can end it. In {1, 2} the one
    // failure is enough, while the one success is one short.
    const Row cases[] = {
        {1, 1, {kSuccess, kFailure}, kSuccess}, {1, 2, {kSuccess, kFailure}, kFailure},
        {2, 2, {kSuccess, kFailure}, kRunning}, {0, 0, {kSuccess, kFailure}, kRunning},
        {0, 1, {kFailure, kFailure}, kRunning}, {2, 0, {kFailure, kFailure}, kFailure},
    };
    for (const Row& c : cases)
    {
        std::vector<Scripted*> leaves;
        Root root(std::make_unique<Parallel>("", Children(c.children, &leaves), c.failures, c.successes), nullptr);
        // Repeated ticks show that the counts start afresh each time. With {2, 2} and one failure
        // in each tick, a count carried over would reach two in the second tick.
        for (int tick = 0; tick < 3; ++tick)
            EXPECT_EQ(root.Tick(TickContext{}), c.expected) << c.failures << "/" << c.successes;
    }
}

TEST_F(BehaviourKindsTest, DecoratorsAnswerByTheirChildAndKeepItsStatus)
{
    struct Row
    {
        const char* what;
        // Makes the decorator around the given child, or around none when the pointer is null.
        std::function<NodePtr(NodePtr)> make;
        bool withChild;
        NodeStatus child;
        NodeStatus underSequence;
        NodeStatus underSelector;
    };
    // Each lambda returns its own pointer type, and the std::function of the row turns it into a
    // NodePtr, so such different classes fit one table.
    auto inverter = [](NodePtr c) { return std::make_unique<Inverter>(std::move(c)); };
    auto succes = [](NodePtr c) { return std::make_unique<Succes>(std::move(c)); };
    auto succesRunning = [](NodePtr c) { return std::make_unique<SuccesRunning>(std::move(c)); };
    auto cont = [](NodePtr c) { return std::make_unique<Continue>(std::move(c)); };
    auto plain = [](NodePtr c) { return std::make_unique<Decorator>("", std::move(c)); };
    // The weight has no part in the answer; a case passes its child's status on.
    auto weighted = [](NodePtr c) { return std::make_unique<Case>(2.0f, std::move(c)); };
    // The last two columns are the decorator's own status under a sequence and under a selector.
    // Only Continue differs: it answers success to the first and failure to the second, whatever
    // its child says, so either parent goes on to its next child. Without a child the plain
    // decorator fails, while the inverter and both succes kinds succeed.
    const Row cases[] = {
        {"inverter success", inverter, true, kSuccess, kFailure, kFailure},
        {"inverter failure", inverter, true, kFailure, kSuccess, kSuccess},
        {"inverter running", inverter, true, kRunning, kRunning, kRunning},
        {"inverter alone", inverter, false, kSuccess, kSuccess, kSuccess},
        {"succes over failure", succes, true, kFailure, kSuccess, kSuccess},
        {"succes alone", succes, false, kFailure, kSuccess, kSuccess},
        {"succes-running over failure", succesRunning, true, kFailure, kSuccess, kSuccess},
        {"succes-running over running", succesRunning, true, kRunning, kRunning, kRunning},
        {"succes-running alone", succesRunning, false, kFailure, kSuccess, kSuccess},
        {"continue over success", cont, true, kSuccess, kSuccess, kFailure},
        {"continue over failure", cont, true, kFailure, kSuccess, kFailure},
        {"continue over running", cont, true, kRunning, kSuccess, kFailure},
        {"continue alone", cont, false, kSuccess, kSuccess, kFailure},
        {"plain over running", plain, true, kRunning, kRunning, kRunning},
        {"plain alone", plain, false, kSuccess, kFailure, kFailure},
        {"case over failure", weighted, true, kFailure, kFailure, kFailure},
    };
    for (const Row& c : cases)
    {
        for (bool selector : {false, true})
        {
            auto leaf = std::make_unique<Scripted>(c.child);
            Scripted* lp = leaf.get();
            // In the rows without a child the leaf is not moved and stays outside the tree, so its
            // counts are not checked.
            NodePtr node = c.make(c.withChild ? std::move(leaf) : nullptr);
            Node* decorator = node.get();
            // The list is filled by push_back because an initializer list copies its elements, and
            // a NodePtr can only be moved.
            std::vector<NodePtr> one;
            one.push_back(std::move(node));
            NodePtr parent = selector ? NodePtr(std::make_unique<Selector>("p", std::move(one)))
                                      : NodePtr(std::make_unique<Sequence>("p", std::move(one)));
            Root root(std::move(parent), nullptr);
            root.Tick(TickContext{});
            const std::string where = std::string(c.what) + (selector ? " under a selector" : " under a sequence");
            EXPECT_EQ(decorator->GetStatus(), selector ? c.underSelector : c.underSequence) << where;
            if (c.withChild)
            {
                EXPECT_EQ(lp->ticks, 1) << where;
                // The decorator changes only its own answer. The inverter over a success reports
                // failure while the leaf below still holds success.
                EXPECT_EQ(lp->GetStatus(), c.child) << where << ": the child's last status is kept";
            }
        }
    }
}

TEST_F(BehaviourKindsTest, NodesTakeTheirOwnNames)
{
    // The nodes are only asked for their names and never ticked, so a null creature is enough.
    AI* none = nullptr;
    struct Row
    {
        NodePtr node;
        const char* name;
    };
    // A row owns its node and cannot be copied, so the loop below takes the rows by reference.
    Row cases[] = {
        {std::make_unique<Continue>(nullptr), "Continue"},
        {std::make_unique<SuccesRunning>(nullptr), "SuccesRunning"},
        {std::make_unique<Succes>(nullptr), "Succes"},
        {std::make_unique<Inverter>(nullptr), "Inverter"},
        {std::make_unique<Case>(1.0f, nullptr), "Case"},
        {std::make_unique<TimeOut>(1.0f, nullptr), "TimeOut"},
        {std::make_unique<CheckState>(1), "CheckState"},
        {std::make_unique<Behaviour::SetState>(1), "SetState"},
        {std::make_unique<AiSetState>(none, 1), "AiSetState"},
        {std::make_unique<CheckVariable>("v", SimpleVariant(int32_t(1)), kEqual), "CheckVariable"},
        {std::make_unique<Behaviour::SetVariable>("v", SimpleVariant(int32_t(1))), "SetVariable"},
        {std::make_unique<UsingAni>(none, 1, true), "UsingAni"},
        {std::make_unique<WaitForAniDone>(none, 1), "WaitForAniDone"},
        {std::make_unique<WaitForAniEvent>(none, 1, String("e")), "WaitForAniEvent"},
        {std::make_unique<Sequence>(nullptr, nullptr), "Sequence"},
        {std::make_unique<Selector>(nullptr, nullptr), "Selector"},
    };
    for (const Row& c : cases)
        EXPECT_EQ(c.node->GetName(), c.name);
    Root root(nullptr, nullptr);
    EXPECT_EQ(root.GetName(), "Root");
    EXPECT_EQ(root.Tick(TickContext{}), kFailure) << "a root without a child fails";
    // The failing tick does not end the root: it stays started.
    EXPECT_TRUE(root.IsStarted());
}

TEST_F(BehaviourKindsTest, TimedNodesDrawTheirIntervalAtStartFromTheSetClock)
{
    // The interval is the integer part of the drawn seconds in milliseconds.
    Random::Seed(3);
    // The same seed is set twice, so r is the very number that DrawWaitMilliseconds draws in
    // between, and the expected value can be worked out beside it.
    const float r = Random::Float();
    Random::Seed(3);
    const int64_t drawn = DrawWaitMilliseconds(1.0f, 0.001f);
    // The spread lies half below and half above the base. For 1.0 s and 0.001 s the draw falls
    // between 999.5 and 1000.5 ms, and the cast cuts it to 999 or 1000.
    EXPECT_EQ(drawn, static_cast<int64_t>((1.0f - 0.0005f + r * 0.001f) * 1000.0f));
    EXPECT_EQ(DrawWaitMilliseconds(0.0009f, 0.0f), 0) << "0.9 ms is 0, not rounded up";
    EXPECT_EQ(DrawWaitMilliseconds(1.9999f, 0.0f), 1999);

    // A time-out of 60 s ends between 58.5 s and 61.5 s after its start even while its child runs.
    int64_t shortest = 1 << 30, longest = 0;
    // A single draw could fall inside the limits by chance, so the extremes of a hundred are
    // checked.
    for (int run = 0; run < 100; ++run)
    {
        auto child = std::make_unique<Scripted>(kRunning);
        TimeOut timeOut(60.0f, std::move(child));
        // There is no root here to start the node, and the end time is set only by Start.
        timeOut.Start();
        const int64_t length = timeOut.GetEndTime() - s_now;
        shortest = std::min(shortest, length);
        longest = std::max(longest, length);
        // The clock is put back at the end of the run, so the jumps of a minute do not add up. In
        // between, the tick one millisecond before the end still runs and the tick exactly at the
        // end succeeds, although the child never finishes.
        const int64_t start = s_now;
        s_now = timeOut.GetEndTime() - 1;
        EXPECT_EQ(timeOut.Tick(TickContext{}), kRunning);
        s_now = timeOut.GetEndTime();
        EXPECT_EQ(timeOut.Tick(TickContext{}), kSuccess);
        s_now = start;
    }
    EXPECT_GE(shortest, 58500);
    EXPECT_LT(longest, 61500);

    // A wait with no spread is running until its deadline and a success at it.
    Wait wait("w", 2.0f, 0.0f);
    wait.Start();
    // Two seconds are 2000 ms: 1999 is one short, and the one added below reaches the deadline,
    // which already counts as over.
    s_now += 1999;
    EXPECT_EQ(wait.Tick(TickContext{}), kRunning);
    s_now += 1;
    EXPECT_EQ(wait.Tick(TickContext{}), kSuccess);

    // A frame-time wait of 5 s with a spread of 2.5 s runs between 3.75 s and 6.25 s.
    for (int run = 0; run < 100; ++run)
    {
        // Half of the 2.5 s spread, 1.25 s, goes to each side of the 5 s. The remaining time is
        // held in seconds and is used up by the frame times, not by the clock.
        WaitDelta delta("d", 5.0f, 2.5f);
        delta.Start();
        EXPECT_GE(delta.GetRemaining(), 3.75f);
        EXPECT_LT(delta.GetRemaining(), 6.25f);
    }
    // A function wait takes its length at each start; without a function none.
    float length = 0.3f;
    // The length is read through the reference when the node starts, not when it is made.
    WaitDeltaFn fn("f", [&length] { return length; });
    fn.Start();
    // The first tick leaves 0.1 s of the 0.3 s, so the node runs. The second takes more than is
    // left and ends it.
    EXPECT_EQ(fn.Tick(TickContext{0.2f}), kRunning);
    EXPECT_EQ(fn.Tick(TickContext{0.2f}), kSuccess);
    WaitDeltaFn empty("f", nullptr);
    empty.Start();
    // The length is zero without a function, so even a frame of no time finishes the wait.
    EXPECT_EQ(empty.Tick(TickContext{0.0f}), kSuccess);
}

TEST_F(BehaviourKindsTest, AServiceCallsItsFunctionWhenItsTimeComesAndStartsAgain)
{
    int calls = 0;
    auto child = std::make_unique<Scripted>(kRunning);
    Scripted* cp = child.get();
    // With a spread of zero the call is due exactly 2000 ms after the start, which lets the test
    // stand on both sides of that moment.
    Root root(std::make_unique<Service>(
                  "svc", std::move(child), [&calls] { ++calls; }, 2.0f, 0.0f),
              nullptr);
    root.Tick(TickContext{});
    EXPECT_EQ(calls, 0) << "the root's start drew the first call time";
    s_now += 1999;
    root.Tick(TickContext{});
    EXPECT_EQ(calls, 0);
    s_now += 1;
    // At 2000 ms the function is called once and the service starts again, and with it the child,
    // whose start count goes from one to two though it was running all the time.
    root.Tick(TickContext{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cp->starts, 2);
    // Its time has come as well after 5 s, so the missing function must be passed over rather than
    // called.
    Root empty(std::make_unique<Service>("svc", nullptr, nullptr, 1.0f, 0.0f), nullptr);
    s_now += 5000;
    EXPECT_EQ(empty.Tick(TickContext{}), kFailure) << "an empty function and no child";
}

TEST_F(BehaviourKindsTest, ATimeOutKeepsTheRootFromTheNodesBelowIt)
{
    StateMachine<NodeStatus> machine;
    // The machine is in state kSuccess, which both checks ask for, so whether they succeed depends
    // only on whether they reach the machine through a root.
    machine.Reset(kSuccess, 4);
    auto check = std::make_unique<CheckState>(kSuccess);
    CheckState* cp = check.get();
    auto direct = std::make_unique<CheckState>(kSuccess);
    CheckState* dp = direct.get();
    std::vector<NodePtr> two;
    // The same check stands once below a time-out and once directly below the parallel; the only
    // difference between them is the node in between.
    two.push_back(std::make_unique<TimeOut>(10.0f, std::move(check)));
    two.push_back(std::move(direct));
    // With both counts at zero the parallel decides nothing and ticks both children, so the
    // failing check does not hide the other.
    Root root(std::make_unique<Parallel>("", std::move(two), 0, 0), &machine);
    root.Tick(TickContext{});
    EXPECT_EQ(cp->GetRoot(), nullptr);
    EXPECT_EQ(cp->GetStatus(), kFailure) << "without a root a state check fails";
    EXPECT_EQ(dp->GetStatus(), kSuccess);
}

TEST_F(BehaviourKindsTest, CodeLeavesWithoutACallableRaiseABadFunctionCall)
{
    // The empty function is accepted when the leaf is made; the exception comes only from the tick
    // that calls it.
    Action action("a", std::function<void()>());
    EXPECT_THROW(action.Tick(TickContext{}), std::bad_function_call);
    Condition condition("c", std::function<bool()>());
    EXPECT_THROW(condition.Tick(TickContext{}), std::bad_function_call);

    float seen = 0.0f;
    // A callable that takes the context and returns a status decides the leaf's answer itself,
    // here a running one.
    Action timed("a", [&seen](TickContext context) {
        seen = context.dt;
        return kRunning;
    });
    EXPECT_EQ(timed.Tick(TickContext{0.25f}), kRunning);
    EXPECT_FLOAT_EQ(seen, 0.25f);
    // The bool becomes success or failure; a condition has no running answer here.
    Condition byContext("c", [](TickContext context) { return context.dt > 0.1f; });
    EXPECT_EQ(byContext.Tick(TickContext{0.2f}), kSuccess);
    EXPECT_EQ(byContext.Tick(TickContext{0.0f}), kFailure);
}

TEST_F(BehaviourKindsTest, VariablesAreMadeEmptyWhenReadAndSetWithARoot)
{
    // For a variable that was never set, the check fails with each operator code from 0 to 6.
    for (int32_t op : {1, 2, 3, 4, 5, 0, 6})
    {
        // An empty variable equals none of these: not zero, not false, and not even an empty
        // reference value.
        for (SimpleVariant reference : {SimpleVariant(), SimpleVariant(int32_t(0)), SimpleVariant(false)})
        {
            auto check = std::make_unique<CheckVariable>("never set", reference, op);
            Root root(std::move(check), nullptr);
            EXPECT_EQ(root.Tick(TickContext{}), kFailure) << op;
            // Looking the variable up adds it to the root's table, so after a mere read there is
            // an entry of type None.
            ASSERT_EQ(root.GetVariables().count("never set"), 1u);
            EXPECT_EQ(root.GetVariables().at("never set").type, SimpleVariant::None);
        }
    }
    std::vector<NodePtr> steps;
    steps.push_back(std::make_unique<Behaviour::SetVariable>("phase", SimpleVariant(int32_t(2))));
    // This form hands the value to a function instead of comparing it by an operator code.
    steps.push_back(std::make_unique<CheckVariable>("phase", [](const SimpleVariant& v) { return v.AsInt(0) == 2; }));
    Root root(std::make_unique<Sequence>("", std::move(steps)), nullptr);
    // The old value 1 would fail the check. The sequence succeeds only if its first step has
    // written 2 before the second one reads, within the same tick.
    root.SetVariable("phase", SimpleVariant(int32_t(1)));
    EXPECT_EQ(root.Tick(TickContext{}), kSuccess);
    // Variables live in the root, so without one there is nowhere to write and the node fails.
    Behaviour::SetVariable orphan("v", SimpleVariant(int32_t(1)));
    EXPECT_EQ(orphan.Tick(TickContext{}), kFailure);
}

// Adds a creature with animations at 0, 1 and 3. Entry 2 is left empty and index 4 lies beyond the
// list, for the rows that ask for an animation that is not there.
class AnimationNodesTest : public BehaviourKindsTest
{
protected:
    void SetUp() override
    {
        // The base sets the clock and the seed, also when a test calls SetUp again for a row.
        BehaviourKindsTest::SetUp();
        creature = std::make_unique<AI>(String("probe"), nullptr);
        creature->GetAnimations().resize(4);
        for (int i : {0, 1, 3})
        {
            anims[i] = new FakeAnimation();
            // The creature's reference keeps the animation alive. The pointer in anims is for
            // looking at it and is renewed together with the creature.
            creature->GetAnimations()[i] = Ref<IAnimation>(anims[i]);
        }
    }
    std::unique_ptr<AI> creature;
    // Entry 2 stays null, so it has to be tested before use.
    FakeAnimation* anims[4] = {};
};

TEST_F(AnimationNodesTest, UsingAniPlaysAnAnimationUnlessItIsCurrentAndStillPlaying)
{
    struct Row
    {
        const char* what;
        int32_t current;
        bool currentFinished;
        int32_t index;
        bool loop;
        NodeStatus expected;
        int plays; // plays of the asked animation
    };
    // A finished animation is started again only when it is to loop; asked to play once, it counts
    // as done and is left alone. An index with no animation behind it fails.
    const Row cases[] = {
        {"another animation", 0, false, 1, true, kSuccess, 1},
        {"current and playing", 1, false, 1, true, kSuccess, 0},
        {"current, finished, looping", 1, true, 1, true, kSuccess, 1},
        {"current, finished, once", 1, true, 1, false, kSuccess, 0},
        {"negative index", 0, false, -1, true, kFailure, 0},
        {"beyond the list", 0, false, 4, true, kFailure, 0},
        {"empty entry", 0, false, 2, true, kFailure, 0},
    };
    for (const Row& c : cases)
    {
        // A fresh creature and fresh animations for each row, so the play counts start at zero.
        SetUp();
        creature->SetAnimationIndex(c.current);
        anims[c.current]->finished = c.currentFinished;
        UsingAni node(creature.get(), c.index, c.loop);
        EXPECT_EQ(node.Tick(TickContext{}), c.expected) << c.what;
        // The rows with a bad index have no animation to look at, so for them only the status is
        // checked.
        if (c.index >= 0 && c.index < 4 && anims[c.index])
        {
            EXPECT_EQ(anims[c.index]->plays, c.plays) << c.what;
            if (c.plays)
            {
                EXPECT_EQ(creature->GetAnimationIndex(), c.index) << c.what;
                EXPECT_EQ(anims[c.index]->looping, c.loop) << c.what;
            }
        }
    }
    // The function's answer goes before the fixed index: 0 is given, yet animation 3 plays.
    UsingAni byFunction(creature.get(), 0, false, [] { return 3; });
    EXPECT_EQ(byFunction.Tick(TickContext{}), kSuccess);
    EXPECT_EQ(creature->GetAnimationIndex(), 3);
    UsingAni alone(nullptr, 0, false);
    EXPECT_EQ(alone.Tick(TickContext{}), kFailure);
}

TEST_F(AnimationNodesTest, WaitForAniDoneRunsWhileTheAnimationPlays)
{
    struct Row
    {
        const char* what;
        int32_t current;
        int32_t index;
        bool finished;
        NodeStatus expected;
    };
    // Index -1 means whatever animation is current; another negative index such as -5 means none.
    // A named animation is waited for even when it is not the current one. Where there is nothing
    // to wait for the node succeeds, so a missing animation cannot hold a tree up.
    const Row cases[] = {
        {"the current one playing", 1, -1, false, kRunning}, {"the current one finished", 1, -1, true, kSuccess},
        {"no current animation", -1, -1, false, kSuccess},   {"a named one playing", 0, 1, false, kRunning},
        {"a named one finished", 0, 1, true, kSuccess},      {"an empty entry", 0, 2, false, kSuccess},
        {"beyond the list", 0, 9, false, kSuccess},          {"another negative index", 1, -5, false, kSuccess},
    };
    for (const Row& c : cases)
    {
        SetUp();
        creature->SetAnimationIndex(c.current);
        // Only animation 1 is waited for in the rows that find one, so the flag is set on it
        // alone.
        anims[1]->finished = c.finished;
        WaitForAniDone node(creature.get(), c.index);
        EXPECT_EQ(node.Tick(TickContext{}), c.expected) << c.what;
    }
    WaitForAniDone alone(nullptr, 1);
    EXPECT_EQ(alone.Tick(TickContext{}), kSuccess);
}

TEST_F(AnimationNodesTest, WaitForAniEventTakesEachEventOnce)
{
    struct Row
    {
        const char* what;
        int32_t current;
        int32_t index;
        bool paused;
        bool finished;
        const char* event;
        NodeStatus expected;
    };
    // The node fails when the asked animation cannot send the event now, because another one plays
    // or it is paused or finished. With no current animation, or an empty entry as the current
    // one, it keeps running instead. Index -1 accepts the event from whichever animation is
    // current.
    const Row cases[] = {
        {"the event", 1, 1, false, false, "jump_begin", kSuccess},
        {"any animation", 1, -1, false, false, "jump_begin", kSuccess},
        {"another event", 1, 1, false, false, "jump_end", kRunning},
        {"no event yet", 1, 1, false, false, "", kRunning},
        {"another animation plays", 0, 1, false, false, "jump_begin", kFailure},
        {"paused", 1, 1, true, false, "jump_begin", kFailure},
        {"finished", 1, 1, false, true, "jump_begin", kFailure},
        {"no current animation", -1, -1, false, false, "jump_begin", kRunning},
        {"an empty entry", 2, -1, false, false, "jump_begin", kRunning},
    };
    for (const Row& c : cases)
    {
        SetUp();
        creature->SetAnimationIndex(c.current);
        anims[1]->paused = c.paused;
        anims[1]->finished = c.finished;
        anims[1]->SetEvent(String(c.event));
        WaitForAniEvent node(creature.get(), c.index, String("jump_begin"));
        EXPECT_EQ(node.Tick(TickContext{}), c.expected) << c.what;
        // Taking the event also clears it. Left in the animation, the same event would answer the
        // second tick, and so the next jump, at once.
        if (c.expected == kSuccess)
        {
            EXPECT_TRUE(anims[1]->event.empty()) << c.what << ": the event is cleared when taken";
            EXPECT_EQ(node.Tick(TickContext{}), kRunning) << c.what << ": and taken only once";
        }
    }
    // Unlike UsingAni, which fails without a creature, this node goes on waiting.
    WaitForAniEvent alone(nullptr, 1, String("jump_begin"));
    EXPECT_EQ(alone.Tick(TickContext{}), kRunning);
}

TEST_F(AnimationNodesTest, AiSetStateSetsTheMovementStateAndAlwaysSucceeds)
{
    AiSetState node(creature.get(), 5);
    EXPECT_EQ(node.Tick(TickContext{}), kSuccess);
    EXPECT_EQ(creature->GetState(), 5);
    // Without a creature there is no state to set, but the success is the same, so a sequence goes
    // on past this node.
    AiSetState alone(nullptr, 5);
    EXPECT_EQ(alone.Tick(TickContext{}), kSuccess);
}
} // namespace behaviourkindstest
