// The behaviour-tree kinds beyond the base ones: the resuming sequence, the selector, the
// weighted switch, the decorators that steer their parent, the service, and the variable nodes.
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace behaviournodestest
{
using namespace Behaviour;

// Time in milliseconds that FakeClock hands out. It stands still until a test adds to it, so how
// much time passes between two ticks is exact.
int64_t s_now = 0;
int64_t FakeClock() { return s_now; }

// A leaf that answers a scripted status and counts its ticks and Prepare calls.
class Scripted : public Node
{
public:
    explicit Scripted(NodeStatus answer) : Node("scripted"), status(answer) {}
    NodeStatus Tick(TickContext) override
    {
        ++ticks;
        return status;
    }
    // Node::Start runs first so that the base class still does its own start work. The counter
    // then shows how often a parent has prepared this leaf, which tells a resumed run from a fresh
    // one.
    void Start() override
    {
        Node::Start();
        ++prepares;
    }
    // Public so that a test can change the answer between two ticks through a raw pointer, after
    // the tree has taken ownership of the leaf.
    NodeStatus status;
    int ticks = 0;
    int prepares = 0;
};

// Builds a child list from move-only pointers, which a braced initializer list could not hold
// because its elements are copied. The comma fold pushes from left to right, so argument order is
// child order. Named pointers must be passed with std::move.
template <class... Nodes>
std::vector<NodePtr> List(Nodes&&... nodes)
{
    std::vector<NodePtr> list;
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

class BehaviourNodesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_now = 1000000;
        SetWallClock(&FakeClock);
        // A fixed seed gives the same draws on every run, which the counted draws of the weighted
        // switch rely on.
        Random::Seed(5);
    }
    // Drops the fake clock, so that it does not stay installed for tests that run later in the
    // same process.
    void TearDown() override { SetWallClock(nullptr); }
};

TEST_F(BehaviourNodesTest, AMemSequenceResumesAtItsRunningChildUntilPreparedAgain)
{
    auto a = std::make_unique<Scripted>(kSuccess);
    auto b = std::make_unique<Scripted>(kRunning);
    // Raw pointers are taken before the moves below. They stay valid as long as the root that ends
    // up owning the nodes.
    Scripted* ap = a.get();
    Scripted* bp = b.get();
    auto memory = std::make_unique<MemSequence>("m", List(std::move(a), std::move(b)));
    MemSequence* mp = memory.get();
    // The outer sequence matters: it is the parent that prepares the finished MemSequence again,
    // which sends it back to its first child.
    Root root("Root", nullptr, std::make_unique<Sequence>("outer", List(std::move(memory))));
    // The first tick passes the succeeding child and stops at the running one, index 1. Ticks two
    // and three enter directly at index 1, hence one tick for the first child against three for
    // the second.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(root.Tick(TickContext{0.1f}), kRunning);
    EXPECT_EQ(ap->ticks, 1);
    EXPECT_EQ(bp->ticks, 3);
    EXPECT_EQ(mp->GetResumeIndex(), 1u);
    bp->status = kSuccess;
    EXPECT_EQ(root.Tick(TickContext{0.1f}), kSuccess);
    EXPECT_EQ(root.Tick(TickContext{0.1f}), kSuccess);
    EXPECT_EQ(ap->ticks, 2) << "finished, the sequence was prepared again and starts over";
}

TEST_F(BehaviourNodesTest, AMemSequenceWalksItsChildrenByTheirStatusesAndKeepsItsIndexOnFailure)
{
    // Three children, the first running at the first tick and succeeding at the second: what the
    // second tick answers, the later children's ticks and the index kept for the next tick.
    struct Case
    {
        NodeStatus b, c;
        NodeStatus expected;
        int bTicks, cTicks;
        // The index after the second tick. It moves to a child that answers running. A failure
        // leaves it where the tick began, so with success then failure it is still 0 although the
        // child at index 2 failed.
        size_t resume;
    };
    // Read the second row as follows: the first child now succeeds, b succeeds, c runs, so the
    // sequence runs and will resume at 2. In the fourth row b fails, so c gets no tick.
    const Case cases[] = {
        {kSuccess, kSuccess, kSuccess, 1, 1, 0}, {kSuccess, kRunning, kRunning, 1, 1, 2},
        {kSuccess, kFailure, kFailure, 1, 1, 0}, {kFailure, kSuccess, kFailure, 1, 0, 0},
        {kRunning, kSuccess, kRunning, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        auto a = std::make_unique<Scripted>(kRunning);
        auto b = std::make_unique<Scripted>(c.b);
        auto last = std::make_unique<Scripted>(c.c);
        Scripted* ap = a.get();
        Scripted* bp = b.get();
        Scripted* cp = last.get();
        MemSequence sequence("Sequence", List(std::move(a), std::move(b), std::move(last)));
        // No parent prepares this sequence, so the test starts it by hand.
        sequence.Start();
        EXPECT_EQ(sequence.Tick(TickContext{}), kRunning);
        EXPECT_EQ(bp->ticks, 0);
        // Until here the first child was running, which held the sequence at index 0 and kept b
        // from being ticked. Its success lets the second tick walk on within the same call.
        ap->status = kSuccess;
        EXPECT_EQ(sequence.Tick(TickContext{}), c.expected);
        EXPECT_EQ(ap->ticks, 2);
        EXPECT_EQ(bp->ticks, c.bTicks);
        EXPECT_EQ(cp->ticks, c.cTicks);
        EXPECT_EQ(sequence.GetResumeIndex(), c.resume);
    }

    // Stopped at its second child, which then fails: the next tick begins at that child again.
    auto a = std::make_unique<Scripted>(kSuccess);
    auto b = std::make_unique<Scripted>(kRunning);
    Scripted* ap = a.get();
    Scripted* bp = b.get();
    MemSequence sequence("Sequence", List(std::move(a), std::move(b)));
    sequence.Start();
    EXPECT_EQ(sequence.Tick(TickContext{}), kRunning);
    bp->status = kFailure;
    EXPECT_EQ(sequence.Tick(TickContext{}), kFailure);
    EXPECT_EQ(sequence.GetResumeIndex(), 1u);
    // Nothing has started the sequence since it failed, so the kept index 1 still applies and the
    // second child gets its third tick.
    EXPECT_EQ(sequence.Tick(TickContext{}), kFailure);
    EXPECT_EQ(ap->ticks, 1) << "the first child is not run again";
    EXPECT_EQ(bp->ticks, 3);
    sequence.Start();
    EXPECT_EQ(sequence.GetResumeIndex(), 0u) << "a start begins anew";
}

TEST_F(BehaviourNodesTest, AConditionRunSucceedsWhenItsPredicateHoldsAndOtherwiseRunsNeverFailing)
{
    bool holds = false;
    // The explicit std::function type says which predicate signature is meant, the one without
    // arguments here and the one with the tick context below. Both lambdas capture by reference,
    // so changing holds changes the next answer.
    ConditionRun plain("", std::function<bool()>([&] { return holds; }));
    float seen = -1.0f;
    ConditionRun timed("", std::function<bool(TickContext)>([&](TickContext time) {
                           seen = time.dt;
                           return holds;
                       }));
    // The last row returns to false after a success: the node asks its predicate anew at each tick
    // and does not hold on to an earlier success.
    const struct
    {
        bool holds;
        NodeStatus expected;
    } cases[] = {{false, kRunning}, {true, kSuccess}, {false, kRunning}};
    for (const auto& c : cases)
    {
        holds = c.holds;
        EXPECT_EQ(plain.Tick(TickContext{0.5f}), c.expected) << c.holds;
        EXPECT_EQ(timed.Tick(TickContext{0.25f}), c.expected) << c.holds;
        EXPECT_FLOAT_EQ(seen, 0.25f) << "the tick's arguments reach the predicate";
    }
}

TEST_F(BehaviourNodesTest, ASelectorStopsAtTheFirstChildThatDoesNotFail)
{
    struct Case
    {
        NodeStatus a, b, expected;
        int bTicks;
    };
    // A zero in the last column means the second child was not reached. Running stops the walk
    // just as success does, so in the third row b is left alone although it would succeed.
    const Case cases[] = {
        {kFailure, kSuccess, kSuccess, 1},
        {kSuccess, kFailure, kSuccess, 0},
        {kRunning, kSuccess, kRunning, 0},
        {kFailure, kFailure, kFailure, 1},
    };
    for (const Case& c : cases)
    {
        auto b = std::make_unique<Scripted>(c.b);
        Scripted* bp = b.get();
        Root root("Root", nullptr,
                  std::make_unique<Selector>("s", List(std::make_unique<Scripted>(c.a), std::move(b))));
        EXPECT_EQ(root.Tick(TickContext{}), c.expected);
        EXPECT_EQ(bp->ticks, c.bTicks);
    }
    // Without children nothing can stop the walk, and the selector ends on failure.
    Root empty("Root", nullptr, std::make_unique<Selector>("s", std::vector<NodePtr>{}));
    EXPECT_EQ(empty.Tick(TickContext{}), kFailure);
}

TEST_F(BehaviourNodesTest, AWeightSwitchDrawsByWeightAndFailsWithoutAPositiveOne)
{
    // Case is the behaviour-tree node here. The other tests that declare a local struct Case hide
    // that name within their own bodies.
    auto makeCase = [](float weight, NodeStatus status) {
        return std::make_unique<Case>("case", std::make_unique<Scripted>(status), weight);
    };
    // Both children would succeed, so the failure can only come from the switch finding no weight
    // above zero to draw from.
    Root zero("Root", nullptr,
              std::make_unique<WeightSwitch>("w", List(makeCase(0.0f, kSuccess), makeCase(0.0f, kSuccess))));
    EXPECT_EQ(zero.Tick(TickContext{}), kFailure);

    // The case is given only the address of this stack object, so it must outlive the tree; being
    // declared before the root, it is destroyed after it.
    Scripted never(kFailure);
    auto guarded = makeCase(1.0f, kSuccess);
    // The condition answers failure, which rules the case out despite its weight of 1 and leaves
    // the switch nothing to draw.
    guarded->SetCondition(&never);
    Root refused("Root", nullptr, std::make_unique<WeightSwitch>("w", List(std::move(guarded))));
    EXPECT_EQ(refused.Tick(TickContext{}), kFailure);

    auto heavy = makeCase(3.0f, kSuccess);
    auto light = makeCase(1.0f, kFailure);
    Node* heavyNode = heavy.get();
    // The light case comes first, so a switch that merely took its first child would be counted as
    // zero heavy draws.
    auto weightSwitch = std::make_unique<WeightSwitch>("w", List(std::move(light), std::move(heavy)));
    WeightSwitch* ws = weightSwitch.get();
    Root root("Root", nullptr, std::move(weightSwitch));
    int heavyDraws = 0;
    // Both cases finish within their tick, so each tick makes a new draw. Weight 3 of a total of 4
    // gives about 300 heavy draws in 400; the standard deviation is near 9, so the bounds of 240
    // and 360 leave wide room.
    for (int i = 0; i < 400; ++i)
    {
        root.Tick(TickContext{});
        heavyDraws += ws->GetChosen() == heavyNode ? 1 : 0;
    }
    EXPECT_GT(heavyDraws, 240);
    EXPECT_LT(heavyDraws, 360);
}

TEST_F(BehaviourNodesTest, DecoratorsAnswerByTheirChildAndTheirParent)
{
    struct Case
    {
        const char* what;
        // A factory rather than a node, because each row is built twice, once under each kind of
        // parent, and the parent takes ownership.
        std::function<NodePtr(NodePtr)> make;
        NodeStatus child;
        NodeStatus underSequence;
        NodeStatus underSelector;
    };
    // Inverter and Succes answer alike under both parents. Continue and ResultMemory answer
    // whatever makes the parent go on to its next child: success under a sequence, failure under a
    // selector. A running child stays running in the rows that try it.
    const Case cases[] = {
        {"inverter", [](NodePtr c) { return std::make_unique<Inverter>("i", std::move(c)); }, kSuccess, kFailure,
         kFailure},
        {"inverter running", [](NodePtr c) { return std::make_unique<Inverter>("i", std::move(c)); }, kRunning,
         kRunning, kRunning},
        {"succes", [](NodePtr c) { return std::make_unique<Succes>("s", std::move(c)); }, kFailure, kSuccess, kSuccess},
        {"succes running", [](NodePtr c) { return std::make_unique<SuccesRunning>("s", std::move(c)); }, kRunning,
         kRunning, kRunning},
        {"continue", [](NodePtr c) { return std::make_unique<Continue>("c", std::move(c)); }, kSuccess, kSuccess,
         kFailure},
        {"result memory", [](NodePtr c) { return std::make_unique<ResultMemory>("r", std::move(c)); }, kFailure,
         kSuccess, kFailure},
    };
    for (const Case& c : cases)
    {
        for (bool selector : {false, true})
        {
            NodePtr node = c.make(std::make_unique<Scripted>(c.child));
            Node* decorator = node.get();
            NodePtr parent = selector ? NodePtr(std::make_unique<Selector>("p", List(std::move(node))))
                                      : NodePtr(std::make_unique<Sequence>("p", List(std::move(node))));
            Root root("Root", nullptr, std::move(parent));
            root.Tick(TickContext{});
            // The decorator's own status is read instead of the root's result, which would be the
            // answer of the parent.
            EXPECT_EQ(decorator->GetStatus(), selector ? c.underSelector : c.underSequence)
                << c.what << (selector ? " under a selector" : " under a sequence");
            // The text has to match the name in the table, since it selects the row whose child
            // result must also reach the root unchanged.
            if (std::string(c.what) == "result memory")
            {
                EXPECT_EQ(root.GetLastResult(), c.child);
            }
        }
    }
    // A result memory without a child fails under any parent and remembers the failure.
    for (bool selector : {false, true})
    {
        NodePtr node = std::make_unique<ResultMemory>("r", nullptr);
        Node* memory = node.get();
        NodePtr parent = selector ? NodePtr(std::make_unique<Selector>("p", List(std::move(node))))
                                  : NodePtr(std::make_unique<Sequence>("p", List(std::move(node))));
        Root root("Root", nullptr, std::move(parent));
        // Set to the opposite value first, so that the failure found afterwards must have been
        // written by this tick.
        root.SetLastResult(kSuccess);
        root.Tick(TickContext{});
        EXPECT_EQ(memory->GetStatus(), kFailure) << selector;
        EXPECT_EQ(root.GetLastResult(), kFailure) << selector;
    }
}

TEST_F(BehaviourNodesTest, TimeOutSucceedsWhenItsTimeRunsOutAndAServiceResetsItsSubtreeWhenItFires)
{
    Root timeOut("Root", nullptr, std::make_unique<TimeOut>("t", 2.0f, std::make_unique<Scripted>(kRunning)));
    EXPECT_EQ(timeOut.Tick(TickContext{}), kRunning);
    // 2.1 s is past the 2 s limit. The child still answers running, so the success comes from the
    // time-out itself.
    s_now += 2100;
    EXPECT_EQ(timeOut.Tick(TickContext{}), kSuccess);

    int calls = 0;
    auto child = std::make_unique<Scripted>(kRunning);
    Scripted* cp = child.get();
    Root root("Root", nullptr,
              std::make_unique<Service>(
                  "svc", std::move(child), [&calls] { ++calls; }, 1.0f, 0.0f));
    // The first tick only begins the one-second interval: no call yet, and the child is prepared
    // once.
    root.Tick(TickContext{});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(cp->prepares, 1);
    s_now += 500;
    root.Tick(TickContext{});
    EXPECT_EQ(calls, 0);
    // 500 and 600 ms add up to 1100 ms since the first tick, past the interval, so this tick makes
    // the call.
    s_now += 600;
    root.Tick(TickContext{});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cp->prepares, 2) << "the child was prepared again with the service";
}

TEST_F(BehaviourNodesTest, VariableChecksCompareOnlyValuesOfOneTag)
{
    struct Case
    {
        SimpleVariant value;
        SimpleVariant reference;
        int32_t op;
        NodeStatus expected;
    };
    // Integer 3 against float 3.0 fails for equality and for greater-or-equal alike, as the tags
    // differ. In the last row the values match, but 9 is no known operator, and that is a failure
    // too.
    const Case cases[] = {
        {SimpleVariant(int32_t(3)), SimpleVariant(int32_t(3)), kEqual, kSuccess},
        {SimpleVariant(int32_t(-2)), SimpleVariant(int32_t(3)), kLess, kSuccess},
        {SimpleVariant(3.5f), SimpleVariant(3.0f), kGreater, kSuccess},
        {SimpleVariant("abc"), SimpleVariant("abd"), kLessOrEqual, kSuccess},
        {SimpleVariant(int32_t(3)), SimpleVariant(3.0f), kEqual, kFailure},
        {SimpleVariant(int32_t(3)), SimpleVariant(3.0f), kGreaterOrEqual, kFailure},
        {SimpleVariant(int32_t(3)), SimpleVariant(int32_t(3)), 9, kFailure},
    };
    for (const Case& c : cases)
    {
        auto set = std::make_unique<Behaviour::SetVariable>("set", "v", c.value);
        auto check = std::make_unique<CheckVariable>("check", "v", c.reference, c.op);
        CheckVariable* cp = check.get();
        // Setter and check share the root's variables. The setter comes first and has to succeed,
        // otherwise the sequence would not reach the check in this tick.
        Root root("Root", nullptr, std::make_unique<Sequence>("s", List(std::move(set), std::move(check))));
        root.Tick(TickContext{});
        EXPECT_EQ(cp->GetStatus(), c.expected) << c.op;
    }
    Root root("Root", nullptr, std::make_unique<CheckVariable>("check", "missing", SimpleVariant(), kEqual));
    root.Tick(TickContext{});
    EXPECT_EQ(root.GetVariables().count("missing"), 1u) << "a read makes the variable";
    // Ticked without a root there are no variables to look in, and the check answers failure.
    CheckVariable orphan("check", "v", SimpleVariant(), kEqual);
    EXPECT_EQ(orphan.Tick(TickContext{}), kFailure);
}
} // namespace behaviournodestest
