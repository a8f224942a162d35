// Puts the job manager's notices into the in-game event log: the notice that a category of the
// current job preset weighs nothing, so that the player sees why no dwarf takes such work. The
// job manager's quest events (a block built) reach the quests from here too.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestsManager.h"

namespace
{
void LogJobNotice(int32_t kind, const CellPos& cell)
{
    EventsManager::Instance()->AddEvent(new InfoEvent(kind, vec2i(cell.x, cell.y)));
}

const bool s_jobNoticesInstalled = (AIManager::SetNoticeHook(&LogJobNotice), true);

void RaiseJobQuestEvent(int32_t event, const std::vector<int32_t>& parameters)
{
    if (QuestsManager* quests = QuestsManager::InstanceIfExists())
        quests->OnEvent(event, parameters);
}

const bool s_jobQuestEventsInstalled = (AIManager::SetQuestEventHook(&RaiseJobQuestEvent), true);
} // namespace
