// The monster task catalogue on a creature in a small world: the go-to's endings (walk done,
// interrupted, search failed), digging (an empty cell, the shared strike of several diggers, the
// dig tracker's record), the one-step tasks, the waits and the direct moves.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AI_TaskDig.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/world/CellMarks.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace taskcataloguetest
{
using testsupport::Bytes;
using testsupport::MemoryByteStream;

// Counts the callbacks a task hands back.
struct Calls
{
    int arrived = 0;
    int failed = 0;
    // A task holds these bound to their object by plain pointer, so a Calls has to outlive the
    // task it is given to.
    void Arrived() { ++arrived; }
    void Failed() { ++failed; }
};

class TaskCatalogueTest : public worldtest::GridTableTest
{
protected:
    // The tests paint the grid before calling this, because the creature is put on one of its
    // cells at once.
    std::unique_ptr<AI> Make(int32_t x, int32_t y)
    {
        auto creature = std::make_unique<AI>(String("probe"), &world);
        creature->SetSize(20, 30);
        creature->SetCell(x, y);
        return creature;
    }
    float CellMarkStrength(int32_t x, int32_t y)
    {
        const CellMark* mark = world.GetCellMarks().Find(world.CellToIndex(x, y));
        // -1 stands for a cell without a mark, which keeps it apart from a mark worn down to 0.
        return mark ? mark->strength : -1.0f;
    }
};

// The creature's state and activity are set by hand after the start, so one update is enough to
// see how the go-to judges them. The callback count matters as much as the result: it runs for the
// changed activity and not for the walk that ended.
TEST_F(TaskCatalogueTest, AGotoEndsWith2WhenTheWalkEndsAnd1WhenItsActivityChanged)
{
    Paint({".....", "#####"});
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t activity;
        int32_t expected;
        int arrived;
    };
    // 21 is the activity given to the go-to below. While the creature still has it, the state
    // decides: 4 goes on and 11 ends the task as done. With activity 3 the task ends as failed
    // although the state is still 4.
    const Case cases[] = {
        {"walking", 4, 21, AI_TaskInterface::kRunning, 0},
        {"walk ended", 11, 21, AI_TaskInterface::kEndDone, 0},
        {"activity changed", 4, 3, AI_TaskInterface::kEndFailed, 1},
    };
    for (const Case& c : cases)
    {
        auto creature = Make(0, 0);
        Calls calls;
        AI_TaskGoto task(creature.get(), new PathMaker(creature.get(), creature->GetPath()), vec2i(4, 0), 21, 1);
        task.SetOnArrived(new Container<Calls, void()>(&calls, &Calls::Arrived));
        ASSERT_EQ(task.Start(), AI_TaskInterface::kStarted);
        EXPECT_EQ(creature->GetState(), AI_TaskGoto::kStateWaitingForPath);
        EXPECT_EQ(task.duration, 180.0f);
        // Drops the search asked for by Start, so that no late result can overwrite the state set
        // by hand on the next line.
        task.CancelRequests();
        creature->SetStateRaw(c.state);
        creature->SetActivity(c.activity);
        EXPECT_EQ(task.Update(0.1f), c.expected) << c.what;
        EXPECT_EQ(calls.arrived, c.arrived) << c.what;
    }
}

TEST_F(TaskCatalogueTest, AFailedSearchRestsTheCreatureAndEndsTheGotoAtItsNextUpdate)
{
    Paint({".....", "#####"});
    auto creature = Make(0, 0);
    Calls calls;
    auto* maker = new PathMaker(creature.get(), new PathContainer());
    // The maker is used by two tasks in turn and read by the test in between, so the test keeps a
    // reference of its own.
    Ref<PathMaker> held(maker);
    AI_TaskGoto task(creature.get(), maker, vec2i(4, 0), 21, 1);
    task.SetOnPathFailed(new Container<Calls, void()>(&calls, &Calls::Failed));
    ASSERT_EQ(task.Start(), AI_TaskInterface::kStarted);
    // The result is reported by hand, so no search has to run and fail for this.
    task.OnPathResult(false, *maker);
    EXPECT_EQ(calls.failed, 1);
    EXPECT_EQ(creature->GetState(), 0);
    // After a failed search the task still ends as done. The callback is what tells the owner
    // about the failure.
    EXPECT_EQ(task.Update(0.1f), AI_TaskInterface::kEndDone);

    // A partial path of two points is walked all the same.
    AI_TaskGoto partial(creature.get(), maker, vec2i(4, 0), 21, 1);
    ASSERT_EQ(partial.Start(), AI_TaskInterface::kStarted);
    // Two points are put into the result by hand. With them even a result reported as failed sets
    // the creature walking, where the empty path above left it in state 0.
    maker->GetContainer()->points = {Ref<PathPoint>(new PathPoint()), Ref<PathPoint>(new PathPoint())};
    partial.OnPathResult(false, *maker);
    EXPECT_EQ(creature->GetState(), AI_TaskGoto::kStateWalking);
    EXPECT_EQ(calls.failed, 1);

    // A go-to without a path maker has nothing to ask and finishes in Start.
    AI_TaskGoto without(creature.get(), nullptr, vec2i(4, 0), 21, 1);
    EXPECT_EQ(without.Start(), AI_TaskInterface::kDoneAtOnce);
}

// The creature stands at (1, 0) between an empty cell on its left and rock on its right, so the
// two digs differ only in what their target cell holds.
TEST_F(TaskCatalogueTest, ADigOnAnEmptyCellEndsInStart)
{
    Paint({"..#", "###"});
    auto creature = Make(1, 0);
    AI_TaskDig empty(creature.get(), vec2i(0, 0), 10, 0);
    EXPECT_EQ(empty.Start(), AI_TaskInterface::kDoneAtOnce);
    AI_TaskDig rock(creature.get(), vec2i(2, 0), 10, 0);
    EXPECT_EQ(rock.Start(), AI_TaskInterface::kStarted);
    // The tracker exists once Start has accepted the target, and it carries the cell to dig.
    ASSERT_TRUE(rock.tracker);
    EXPECT_EQ(rock.tracker->GetTarget(), vec2i(2, 0));
}

// Two creatures dig the same block in every case; only the configured maximum changes. The
// expected loss is worked out with StrikeStrength, so the test checks which digger count and
// factor the strike uses.
TEST_F(TaskCatalogueTest, DiggersOfOneCellShareTheStrikeByTheCrashCount)
{
    Paint({"...", ".#.", "###"});
    Config::Instance()->houseoutblocksdurabilityratio = 100.0f;
    struct Case
    {
        int32_t crashMax;
        int32_t diggers;
        float factor;
    };
    // Diggers and factor are expected values, not settings. Maximums of 2 and 5 both count the two
    // diggers in full, so the count isn't raised to the maximum. A maximum of 1 counts one digger
    // and brings the factor down to 0.5.
    for (const Case& c : {Case{2, 2, 1.0f}, Case{5, 2, 1.0f}, Case{1, 1, 0.5f}})
    {
        // Painted again for each case, so that every strike meets a new block.
        Paint({"...", ".#.", "###"});
        Config::Instance()->monsterscrashmaxcount = c.crashMax;
        auto left = Make(1, 0);
        auto right = Make(1, 0);
        Ref<CanDigs> a(new CanDigs(left.get()));
        Ref<CanDigs> b(new CanDigs(right.get()));
        // Adding the cell puts a creature into the digging state. Both must be digging before the
        // strike, because the strike depends on how many share the cell.
        a->AddDigCell(vec2i(1, 1));
        b->AddDigCell(vec2i(1, 1));
        ASSERT_EQ(left->GetState(), CanDigs::kStateDigging);
        ASSERT_EQ(right->GetState(), CanDigs::kStateDigging);
        a->Update(0.1f);
        const float before = CellMarkStrength(1, 1);
        // The mark must exist with strength left, otherwise the difference below would be taken
        // from the -1 of a missing mark.
        ASSERT_GT(before, 0.0f);
        EXPECT_FALSE(a->StrikeBlock(10.0f));
        EXPECT_NEAR(before - CellMarkStrength(1, 1), CanDigs::StrikeStrength(10.0f, c.diggers, c.factor), 1e-4f)
            << c.crashMax;
    }
    // Pins the formula itself with numbers: 0.2 * 10 is 2, divided by 5/15 + 1, about 1.333, gives
    // 1.5 for two diggers at full factor.
    EXPECT_NEAR(CanDigs::StrikeStrength(10.0f, 2, 1.0f), 0.2f * 10.0f / (5.0f / 15.0f + 1.0f), 1e-5f);
}

// The record grew twice: first by one byte, then by the two coordinates of the target cell. The
// version in force while loading decides how much of it is read.
TEST_F(TaskCatalogueTest, ADigTrackerFromAnOlderFileKeepsNoTarget)
{
    struct Case
    {
        int version;
        Bytes bytes;
        vec2i target;
    };
    // The records are 9, 10 and 18 bytes long. Each older case uses the version just before a
    // field came in and leaves that field out, so reading it anyway would run past the end.
    const Case cases[] = {
        {SaveVersion::kDigTrackerByte - 1, Bytes().I32(5).U8(0).I32(3), vec2i(0, 0)},
        {SaveVersion::kDigTrackerCell - 1, Bytes().I32(5).U8(0).I32(3).U8(1), vec2i(0, 0)},
        {SaveVersion::kDigTrackerCell, Bytes().I32(5).U8(0).I32(3).U8(1).I32(4).I32(6), vec2i(4, 6)},
    };
    for (const Case& c : cases)
    {
        // Loading needs no creature, so the tracker gets none.
        Ref<CanDigs> tracker(new CanDigs(nullptr));
        // The version holds only within this scope, so each case reads its record under its own
        // version.
        FileUtils::LoadVersionScope scope(c.version);
        MemoryByteStream in(c.bytes.v);
        ASSERT_TRUE(tracker->LoadState(in)) << c.version;
        EXPECT_EQ(tracker->GetTarget(), c.target) << c.version;
        EXPECT_EQ(tracker->GetBlockIndex(), 3);
        EXPECT_TRUE(tracker->IsReadingBlock());
    }
    Ref<CanDigs> tracker(new CanDigs(nullptr));
    // Ends after 5 bytes, before the block index, so the load has to report failure.
    MemoryByteStream shortRecord(Bytes().I32(5).U8(0).v);
    EXPECT_FALSE(tracker->LoadState(shortRecord));
}

TEST_F(TaskCatalogueTest, OneStepTasksFinishInStartAndTheNextTaskStartsAFrameLater)
{
    Paint({"...", "###"});
    auto creature = Make(1, 0);
    struct Owner : AI_TaskManagerV2
    {
        // Adds nothing, so the queue holds only the tasks put in by the test.
        void Think() override {}
    } queue;
    // Starts from the opposite of what the second task sets, so the frame in which that task runs
    // can be seen.
    creature->SetFacing(1);
    queue.Add(new AI_TaskSetState(creature.get(), 5, 29));
    queue.Add(new AI_TaskSetWay(creature.get(), -1));
    // The first task is finished within its Start, yet the queue doesn't go on to the second in
    // the same update.
    queue.Update(0.1f);
    EXPECT_EQ(creature->GetActivity(), 5);
    EXPECT_EQ(creature->GetState(), 29);
    EXPECT_EQ(creature->GetFacing(), 1) << "the next task starts in the next frame";
    queue.Update(0.1f);
    EXPECT_EQ(creature->GetFacing(), -1);
    EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(TaskCatalogueTest, WaitsFollowTheFrameTimeAndTheStateWaitTimesOut)
{
    Paint({"...", "###"});
    auto creature = Make(1, 0);
    AI_TaskWait wait(0.25f);
    // Elapsed time is set by hand because Update only compares it and doesn't add the frame time:
    // 0.2 with a frame of 0.1 still runs against a limit of 0.25. Reaching the limit exactly ends
    // the wait, and kEndFailed is its normal ending.
    wait.elapsed = 0.2f;
    EXPECT_EQ(wait.Update(0.1f), AI_TaskInterface::kRunning);
    wait.elapsed = 0.25f;
    EXPECT_EQ(wait.Update(0.1f), AI_TaskInterface::kEndFailed);

    AI_TaskWaitForState state(creature.get(), 7);
    state.Start();
    EXPECT_EQ(state.duration, 60.0f);
    EXPECT_EQ(state.Update(0.1f), AI_TaskInterface::kRunning);
    creature->SetStateRaw(7);
    EXPECT_EQ(state.Update(0.1f), AI_TaskInterface::kEndDone) << "the wanted state ends it done";
    // The creature is still in the wanted state 7 here, so this also shows that the time limit is
    // tested before the state.
    state.elapsed = 60.0f;
    EXPECT_EQ(state.Update(0.1f), AI_TaskInterface::kEndFailed) << "the time limit ends it failed";
}

TEST_F(TaskCatalogueTest, DirectMovesStopWithinFiveUnitsOfTheirTarget)
{
    Paint({".....", "#####"});
    auto creature = Make(1, 0);
    const vec2f start = creature->GetExactPosition();
    // The target is 4 and 3 units away: 16 + 9 = 25 squared, a distance of exactly 5, which still
    // counts as arrived. The update then puts the creature on the target itself, so no gap
    // remains.
    AI_TaskDirectFly fly(creature.get(), vec2f(start.x + 4.0f, start.y + 3.0f), 0, 100.0f);
    ASSERT_EQ(fly.Start(), AI_TaskInterface::kStarted);
    EXPECT_EQ(creature->GetState(), AI_TaskDirectFly::kStateMovedByTask);
    EXPECT_EQ(fly.Update(0.1f), AI_TaskInterface::kEndFailed) << "25 squared units is near enough";
    EXPECT_EQ(creature->GetExactPosition(), vec2f(start.x + 4.0f, start.y + 3.0f));

    const vec2f now = creature->GetExactPosition();
    // 100 units are too far to arrive in one update, so the task goes on and gives the creature
    // its full speed of 100 towards the target; the facing follows the direction.
    AI_TaskDirectFly far(creature.get(), vec2f(now.x + 100.0f, now.y), 0, 100.0f);
    far.Start();
    EXPECT_EQ(far.Update(0.1f), AI_TaskInterface::kRunning);
    EXPECT_NEAR(creature->GetVelocity().x, 100.0f, 1e-3f);
    EXPECT_EQ(creature->GetFacing(), 1);

    AI_TaskDirectFly none(nullptr, vec2f(0.0f, 0.0f), 0, 1.0f);
    EXPECT_EQ(none.Start(), AI_TaskInterface::kDoneAtOnce);
}

// Two clocks are driven separately by hand: the fades advance with UpdateAnimations, the task with
// its elapsed time. The creature keeps its old cell until the task's 2 s are over, long after it
// has faded out.
TEST_F(TaskCatalogueTest, ATeleportFadesTheCreatureOutAndInAtTheOtherEnd)
{
    Paint({".....", "#####"});
    auto creature = Make(0, 0);
    AI_TaskTeleporting teleport(creature.get(), vec2i(4, 0), 2.0f);
    ASSERT_EQ(teleport.Start(), AI_TaskInterface::kStarted);
    ASSERT_EQ(creature->Count(), 1u) << "the fade-out";
    creature->UpdateAnimations(AI_TaskTeleporting::kFadeOutSeconds * 0.5f);
    // Half of the fade leaves about half of 255; the tolerance of 2 allows for rounding.
    EXPECT_NEAR(creature->GetColor()->a, 127, 2);
    // Half of the fade was left, so a full fade time more goes past its end, and the alpha must
    // stop at 0.
    creature->UpdateAnimations(AI_TaskTeleporting::kFadeOutSeconds);
    EXPECT_EQ(creature->GetColor()->a, 0);
    teleport.elapsed = 1.0f;
    EXPECT_EQ(teleport.Update(0.1f), AI_TaskInterface::kRunning);
    EXPECT_EQ(creature->GetCell(), vec2i(0, 0));
    // Reaching the limit moves the creature to the target cell and begins the fade-in in the same
    // update.
    teleport.elapsed = 2.0f;
    EXPECT_EQ(teleport.Update(0.1f), AI_TaskInterface::kEndFailed);
    EXPECT_EQ(creature->GetCell(), vec2i(4, 0));
    creature->UpdateAnimations(AI_TaskTeleporting::kFadeInSeconds);
    EXPECT_EQ(creature->GetColor()->a, 255) << "faded in over 1.1 s";
}

// ---- The small monster tasks: messages at a cell, the animation, the delegate ----

// A creature that keeps the names of the messages it receives.
class Listener : public AI
{
public:
    explicit Listener(World* world) : AI(String("listener"), world) {}
    // The handling of the base class is not called, so a message has no effect here beyond being
    // noted.
    void OnMessage(const String& message, const SimpleVariant& value) override
    {
        (void)value;
        received.push_back(message);
    }
    std::vector<String> received;
};

TEST_F(TaskCatalogueTest, TheMessageTasksSendOnlyWhereTheirCellTestSaysAndNeverToADestroyedTarget)
{
    Paint({".....", "#####"});
    enum class Target
    {
        None,
        Destroyed,
        At,
        Away,
    };
    struct Case
    {
        const char* what;
        Target target;
        bool noPos;
        int32_t start;
        bool sent;
    };
    // The message is sent in two of the eight cases, and the two kinds differ in their start too.
    // The at-cell task finishes at once when it sends nothing, while the not-at-cell task reports
    // a normal start in all four cases.
    const Case cases[] = {
        {"at-cell, no target", Target::None, false, AI_TaskInterface::kDoneAtOnce, false},
        {"at-cell, target destroyed", Target::Destroyed, false, AI_TaskInterface::kDoneAtOnce, false},
        {"at-cell, target there", Target::At, false, AI_TaskInterface::kStarted, true},
        {"at-cell, target away", Target::Away, false, AI_TaskInterface::kDoneAtOnce, false},
        {"not-at-cell, no target", Target::None, true, AI_TaskInterface::kStarted, false},
        {"not-at-cell, target destroyed", Target::Destroyed, true, AI_TaskInterface::kStarted, false},
        {"not-at-cell, target there", Target::At, true, AI_TaskInterface::kStarted, false},
        {"not-at-cell, target away", Target::Away, true, AI_TaskInterface::kStarted, true},
    };
    for (const Case& c : cases)
    {
        auto listener = std::make_unique<Listener>(&world);
        // Both tasks test the cell (1, 0). Only the away target stands elsewhere, at (3, 0).
        listener->SetCell(c.target == Target::Away ? 3 : 1, 0);
        Listener* receiver = c.target == Target::None ? nullptr : listener.get();
        std::unique_ptr<AI_TaskSendMessageAtPos> task;
        if (c.noPos)
            task = std::make_unique<AI_TaskSendMessageAtNoPos>(receiver, String("eat"), vec2i(1, 0));
        else
            task = std::make_unique<AI_TaskSendMessageAtPos>(receiver, String("eat"), vec2i(1, 0));
        std::vector<String> received;
        // Destroyed after the task was made and before it starts, so the task has to notice by
        // itself that its target is gone.
        if (c.target == Target::Destroyed)
            listener.reset();
        EXPECT_EQ(task->Start(), c.start) << c.what;
        // Copied before the update, so that the count at the end of the loop shows a message sent
        // a second time.
        if (listener)
            received = listener->received;
        EXPECT_EQ(received.size(), c.sent ? 1u : 0u) << c.what;
        if (c.sent)
        {
            EXPECT_EQ(received[0], "eat") << c.what;
        }
        EXPECT_EQ(task->Update(0.1f), AI_TaskInterface::kEndFailed) << c.what << ": ends on its next update";
        if (listener)
        {
            EXPECT_EQ(listener->received.size(), received.size()) << c.what << ": sent once";
        }
    }
}

TEST_F(TaskCatalogueTest, TheAnimationAndDelegateTasksActAtTheirStartAndEndAtOnce)
{
    Paint({".....", "#####"});
    auto creature = Make(1, 0);
    AI_TaskSetAni ani(creature.get(), AI::kAnimStop, 1);
    EXPECT_EQ(ani.Start(), AI_TaskInterface::kDoneAtOnce);
    EXPECT_EQ(creature->GetAnimationIndex(), AI::kAnimStop);
    AI_TaskSetAni none(nullptr, AI::kAnimMove, 0);
    EXPECT_EQ(none.Start(), AI_TaskInterface::kDoneAtOnce) << "no creature";

    Calls calls;
    // The call is made inside Start, so the count can be checked without any update.
    AI_TaskCallDelegate call(new Container<Calls, void()>(&calls, &Calls::Arrived));
    EXPECT_EQ(call.Start(), AI_TaskInterface::kDoneAtOnce);
    EXPECT_EQ(calls.arrived, 1);
    AI_TaskCallDelegate empty(nullptr);
    EXPECT_EQ(empty.Start(), AI_TaskInterface::kDoneAtOnce) << "an empty delegate is skipped";
}
} // namespace taskcataloguetest
