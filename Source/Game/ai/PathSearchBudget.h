// The shared per-frame budget of the time-sliced path search: the two frame counters of search
// steps, the tuning values "pathcalciterations" and "pathcalccount" with their defaults, the frame
// time the search's time limits follow, and the on-screen line of a search given up.
#pragma once

#include "core/BaseString.h"

#include <cstdint>

namespace PathSearchBudget
{
// What the searches did since the tally was last cleared, for the benchmarks' figures of how
// far the frame's budget carries the movers: steps taken, searches begun (each start from the
// mover's cell, also one made again because the mover left the search's cells or its goal
// changed, counted in "restarted" too), searches that found their goal, that ran out of nodes
// without it, that were given up at the iteration cap, and nodes expanded.
struct Tally
{
    long long steps = 0;
    long long begun = 0;
    long long restarted = 0;
    long long found = 0;
    long long exhausted = 0;
    long long gaveUp = 0;
    long long expansions = 0;
};
inline Tally s_counts;
inline Tally& Counts() { return s_counts; }
// Used when the parameter file gives no value of 1 or more: the iteration budget of one search
// step, and the number of search steps a frame allows (the slice formula divides by it).
constexpr int32_t kDefaultIterations = 2000;
constexpr int32_t kDefaultSearchCap = 4;
// Expansions after which a request gives a search up (it gives up on the 6001st).
constexpr int32_t kIterationCap = 6000;
// The on-screen line of a search given up at the cap, and its line id and category.
inline constexpr const char* kGaveUpLine = "The maximum number of iterations in the search path.";
constexpr int32_t kLineId = -1;
constexpr int32_t kLineCategory = 8;

// At the start of every game update: this frame's count of search steps becomes the last frame's
// and the count starts again at 0. A waiting search that did not ask again in the frame that
// ended leaves the wait.
void Reset();
int32_t GetSearchesThisFrame();
int32_t GetSearchesLastFrame();
// Counts one search step of this frame.
void CountSearch();

// A search's place in the wait for steps, kept by its maker.
struct Turn
{
    // Its place among the waiting searches; 0 while it does not wait.
    uint64_t ticket = 0;
    // The frame in which it last took a step.
    uint32_t servedFrame = 0;
};
// Asks for one search step of this frame for the search that keeps the turn: true, and the step
// counted, when it may take it. Past the frame's cap of "pathcalccount" + 1 steps none is given.
// Steps are given in turn: a search refused waits, in the order in which searches were first
// refused, and in the next frame the first waiting searches (as many as the cap) go before any
// other, so searches asked early in every frame can neither keep the later ones from ever taking
// a step nor leave them only the single node of the step past the cap. A search that took a step
// in this frame may take another while steps are left (a search that starts afresh within its
// step). With no search waiting every search is served as it asks.
bool TakeStep(Turn& turn);
// The number of searches waiting for a step.
size_t CountWaiting();

// "pathcalciterations", or kDefaultIterations when the parameter file gives none of 1 or more.
int32_t GetIterationBudget();
// "pathcalccount", or kDefaultSearchCap when the parameter file gives none of 1 or more.
int32_t GetSearchCap();

// The seconds of the current frame that time limits count down by: the engine's frame time, or
// the installed source's (tests, tools). 0 without either.
using FrameTimeFn = float (*)();
void SetFrameTimeSource(FrameTimeFn fn);
float GetFrameTime();

// The on-screen message lines belong to the heads-up display, which installs its sink here; with
// none the line goes to the log.
using MessageFn = void (*)(const String& text, int32_t id, int32_t category);
void SetMessageSink(MessageFn fn);
// Shows kGaveUpLine.
void ShowGaveUpLine();
} // namespace PathSearchBudget
