// What the incubators, the scorpion temple and the sphinx spawner ask of the folders above them:
// creatures made by the creature registry, entries posted to the event log, the "sphinx" tutorial,
// the camera and the dwarves sent home.
#include "Source/Game/ai/AI.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/IncubatorBehaviour.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/ScorpioSphinxSpawner.h"
#include "Source/Game/creatures/ScorpioTempleBehaviour.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/world/WorldTypes.h"

namespace
{
// Fills the callback tables of the incubators, the scorpion temple and the sphinx spawner during
// static initialisation. The lambdas capture nothing and look up the game or the managers only
// when called, so none of these has to exist yet.
bool InstallSpawnerServices()
{
    IncubatorBehaviour::Services& incubators = IncubatorBehaviour::GetServices();
    incubators.createCreature = [](const String& kind, const CellPos& cell) {
        MonstersManager* creatures = MonstersManager::InstanceIfExists();
        // The incubator learns only whether a creature was made; the pointer itself is dropped.
        return creatures && creatures->CreateCreature(kind, vec2i(cell.x, cell.y), true, nullptr) != nullptr;
    };
    incubators.postEvent = [](int32_t kind, const CellPos& cell) {
        EventsManager::Instance()->AddEvent(new InfoEvent(kind, vec2i(cell.x, cell.y)));
    };
    ScorpioTempleBehaviour::Services& temple = ScorpioTempleBehaviour::GetServices();
    temple.showTutorial = [](const char* name) {
        if (Game* game = Game::InstanceIfExists())
            game->ShowTutorial(String(name));
    };
    temple.isTutorialDone = [](const char* name) { return TutorialDialog::IsDone(name); };
    temple.closeTutorial = [](const char* name) { TutorialDialog::OnCloseEvent(name); };
    ScorpioSphinxSpawner::Services& spawner = ScorpioSphinxSpawner::GetServices();
    // An object that is no dwarf is ignored. The dwarf is moved first and its task aborted
    // afterwards, so the abort already finds it on the warehouse cell.
    spawner.sendDwarfToWarehouse = [](GameObject* object, const CellPos& warehouse) {
        if (IDwarf* dwarf = IDwarf::OfObject(object))
        {
            dwarf->Creature().SetCell(warehouse.x, warehouse.y);
            dwarf->AbortTask();
        }
    };
    // Without a running game the request is dropped.
    spawner.scrollCameraToCell = [](const CellPos& cell) {
        if (Game* game = Game::InstanceIfExists())
            game->ScrollCameraToCell(cell, true);
    };
    return true;
}

// The value is never read; the variable exists so that its initialiser runs the installation at
// program start.
[[maybe_unused]] const bool s_spawnerServicesInstalled = InstallSpawnerServices();
} // namespace
