// The block world's reports to the quests.
#include "Source/Game/world/WorldQuestEvents.h"

namespace
{
WorldQuestEvents::EventFn s_onEvent = nullptr;
WorldQuestEvents::StepFn s_step = nullptr;
} // namespace

namespace WorldQuestEvents
{
void Install(EventFn onEvent, StepFn step)
{
    s_onEvent = onEvent;
    s_step = step;
}

void Report(int32_t code, const std::vector<int32_t>& values)
{
    if (s_onEvent)
        s_onEvent(code, values);
}

void Step()
{
    if (s_step)
        s_step();
}
} // namespace WorldQuestEvents
