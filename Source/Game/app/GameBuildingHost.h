// The running game's answers to the main warehouse and the chests: the event log's notices of new
// dwarves and of the warehouse's health, the HUD's character panel, the multiplayer tutorial, the
// match statistics and the end of a networked game. Installed for the whole program at its start;
// each answer reaches the manager of the moment and does nothing while it does not exist.
#pragma once

#include "Source/Game/buildings/ChestEntity.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"

class GameBuildingHost final : public MainWarehouseEntity::INotices, public ChestEntity::IHost
{
public:
    void PostNewDwarf(Worker& dwarf) override;
    void PostHealth(const std::string& text) override;
    void ShowCharacterPanel() override;
    void ShowMultiplayerTutorial() override;
    void AddMatchStatistic(int32_t counter, float value) override;
    void ShowNetworkGameEnd(const vec2f& at) override;
};
