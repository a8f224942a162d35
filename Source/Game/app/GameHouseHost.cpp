// The running game's answers to the rooms.
#include "Source/Game/app/GameHouseHost.h"

#include "Source/Game/app/Game.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/quests/BuildHouseEvent.h"
#include "Source/Game/quests/CrashHouseEvent.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestsManager.h"

namespace
{
GameHouseHost s_houseHost;
// The rooms reach the game through this host from program start on.
const bool kHouseHostInstalled = (IHouseHost::Set(&s_houseHost), true);
} // namespace

void GameHouseHost::AddExperience(const char* rule, int32_t amount, float factor)
{
    (void)kHouseHostInstalled;
    if (CharLevels* levels = CharLevels::InstanceIfExists())
        levels->AddExperience(rule ? rule : "", amount, factor);
}

int32_t GameHouseHost::GetColonyLevel() const
{
    const CharLevels* levels = CharLevels::InstanceIfExists();
    return levels ? levels->GetLevel() : 1;
}

void GameHouseHost::RaiseQuestEvent(int32_t code, const std::vector<int32_t>& values)
{
    if (QuestsManager* quests = QuestsManager::InstanceIfExists())
        quests->OnEvent(code, values);
}

void GameHouseHost::PostBuildHouse(House* room, const CellPos& cell)
{
    if (EventsManager* events = EventsManager::InstanceIfExists())
        events->AddEvent(new BuildHouseEvent(room, vec2i(cell.x, cell.y)));
}

void GameHouseHost::PostCrashHouse(House* room, const CellPos& cell)
{
    if (EventsManager* events = EventsManager::InstanceIfExists())
        events->AddEvent(new CrashHouseEvent(room, vec2i(cell.x, cell.y)));
}

void GameHouseHost::ShowTutorial(const char* entry)
{
    if (Game* game = Game::InstanceIfExists())
        game->ShowTutorial(String(entry));
}

void GameHouseHost::SetCellText(const CellPos& cell, const std::u16string& text) { (void)cell, (void)text; }

bool GameHouseHost::IsBedFree(const CellPos& cell) const
{
    (void)cell;
    return true;
}

void GameHouseHost::RestoreRoomBeds(House* room) { (void)room; }

void GameHouseHost::RebindRoomBeds(House* room) { (void)room; }
