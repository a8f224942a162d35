// The "task_new" entry of the event log.
#include "Source/Game/quests/NewQuestEvent.h"

#include "Source/Game/quests/QuestsHost.h"

namespace
{
// The diary's quest page, opened a moment after the click.
constexpr int32_t kQuestPage = 0;
constexpr float kDiaryDelay = 0.1f;
} // namespace

void NewQuestEvent::OnClick()
{
    QuestsHost::Get().ShowDiary(kQuestPage, kDiaryDelay);
    m_new = 0;
    // Without a lifetime the entry leaves the log once its grace time ran out.
    SetAge(GetLifetime());
}
