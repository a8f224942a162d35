// The running game's answers to the rooms.
#include "Source/Game/app/GameHouseHost.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/LayoutHintInGameObj.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/BuildHouseEvent.h"
#include "Source/Game/quests/CrashHouseEvent.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/world/World.h"

namespace
{
// Must stay above the flag below: objects in one file are initialized in order of declaration, so
// the host is constructed before its address goes to Set. The comma expression runs Set for its
// effect and leaves true in the flag.
GameHouseHost s_houseHost;
// The rooms reach the game through this host from program start on.
const bool kHouseHostInstalled = (IHouseHost::Set(&s_houseHost), true);

// The cell a dwarf keeps when it holds no bed object (a bed remembered from a save).
constexpr CellPos kNoBedCell{0, 0};

// The room's bed at the cell; null when it has none there.
HouseItem* RoomBedAt(const House& room, const CellPos& cell)
{
    for (const Ref<HouseItem>& bed : room.beds)
        if (bed->cell == cell)
            return bed.Get();
    return nullptr;
}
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
    // Without a level manager the colony counts as level 1, not 0.
    return levels ? levels->GetLevel() : 1;
}

void GameHouseHost::RaiseQuestEvent(int32_t code, const std::vector<int32_t>& values)
{
    if (QuestsManager* quests = QuestsManager::InstanceIfExists())
        quests->OnEvent(code, values);
}

void GameHouseHost::PostBuildHouse(House* room, const CellPos& cell)
{
    // The event is created only once a manager is there to receive it; otherwise the notice is
    // dropped.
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

bool GameHouseHost::HasCellHints() const
{
    const FastPanelDialog* hud = FastPanelDialog::Current();
    return hud && hud->GetObjectHintBinding();
}

void GameHouseHost::SetCellText(const CellPos& cell, const std::u16string& text)
{
    if (const FastPanelDialog* hud = FastPanelDialog::Current())
        if (LayoutHintInGameObj* hints = hud->GetObjectHintBinding())
            hints->SetText(vec2i(cell.x, cell.y), text);
}

bool GameHouseHost::IsBedFree(const CellPos& cell) const
{
    // The job system's answer: only the bed of a built room can be held, by a dwarf not asleep.
    const AIManager* jobs = AIManager::InstanceIfExists();
    return !jobs || jobs->IsBedFree(cell);
}

// Gives beds back to dwarves that only remember a cell. With a remembered cell of (12, 7) and a
// bed of this built room at (12, 7), the dwarf gets that bed and its remembered cell returns to
// (0, 0). A dwarf that already holds a bed is passed over.
void GameHouseHost::RestoreRoomBeds(House* room)
{
    AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs || !room || !room->built)
        return;
    for (Worker* each : jobs->GetWorkers())
        if (IDwarf* worker = IDwarf::Of(each); !worker->GetBed() && !(worker->GetPendingBedCell() == kNoBedCell))
            if (HouseItem* bed = RoomBedAt(*room, worker->GetPendingBedCell()))
            {
                worker->SetBed(bed);
                // The memory is used up here; a cell not found in this room stays remembered, so a
                // later call for another room can still match it.
                worker->SetPendingBedCell(kNoBedCell);
            }
}

// Works in two ways: a null room refreshes the held beds of all dwarves through the registry,
// while a built room refreshes just those whose cell matches one of its beds. The old bed objects
// must still exist during the call, since their cells are read to find the replacements.
void GameHouseHost::RebindRoomBeds(House* room)
{
    AIManager* jobs = AIManager::InstanceIfExists();
    if (!jobs)
        return;
    if (!room)
    {
        // Every dwarf's bed becomes the registry's bed object at that cell, or none.
        World* world = CurrentWorld;
        const Houses* houses = world ? world->GetHouses() : nullptr;
        // Remembered cells are not looked at in this branch; only dwarves that hold a bed object
        // are touched.
        for (Worker* each : jobs->GetWorkers())
            if (IDwarf* worker = IDwarf::Of(each); HouseItem* held = worker->GetBed())
                worker->SetBed(houses ? houses->FindHouseItemAt(held->cell) : nullptr);
        return;
    }
    if (!room->built)
        return;
    for (Worker* each : jobs->GetWorkers())
    {
        IDwarf* worker = IDwarf::Of(each);
        const HouseItem* held = worker->GetBed();
        // A held bed's cell takes precedence over the remembered one.
        const CellPos cell = held ? held->cell : worker->GetPendingBedCell();
        if (!held && cell == kNoBedCell)
            continue;
        // No match means the cell belongs elsewhere, so the dwarf keeps what it has; the null-room
        // branch above clears the bed instead.
        if (HouseItem* bed = RoomBedAt(*room, cell))
            worker->SetBed(bed);
    }
}
