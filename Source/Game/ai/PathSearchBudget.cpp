// The path search's frame counters, tuning values, frame time and message line.
#include "Source/Game/ai/PathSearchBudget.h"

#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"

namespace PathSearchBudget
{
namespace
{
int32_t s_thisFrame = 0;
int32_t s_lastFrame = 0;
FrameTimeFn s_frameTime = nullptr;
MessageFn s_message = nullptr;
} // namespace

void Reset()
{
    s_lastFrame = s_thisFrame;
    s_thisFrame = 0;
}

int32_t GetSearchesThisFrame() { return s_thisFrame; }
int32_t GetSearchesLastFrame() { return s_lastFrame; }
void CountSearch() { ++s_thisFrame; }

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
    if (s_message)
        s_message(String(kGaveUpLine), kLineId, kLineCategory);
    else
        CoreServices::Log(CoreServices::kWarning, kGaveUpLine);
}
} // namespace PathSearchBudget
