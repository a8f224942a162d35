// The path search's frame counters, tuning values, frame time and message line.
#include "Source/Game/ai/PathSearchBudget.h"

#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"

#include <algorithm>
#include <vector>

namespace PathSearchBudget
{
namespace
{
int32_t s_thisFrame = 0;
int32_t s_lastFrame = 0;
FrameTimeFn s_frameTime = nullptr;
MessageFn s_message = nullptr;

// A search waiting for a step.
struct Waiter
{
    uint64_t ticket = 0;
    // The last frame in which it asked and was refused.
    uint32_t refusedFrame = 0;
    bool served = false;
};
// In ticket order, which is the order in which the searches were first refused.
std::vector<Waiter> s_waiting;
uint64_t s_nextTicket = 1;
uint32_t s_frame = 1;
// The waiting searches whose turn this frame is: tickets up to this one, and how many of them
// have not taken their step yet.
uint64_t s_turnsUpTo = 0;
size_t s_turnsOpen = 0;

Waiter* FindWaiter(uint64_t ticket)
{
    if (ticket == 0)
        return nullptr;
    const auto at = std::lower_bound(s_waiting.begin(), s_waiting.end(), ticket,
                                     [](const Waiter& waiter, uint64_t t) { return waiter.ticket < t; });
    return at != s_waiting.end() && at->ticket == ticket ? &*at : nullptr;
}
} // namespace

void Reset()
{
    s_lastFrame = s_thisFrame;
    s_thisFrame = 0;
    const uint32_t ended = s_frame++;
    // A search still waiting asked in the frame that ended; one that took its step, or asked no
    // more (it ended, was dropped or its maker is gone), leaves the wait.
    std::erase_if(s_waiting, [ended](const Waiter& waiter) { return waiter.served || waiter.refusedFrame != ended; });
    // As many turns as the frame has steps within its cap: the step past the cap expands a single
    // node, and a search whose turn it is should not be left that one.
    // Read without making the tuning values: the frame counters start again before any exist.
    const Config* config = Config::InstanceIfExists();
    const int32_t cap = config && config->pathcalccount >= 1 ? config->pathcalccount : kDefaultSearchCap;
    s_turnsOpen = std::min(s_waiting.size(), static_cast<size_t>(cap));
    s_turnsUpTo = s_turnsOpen > 0 ? s_waiting[s_turnsOpen - 1].ticket : 0;
}

int32_t GetSearchesThisFrame() { return s_thisFrame; }
int32_t GetSearchesLastFrame() { return s_lastFrame; }
void CountSearch() { ++s_thisFrame; }

bool TakeStep(Turn& turn)
{
    const int64_t left = static_cast<int64_t>(GetSearchCap()) + 1 - s_thisFrame;
    Waiter* waiter = FindWaiter(turn.ticket);
    bool given = left > 0;
    if (given && turn.servedFrame != s_frame)
    {
        // The steps that the waiting searches whose turn it is still need are theirs, and while
        // any of them has not taken its step, so is the step past the cap: another search asking
        // first would leave them the single node of that step.
        const bool hasTurn = waiter && !waiter->served && waiter->ticket <= s_turnsUpTo;
        const int64_t kept = s_turnsOpen > 0 ? static_cast<int64_t>(s_turnsOpen) + 1 : 0;
        given = hasTurn || left > kept;
    }
    if (!given)
    {
        if (waiter)
            waiter->refusedFrame = s_frame;
        else
        {
            turn.ticket = s_nextTicket++;
            s_waiting.push_back(Waiter{turn.ticket, s_frame, false});
        }
        return false;
    }
    if (waiter && !waiter->served)
    {
        waiter->served = true;
        if (waiter->ticket <= s_turnsUpTo && s_turnsOpen > 0)
            --s_turnsOpen;
    }
    turn.ticket = 0;
    turn.servedFrame = s_frame;
    CountSearch();
    return true;
}

size_t CountWaiting()
{
    return static_cast<size_t>(
        std::count_if(s_waiting.begin(), s_waiting.end(), [](const Waiter& waiter) { return !waiter.served; }));
}

int32_t GetIterationBudget()
{
    const int32_t value = Config::Instance()->pathcalciterations;
    return value >= 1 ? value : kDefaultIterations;
}

int32_t GetSearchCap()
{
    const int32_t value = Config::Instance()->pathcalccount;
    return value >= 1 ? value : kDefaultSearchCap;
}

void SetFrameTimeSource(FrameTimeFn fn) { s_frameTime = fn; }

float GetFrameTime()
{
    if (s_frameTime)
        return s_frameTime();
    IEngine* engine = engGetEngine();
    return engine ? engine->GetFrameTime() : 0.0f;
}

void SetMessageSink(MessageFn fn) { s_message = fn; }

void ShowGaveUpLine()
{
    // The line is made once: a search gives up in many frames.
    static const String s_line(kGaveUpLine);
    if (s_message)
        s_message(s_line, kLineId, kLineCategory);
    else
        CoreServices::Log(CoreServices::kWarning, kGaveUpLine);
}
} // namespace PathSearchBudget
