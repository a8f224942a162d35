// The running game's answers to the rooms and totems: the colony's level, the quest events, the
// event log's house notices and the tutorial. Installed for the whole program at its start; each
// answer reaches the manager of the moment and does nothing while that manager does not exist.
// The beds: a bed is free unless a dwarf holds it, and when a room's search replaces its bed
// objects the dwarves that held or remembered a bed at one of its cells get the new object.
// Texts at cells go to the HUD's cell hints while a HUD exists.
#pragma once

#include "Source/Game/buildings/IHouseHost.h"

class GameHouseHost final : public IHouseHost
{
public:
    void AddExperience(const char* rule, int32_t amount, float factor) override;
    int32_t GetColonyLevel() const override;
    void RaiseQuestEvent(int32_t code, const std::vector<int32_t>& values) override;
    void PostBuildHouse(House* room, const CellPos& cell) override;
    void PostCrashHouse(House* room, const CellPos& cell) override;
    void ShowTutorial(const char* entry) override;
    bool HasCellHints() const override;
    void SetCellText(const CellPos& cell, const std::u16string& text) override;
    bool IsBedFree(const CellPos& cell) const override;
    void RestoreRoomBeds(House* room) override;
    void RebindRoomBeds(House* room) override;
};
