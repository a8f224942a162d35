// Real-time advancing of timed jobs.
#include "Source/Game/objects/EventRealtimeBehaviour.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

// Runs the inherited pass with the engine's frame time; without an engine the jobs stand still.
void EventRealtimeBehaviour::UpdateEvents()
{
    if (IEngine* engine = engGetEngine())
        AdvanceEvents(engine->GetFrameTime());
}
