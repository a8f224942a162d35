// Puts the job manager's notices into the in-game event log: the notice that a category of the
// current job preset weighs nothing, so that the player sees why no dwarf takes such work.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/quests/EventsManager.h"

namespace
{
void LogJobNotice(int32_t kind, const CellPos& cell)
{
    EventsManager::Instance()->AddEvent(new InfoEvent(kind, vec2i(cell.x, cell.y)));
}

const bool s_jobNoticesInstalled = (AIManager::SetNoticeHook(&LogJobNotice), true);
} // namespace
