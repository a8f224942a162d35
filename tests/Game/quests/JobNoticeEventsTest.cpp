// The job manager's zero-weight notice reaches the in-game event log from the program's start.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/quests/EventsManager.h"

#include <gtest/gtest.h>

TEST(JobNoticeEventsTest, AZeroWeightNoticeIsLoggedAsAnEventOfItsKind)
{
    EventsManager* log = EventsManager::Instance();
    AIManager* manager = AIManager::Instance();
    manager->GetPresets().GetCurrent().weights = {1, 1, 0, 1, 1, 1, 1, 1, 1};
    // The first update sets the 60 s; the notice comes when they have run out.
    manager->Update(0.1f);
    for (int i = 0; i < 61 && log->GetEvents().empty(); ++i)
        manager->Update(1.0f);
    ASSERT_EQ(log->GetEvents().size(), 1u);
    EXPECT_EQ(log->GetEvents().front()->GetKind(), AIManager::kZeroWeightNotice);
    AIManager::ReleaseInstance();
    EventsManager::ReleaseInstance();
}
