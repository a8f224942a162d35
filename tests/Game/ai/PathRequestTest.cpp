// Path requests over a small grid with a stub mover: completion in the first step and the order
// of the callbacks, legs searched one after another, the iteration cap with its line, cancelling
// with a kept request, the step limit, and a creature's queued searches and state stack.
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathCalcContainer.h"
#include "Source/Game/ai/PathMan.h"
#include "core/Container.h"
#include "tests/Game/ai/PathTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using pathtest::StubMover;

// Points at the running fixture's calls between SetUp and TearDown and is null outside them, so a
// listener callback that runs later than TearDown would write through null.
std::vector<std::string>* s_calls = nullptr;
// File-wide because the sink is a plain function that carries no fixture pointer. SetUp empties
// it, so a test sees just its own lines.
std::vector<std::pair<String, int32_t>> s_lines;
// Keeps the text with its category for the test to compare, and checks the id on the spot, since
// no test looks at it afterwards.
void RecordLine(const String& text, int32_t id, int32_t category)
{
    s_lines.emplace_back(text, category);
    EXPECT_EQ(id, -1);
}

// Receives a request's completion pack and its end.
struct Listener
{
    // Writes the flag and the result count as digits, so a found path over three legs reads
    // "onFinished 1 3". The results are moved into the listener, whose references keep the
    // containers alive after the request has gone.
    void Finished(bool found, PathMaker* maker, std::vector<Ref<PathContainer>> results)
    {
        s_calls->push_back("onFinished " + std::to_string(found) + " " + std::to_string(results.size()));
        lastMaker = maker;
        lastResults = std::move(results);
    }
    void Ended() { s_calls->push_back("onEnd"); }
    // Compared by address only; it holds no reference, so the test keeps the maker alive itself.
    PathMaker* lastMaker = nullptr;
    std::vector<Ref<PathContainer>> lastResults;
};

// Runs requests on a grid of 10 by 5 cells whose border is wall, which leaves x 1 to 8 and y 1 to
// 3 open. The three callbacks of a request write into one list of strings, so a single comparison
// checks which of them ran, how often and in what order.
class PathRequestTest : public pathtest::PathGridTest
{
protected:
    void SetUp() override
    {
        PathGridTest::SetUp();
        // Connected before a test can queue a request, because the listener writes through this
        // pointer without checking it.
        s_calls = &calls;
        s_lines.clear();
        PathSearchBudget::SetMessageSink(&RecordLine);
        Paint({"##########", "#........#", "#........#", "#........#", "##########"});
    }
    void TearDown() override
    {
        // The sink is global state: it is taken out before the base fixture is torn down, so no
        // later test reports into this file's list.
        PathSearchBudget::SetMessageSink(nullptr);
        s_calls = nullptr;
        PathGridTest::TearDown();
    }
    // Queues a search that ends on the goal cell, with all three callbacks set. The returned
    // pointer holds no reference: a test that needs the request after it has ended or been
    // cancelled wraps it in a Ref, since the queue may use the object again.
    PathInstance* Request(PathCalcContainer& queue, PathMaker* maker, vec2i start, vec2i goal)
    {
        PathInstance* request = queue.AddRequest(maker, start, goal, PathContainer::kOnGoal);
        request->onFinished.reset(new Container<Listener, void(bool, PathMaker*, std::vector<Ref<PathContainer>>)>(
            &listener, &Listener::Finished));
        // Logs into the fixture's own list, the same one s_calls points at, so its entry falls in
        // order between those of the listener.
        request->onFinishedFn = [this](bool found, PathMaker&) {
            calls.push_back("onFinishedFn " + std::to_string(found));
        };
        request->onEnd.reset(new Container<Listener, void()>(&listener, &Listener::Ended));
        return request;
    }
    // One frame: the frame share starts again and the queue steps once.
    void Frame(PathCalcContainer& queue)
    {
        // Must come before Update: the count of searches stepped is kept per frame, and without a
        // new frame a second Update would go on with what the first one left.
        NewFrame();
        queue.Update();
    }

    StubMover mover{&world};
    Listener listener;
    std::vector<std::string> calls;
};

// Checks the request before the step, when the goal and start are already in the maker's
// container, and then after a single frame. The raw request pointer is not used once the frame has
// run.
TEST_F(PathRequestTest, ASearchEndingInItsFirstStepCompletesInThatUpdateWithCallbacksInOrder)
{
    PathCalcContainer queue;
    Ref<PathMaker> maker(new PathMaker(&mover, new PathContainer()));
    PathInstance* request = Request(queue, maker.Get(), vec2i(1, 1), vec2i(8, 3));
    EXPECT_EQ(maker->GetContainer()->goal, vec2i(8, 3));
    EXPECT_EQ(maker->GetContainer()->start, vec2i(1, 1));
    // The requester serves as a key that FindRequest compares by address; here the fixture itself
    // stands in for one.
    request->requester = this;
    EXPECT_EQ(queue.FindRequest(this), request);
    EXPECT_EQ(queue.FindRequest(nullptr), nullptr);
    EXPECT_FALSE(queue.AllDone());
    // A request without a maker is refused with null and leaves nothing behind, or the queue would
    // not be empty after the frame below.
    EXPECT_EQ(queue.AddRequest(nullptr, vec2i(1, 1), vec2i(2, 2), 1), nullptr);

    Frame(queue);
    EXPECT_EQ(calls, (std::vector<std::string>{"onFinished 1 1", "onFinishedFn 1", "onEnd"}));
    EXPECT_TRUE(queue.GetRequests().empty()) << "a completed request leaves the queue at once";
    EXPECT_TRUE(queue.AllDone());
    EXPECT_EQ(listener.lastMaker, maker.Get());
    ASSERT_EQ(listener.lastResults.size(), 1u);
    // The result is the maker's own container, not a copy, so a caller sees the path through
    // either one.
    EXPECT_EQ(listener.lastResults[0].Get(), maker->GetContainer());
    EXPECT_TRUE(maker->GetContainer()->found);
}

// The first leg is the maker's container, (1, 1) to (4, 1); the two pending ones go on to (4, 3)
// and (8, 3). The results must come back in that order, with one completion for the whole request.
TEST_F(PathRequestTest, LegsAreSearchedInTurnAndTheCallbacksRunOnce)
{
    PathCalcContainer queue;
    Ref<PathMaker> maker(new PathMaker(&mover, new PathContainer()));
    PathInstance* request = Request(queue, maker.Get(), vec2i(1, 1), vec2i(4, 1));
    Ref<PathContainer> second(new PathContainer());
    second->SetGoal(vec2i(4, 3), PathContainer::kOnGoal);
    // AddRequest fills in the maker's container alone, so a further leg needs its goal and start
    // set by hand, each start being the goal of the leg before.
    second->start = vec2i(4, 1);
    Ref<PathContainer> third(new PathContainer());
    third->SetGoal(vec2i(8, 3), PathContainer::kOnGoal);
    third->start = vec2i(4, 3);
    request->pending = {second, third};
    // Taken before the first step, so the check of the first result does not depend on which
    // container the maker holds once the later legs have run.
    const Ref<PathContainer> first(maker->GetContainer());

    int updates = 0;
    // The bound of 10 ends the test with a failed count, rather than a hang, should the queue
    // never empty.
    while (!queue.GetRequests().empty() && updates < 10)
    {
        Frame(queue);
        ++updates;
    }
    EXPECT_EQ(updates, 3) << "one leg a step";
    EXPECT_EQ(calls, (std::vector<std::string>{"onFinished 1 3", "onFinishedFn 1", "onEnd"}));
    ASSERT_EQ(listener.lastResults.size(), 3u);
    EXPECT_EQ(listener.lastResults[0].Get(), first.Get());
    EXPECT_EQ(listener.lastResults[1].Get(), second.Get());
    EXPECT_EQ(listener.lastResults[2].Get(), third.Get());
    // Straight down the column from y 1 to y 3: both the start and the goal cell are part of the
    // path.
    EXPECT_EQ(Cells(*second), (std::vector<vec2i>{{4, 1}, {4, 2}, {4, 3}}));
    EXPECT_EQ(Cells(*third).back(), vec2i(8, 3));
}

// Runs a search that cannot succeed until it is given up, and checks that giving up still
// completes the request: the callbacks run with found as 0, and the container they get holds the
// partial path.
TEST_F(PathRequestTest, ASearchPastTheIterationCapIsGivenUpWithItsPartialPathAndTheLine)
{
    // A wide cave whose goal is walled in: the search keeps running, 201 expansions a step.
    std::vector<std::string> rows(60, std::string(120, '.'));
    // Walls fill the eight cells around (101, 41). The goal cell itself stays open, so the search
    // has to spread through the cave instead of failing on a blocked goal.
    rows[40].replace(100, 3, "###");
    rows[41].replace(100, 3, "#.#");
    rows[42].replace(100, 3, "###");
    Paint(rows);
    // Set far above the work of this test, so that the step size set below decides how far each
    // frame gets.
    Config::Instance()->pathcalccount = 1000000;
    PathCalcContainer queue;
    Ref<PathMaker> maker(new PathMaker(&mover, new PathContainer()));
    Request(queue, maker.Get(), vec2i(2, 2), vec2i(101, 41));
    Config::Instance()->pathcalciterations = 201;

    int steps = 0;
    int32_t before = 0;
    while (!queue.GetRequests().empty() && steps < 100)
    {
        // Read ahead of each frame, so after the loop it holds the count from before the last
        // step: 29 steps make 5829, still within 6000, and the 30th makes 6030, which is past it.
        before = maker->GetIterations();
        Frame(queue);
        ++steps;
    }
    EXPECT_LE(before, PathSearchBudget::kIterationCap) << "given up in the step after the count passed 6000";
    EXPECT_GT(maker->GetIterations(), PathSearchBudget::kIterationCap);
    EXPECT_EQ(steps, 30) << "6000 / 201 expansions a step, rounded up";
    const PathContainer& path = *maker->GetContainer();
    EXPECT_TRUE(path.gaveUp);
    EXPECT_FALSE(path.found);
    // Giving up also drops the open nodes, so the maker has nothing left to continue from.
    EXPECT_FALSE(maker->HasOpenNodes());
    ASSERT_FALSE(path.points.empty()) << "the partial path toward the goal";
    EXPECT_EQ(path.points.front()->Cell(), vec2i(2, 2));
    EXPECT_EQ(calls, (std::vector<std::string>{"onFinished 0 1", "onFinishedFn 0", "onEnd"}));
    // One line for the whole search, not one for each step.
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0].first, String("The maximum number of iterations in the search path."));
    EXPECT_EQ(s_lines[0].second, 8);
}

// Queues three requests: one is cancelled by itself, one goes with the general cancel, and one is
// kept. Cancelling runs onEnd alone; neither of the completion callbacks is called.
TEST_F(PathRequestTest, CancellingKeepsAKeptRequestWhichIsStillStepped)
{
    PathCalcContainer queue;
    Ref<PathMaker> kept(new PathMaker(&mover, new PathContainer()));
    Ref<PathMaker> dropped(new PathMaker(&mover, new PathContainer()));
    Ref<PathMaker> other(new PathMaker(&mover, new PathContainer()));
    Request(queue, dropped.Get(), vec2i(1, 1), vec2i(8, 3));
    // With keep set, CancelRequests passes the request over, and the next frame searches it to its
    // end as usual.
    Request(queue, kept.Get(), vec2i(1, 1), vec2i(8, 1))->keep = 1;
    // The reference keeps the request alive after the queue lets go of it, so that the second
    // cancel below is given a valid object.
    Ref<PathInstance> single(Request(queue, other.Get(), vec2i(1, 1), vec2i(8, 2)));
    queue.CancelRequest(single.Get());
    EXPECT_EQ(calls, (std::vector<std::string>{"onEnd"}));
    queue.CancelRequest(single.Get());
    queue.CancelRequest(nullptr);
    EXPECT_EQ(calls.size(), 1u) << "a request no longer queued is not ended twice";
    queue.CancelRequests();
    // The count goes from 1 to 2 for the dropped request; the one cancelled earlier has left the
    // queue and the kept one adds nothing.
    EXPECT_EQ(calls.size(), 2u) << "only the request without keep ended";
    ASSERT_EQ(queue.GetRequests().size(), 1u);
    EXPECT_EQ(queue.GetRequests()[0]->maker.Get(), kept.Get());
    Frame(queue);
    EXPECT_TRUE(queue.GetRequests().empty());
    EXPECT_TRUE(kept->GetContainer()->found);
    EXPECT_FALSE(dropped->GetContainer()->found) << "the cancelled search never ran";
}

// An ended request may serve again for a later one, so whatever it carried must be gone by then: a
// leftover callback would run for a search that is not its own. A request that somebody still
// references must not be taken for this.
TEST_F(PathRequestTest, ARequestMadeOverAfterItsEndStartsEmptyAndOneStillHeldIsLeftAlone)
{
    PathCalcContainer queue;
    Ref<PathMaker> first(new PathMaker(&mover, new PathContainer()));
    Ref<PathMaker> second(new PathMaker(&mover, new PathContainer()));
    PathInstance* ended = Request(queue, first.Get(), vec2i(1, 1), vec2i(8, 3));
    // The requester and keep get values other than the defaults, so that the checks on the next
    // request would show them if they were carried over.
    ended->requester = this;
    ended->keep = 1;
    Frame(queue);
    // The three callbacks of the first request; the count must stay here through both rounds,
    // whose requests set none.
    ASSERT_EQ(calls.size(), 3u);
    // Whichever object it is, a new request carries nothing of an ended one.
    for (int round = 0; round < 2; ++round)
    {
        // Two rounds, so that an ended request with callbacks and one without both come before a
        // new request.
        SCOPED_TRACE(round);
        PathInstance* next = queue.AddRequest(second.Get(), vec2i(1, 1), vec2i(8, 1), PathContainer::kOnGoal);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->maker.Get(), second.Get());
        EXPECT_EQ(next->requester, nullptr);
        EXPECT_FALSE(next->onFinished || next->onEnd || next->onFinishedFn);
        EXPECT_TRUE(next->results.empty() && next->pending.empty());
        EXPECT_EQ(next->keep, 0);
        EXPECT_EQ(next->finished, 0);
        Frame(queue);
        EXPECT_TRUE(queue.GetRequests().empty());
    }
    EXPECT_EQ(calls.size(), 3u) << "the ended request's callbacks never run again";
    // A request its caller still holds keeps what it ended with.
    Ref<PathInstance> held(Request(queue, first.Get(), vec2i(1, 1), vec2i(8, 2)));
    Frame(queue);
    ASSERT_TRUE(queue.GetRequests().empty());
    // The outside reference keeps the held object from being made over, so the new request must be
    // a different one.
    EXPECT_NE(queue.AddRequest(second.Get(), vec2i(1, 1), vec2i(8, 1), PathContainer::kOnGoal), held.Get());
    EXPECT_EQ(held->finished, 1);
    ASSERT_EQ(held->results.size(), 1u);
    EXPECT_EQ(held->results[0].Get(), first->GetContainer());
    // Ending does not clear the callbacks of a held request; they stay set until the object is
    // released or made over.
    EXPECT_TRUE(held->onEnd && held->onFinishedFn);
}

// Each of the 13 searches ends in its first step, so the number that leave the queue in a frame is
// the number that were stepped: 11, then the other 2.
TEST_F(PathRequestTest, AnUpdateStepsAtMostElevenSearchesAndSkipsRequestsWithoutAContainer)
{
    PathCalcContainer queue;
    std::vector<Ref<PathMaker>> makers;
    for (int i = 0; i < 13; ++i)
    {
        makers.emplace_back(new PathMaker(&mover, new PathContainer()));
        // The goals run over x 2 to 8 in row 2 and start again at 2 for the eighth request, so all
        // of them lie on open cells.
        Request(queue, makers.back().Get(), vec2i(1, 1), vec2i(2 + i % 7, 2));
    }
    // A maker made with a null container: its request is accepted but has nothing to search into.
    Ref<PathMaker> orphan(new PathMaker(&mover, nullptr));
    Request(queue, orphan.Get(), vec2i(1, 1), vec2i(3, 3));
    Config::Instance()->pathcalccount = 100;
    Frame(queue);
    EXPECT_EQ(PathSearchBudget::GetSearchesThisFrame(), 11);
    EXPECT_EQ(queue.GetRequests().size(), 3u) << "11 completed; two and the request without a container wait";
    // The first of these frames finishes the two that waited; the second shows that the request
    // without a container stays queued even with the frame free for it.
    Frame(queue);
    Frame(queue);
    ASSERT_EQ(queue.GetRequests().size(), 1u) << "the request without a container never completes";
    EXPECT_EQ(queue.GetRequests()[0]->maker.Get(), orphan.Get());
    // The request has no keep, so cancelling is what gets it out of the queue.
    queue.CancelRequests();
    EXPECT_TRUE(queue.GetRequests().empty());
}

// A creature over the grid (the creature base's own neighbours), queueing searches of its own.
class CreatureQueueTest : public PathRequestTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp paints the grid; the creature is put on its cell after that,
        // when the world is ready.
        Config::Instance()->blocksize = 60;
        PathRequestTest::SetUp();
        creature.SetWorld(&world);
        creature.SetCell(1, 3);
    }
    AI creature;
};

// PopFinished hands ended searches over one by one in list order and makes their path the
// creature's own, while StepAll runs the list together and leaves the structs in it.
TEST_F(CreatureQueueTest, QueuedSearchesEndOneAtATimeOrAllAtOnce)
{
    PathMan queue(&creature);
    // Without a maker given, the list provides the container and the maker itself. The last
    // argument is a value of the caller's that travels with the search; here it tells the two
    // apart.
    queue.AddPath<PathMaker>(nullptr, vec2i(1, 3), vec2i(7, 3), PathContainer::kOnGoal, 70);
    Ref<PathContainer> given(new PathContainer());
    Ref<PathMaker> maker(new PathMaker(&creature, given.Get()));
    queue.AddPath<PathMaker>(maker.Get(), vec2i(1, 3), vec2i(3, 3), PathContainer::kOnGoal, 30);
    EXPECT_EQ(queue.At(1)->container.Get(), given.Get()) << "a given maker's container is the struct's";
    EXPECT_EQ(given->goal, vec2i(3, 3));
    // The squared distance in cells from start to goal: 7 - 1 = 6 gives 36. The other request has
    // 3 - 1 = 2, so 4, and sorting moves it to the front.
    EXPECT_EQ(queue.At(0)->distSq, 36);
    queue.SortByDistance();
    EXPECT_EQ(queue.First()->value, 30);

    bool taken = false;
    NewFrame();
    // The struct leaves the list and belongs to the caller, who has to delete it; the unique_ptr
    // does so here.
    std::unique_ptr<PathStruct> first(queue.PopFinished(taken));
    ASSERT_TRUE(first);
    EXPECT_TRUE(taken);
    EXPECT_EQ(first->value, 30);
    EXPECT_EQ(creature.GetPath(), given.Get()) << "the ended search's path is the creature's";
    EXPECT_EQ(creature.GetPathMaker(), maker.Get());
    EXPECT_EQ(Cells(*given), (std::vector<vec2i>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(queue.TotalPoints(), 0) << "the other search has not run yet";

    NewFrame();
    std::unique_ptr<PathStruct> second(queue.PopFinished(taken));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->value, 70);
    EXPECT_EQ(Cells(*second->container).back(), vec2i(7, 3));
    // Null with the flag true tells the caller that there is nothing left to wait for.
    EXPECT_EQ(queue.PopFinished(taken), nullptr);
    EXPECT_TRUE(taken) << "an empty list";

    // All at once: true one call after the last search ended.
    queue.AddPath<PathMaker>(nullptr, vec2i(1, 3), vec2i(8, 3), PathContainer::kOnGoal, 1);
    queue.AddPath<PathMaker>(nullptr, vec2i(1, 3), vec2i(5, 3), PathContainer::kOnGoal, 2);
    NewFrame();
    // This call ends both searches and still returns false; a caller that wants to act on
    // completion has to call once more.
    EXPECT_FALSE(queue.StepAll());
    EXPECT_TRUE(queue.At(0)->done && queue.At(1)->done);
    // Both paths run along row 3 from x 1, start and goal included: 8 cells to x 8 and 5 cells to
    // x 5.
    EXPECT_EQ(queue.TotalPoints(), 8 + 5);
    EXPECT_TRUE(queue.StepAll());
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0u);
}

// Clear keeps the structs left in the list as spares. The test follows one by its address through
// Clear and into the next request, and checks that a path still held elsewhere is never written
// over.
TEST_F(CreatureQueueTest, EndedSearchesAreMadeOverForTheNextRequestOfTheirType)
{
    PathMan queue(&creature);
    // Two requests: the nearer one is taken by the caller, the other ends in the list.
    queue.AddRequest(vec2i(1, 3), vec2i(7, 3), PathContainer::kOnGoal, 70);
    queue.AddRequest(vec2i(1, 3), vec2i(3, 3), PathContainer::kOnGoal, 30);
    queue.SortByDistance();
    bool taken = false;
    NewFrame();
    std::unique_ptr<PathStruct> found(queue.PopFinished(taken));
    ASSERT_TRUE(found);
    // Shares the container with the popped struct and the creature; the cells are copied below, to
    // compare after the later searches.
    Ref<PathContainer> held = creature.GetPath();
    ASSERT_EQ(held.Get(), found->container.Get());
    const std::vector<vec2i> heldCells = Cells(*held);
    PathStruct* left = queue.First();
    ASSERT_TRUE(left);
    // Remembered by address only: a reference held here would count as another holder and stop the
    // container from being used again.
    PathContainer* leftContainer = left->container.Get();
    queue.Clear();
    // One and not two, because the popped struct belongs to the caller and never comes back to the
    // list.
    EXPECT_EQ(queue.SpareCount(), 1u);

    // The spare comes back for a request of its type, as a new one would be.
    PathStructTyped<PathMaker>* again = queue.AddRequest(vec2i(1, 3), vec2i(5, 3), PathContainer::kBesideGoal, 5);
    EXPECT_EQ(static_cast<PathStruct*>(again), left);
    EXPECT_EQ(queue.SpareCount(), 0u);
    EXPECT_EQ(again->container.Get(), leftContainer) << "a container no one else holds is used again";
    // The maker of the ended search is dropped, so none of its nodes reach the next search.
    EXPECT_FALSE(again->maker);
    EXPECT_EQ(again->done, 0);
    EXPECT_EQ(again->value, 5);
    EXPECT_EQ(again->distSq, 16);
    EXPECT_EQ(again->container->goal, vec2i(5, 3));
    EXPECT_EQ(again->container->arrival, PathContainer::kBesideGoal);
    EXPECT_TRUE(again->container->points.empty());
    EXPECT_EQ(again->container->found, 0);
    // Another type gets a new struct.
    queue.AddSkeletonRequest(vec2i(1, 3), vec2i(6, 3), PathContainer::kOnGoal, 6);
    EXPECT_NE(queue.At(1), static_cast<PathStruct*>(again));

    // The reused search finds its path; the path the creature held before is untouched.
    NewFrame();
    std::unique_ptr<PathStruct> second(queue.PopFinished(taken));
    ASSERT_TRUE(second);
    // Even with kBesideGoal the path found here runs up to the goal cell itself.
    EXPECT_EQ(Cells(*second->container).back(), vec2i(5, 3));
    EXPECT_EQ(Cells(*held), heldCells);

    // An ended search whose container is somebody's path leaves it to them and gets a new one.
    Ref<PathContainer> kept = queue.First()->container;
    queue.Clear();
    PathStructTyped<PathSkeleton>* fresh =
        queue.AddSkeletonRequest(vec2i(1, 3), vec2i(2, 3), PathContainer::kOnGoal, 1);
    // The reference in kept is what rules out using the container again; with it reused, the goal
    // below would read (2, 3) instead of (6, 3).
    EXPECT_NE(fresh->container.Get(), kept.Get());
    EXPECT_EQ(kept->goal, vec2i(6, 3));
}

// Here the spare's old container is not used again: the given maker brings its own, and the struct
// has to take that one, or the search would write to a path the caller does not look at.
TEST_F(CreatureQueueTest, EndedSearchesAreMadeOverAlsoForAGivenMaker)
{
    PathMan queue(&creature);
    Ref<PathContainer> firstPath(new PathContainer());
    Ref<PathMaker> firstMaker(new PathMaker(&creature, firstPath.Get()));
    // Cleared below without a single step: a search that never ran becomes a spare as well.
    PathStruct* ended = queue.AddPath<PathMaker>(firstMaker.Get(), vec2i(1, 3), vec2i(7, 3), PathContainer::kOnGoal, 7);
    queue.Clear();
    ASSERT_EQ(queue.SpareCount(), 1u);

    // A request with a maker of its own takes the spare of its type, as it would a new struct:
    // the maker's container is the struct's and gets the goal.
    Ref<PathContainer> secondPath(new PathContainer());
    Ref<PathMaker> secondMaker(new PathMaker(&creature, secondPath.Get()));
    PathStructTyped<PathMaker>* again =
        queue.AddPath<PathMaker>(secondMaker.Get(), vec2i(1, 3), vec2i(5, 3), PathContainer::kBesideGoal, 5);
    EXPECT_EQ(static_cast<PathStruct*>(again), ended);
    EXPECT_EQ(queue.SpareCount(), 0u);
    EXPECT_EQ(again->maker.Get(), secondMaker.Get());
    EXPECT_EQ(again->container.Get(), secondPath.Get());
    EXPECT_EQ(again->done, 0);
    EXPECT_EQ(again->value, 5);
    EXPECT_EQ(again->distSq, 16);
    EXPECT_EQ(secondPath->goal, vec2i(5, 3));
    EXPECT_EQ(secondPath->arrival, PathContainer::kBesideGoal);
    // Were the goal written before the container is exchanged, it would land in the first path and
    // show here as (5, 3).
    EXPECT_EQ(firstPath->goal, vec2i(7, 3)) << "the first search's path is left to its holder";

    // The made-over search finds its path with the given maker.
    bool taken = false;
    NewFrame();
    std::unique_ptr<PathStruct> found(queue.PopFinished(taken));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->container.Get(), secondPath.Get());
    EXPECT_EQ(Cells(*secondPath).back(), vec2i(5, 3));
    EXPECT_EQ(creature.GetPathMaker(), secondMaker.Get());
}

// States and paths lie on two stacks: PushStates pairs with RestoreStates, PushPath with Pop. The
// test saves both, changes everything and puts both back.
TEST_F(CreatureQueueTest, TheStateStackPutsBackStatesAndPaths)
{
    AIStateStack& stack = creature.GetStateStack();
    stack.RestoreStates();
    stack.Pop();
    EXPECT_EQ(creature.GetState(), 0) << "empty stacks change nothing";

    creature.SetActivity(7);
    creature.SetState(4);
    stack.PushStates();
    // The creature's live path. The reference stays good across Pop, which writes the saved values
    // back into this same container.
    PathContainer& path = *creature.GetPath();
    path.SetGoal(vec2i(6, 3), PathContainer::kBesideGoal);
    path.points = {Ref<PathPoint>(new PathPoint(1, 3, nullptr)), Ref<PathPoint>(new PathPoint(2, 3, nullptr))};
    path.index = 1;
    path.pointCount = 2;
    path.length = 9;
    PathContainer& saved = stack.PushPath();
    // The saved path holds references of its own to the points, so clearing the live list below
    // does not destroy them.
    EXPECT_EQ(saved.points[0].Get(), path.points[0].Get()) << "a saved path shares the points";

    creature.SetActivity(41);
    creature.SetState(12);
    path.SetGoal(vec2i(2, 1), PathContainer::kOnGoal);
    path.points.clear();
    path.index = -1;
    path.length = 3;
    path.AddGoalCell(vec2i(5, 5));
    stack.RestoreStates();
    stack.Pop();
    EXPECT_EQ(creature.GetActivity(), 7);
    EXPECT_EQ(creature.GetState(), 4);
    EXPECT_EQ(path.goal, vec2i(6, 3));
    EXPECT_EQ(path.arrival, PathContainer::kBesideGoal);
    EXPECT_EQ(path.index, 1);
    EXPECT_EQ(Cells(path), (std::vector<vec2i>{{1, 3}, {2, 3}}));
    // It keeps the 3 set after the push instead of the saved 9, so the length may not match the
    // points put back.
    EXPECT_EQ(path.length, 3) << "the length is not put back";
    EXPECT_EQ(stack.PathDepth(), 0u);
    EXPECT_EQ(stack.StateDepth(), 0u);
}
} // namespace

// A search list that ends leaves its block and its lists for the next one made: the next starts
// with no search and no spare of the ended one, and its searches run as in a new list.
TEST_F(CreatureQueueTest, AListMadeAfterAnEndedOneStartsEmptyOnItsKeptStorage)
{
    // Kept for comparing addresses alone; the list it points to has ended by then and must not be
    // read through it.
    const void* block = nullptr;
    {
        // The list's last reference goes at the end of this scope, which is what hands its storage
        // on to the next list.
        Ref<PathMan> ended(new PathMan(&creature));
        block = ended.Get();
        ended->AddRequest(vec2i(1, 3), vec2i(7, 3), PathContainer::kOnGoal, 70);
        ended->AddRequest(vec2i(1, 3), vec2i(3, 3), PathContainer::kOnGoal, 30);
        ended->Clear();
        // Both requests were cleared without a step and none was popped, so both become spares.
        ASSERT_EQ(ended->SpareCount(), 2u);
        // One still queued when the list ends.
        ended->AddSkeletonRequest(vec2i(1, 3), vec2i(6, 3), PathContainer::kOnGoal, 6);
    }
    Ref<PathMan> next(new PathMan(&creature));
    EXPECT_EQ(static_cast<const void*>(next.Get()), block) << "the ended list's block is taken again";
    EXPECT_EQ(next->Count(), 0u);
    EXPECT_EQ(next->SpareCount(), 0u);
    PathStructTyped<PathMaker>* request = next->AddRequest(vec2i(1, 3), vec2i(5, 3), PathContainer::kOnGoal, 5);
    EXPECT_EQ(next->Count(), 1u);
    bool taken = false;
    NewFrame();
    std::unique_ptr<PathStruct> found(next->PopFinished(taken));
    ASSERT_TRUE(found);
    // The search made for this list comes back, with its own value and goal, and not one left from
    // the ended list.
    EXPECT_EQ(found.get(), static_cast<PathStruct*>(request));
    EXPECT_EQ(found->value, 5);
    EXPECT_EQ(Cells(*found->container).back(), vec2i(5, 3));
    EXPECT_EQ(next->Count(), 0u);
}
