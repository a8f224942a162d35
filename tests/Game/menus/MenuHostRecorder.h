// A menu host for the tests of the main menu and the save-slot window: it counts the requests the
// windows make of the running game and answers the mods check and the slot load as told.
#pragma once

#include "Source/Game/menus/IMenuHost.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace menutest
{
class MenuHostRecorder : public IMenuHost
{
public:
    MenuHostRecorder() : m_previous(IMenuHost::Get()) { IMenuHost::Set(this); }
    ~MenuHostRecorder() override { IMenuHost::Set(m_previous); }
    MenuHostRecorder(const MenuHostRecorder&) = delete;
    MenuHostRecorder& operator=(const MenuHostRecorder&) = delete;

    int32_t GetCurrentLevel() const override { return 1; }
    void SetCurrentLevel(int32_t) override {}
    void StartLevel(bool, bool) override {}
    // Answers at once with modsAgree, or keeps the answer function for the test.
    void LoadWithMods(const std::function<void(bool)>& onAnswer) override
    {
        ++modsChecks;
        if (answerAtOnce)
            onAnswer(modsAgree);
        else
            pendingAnswer = onAnswer;
    }
    bool LoadSlot(bool interactive, int32_t level) override
    {
        loads.push_back({interactive, level});
        return loadSucceeds;
    }
    void AskRestartLevel() override {}
    bool SaveSlotHeader() override { return true; }
    void ShowSlotDialog() override { ++slotWindows; }
    void ShowMultiplayerSetup(int32_t mode) override { multiplayerSetups.push_back(mode); }
    void ReloadGameData() override { ++dataReloads; }
    std::string GetVersionText() const override { return "1.2.3b"; }
    void ShowChooseLevel(bool unlock, int32_t slot) override { levelChoices.push_back({unlock ? 1 : 0, slot}); }
    void ShowCustomGame(int32_t slot) override { customGames.push_back(slot); }

    bool answerAtOnce = true;
    bool modsAgree = true;
    bool loadSucceeds = true;
    std::function<void(bool)> pendingAnswer;
    int modsChecks = 0;
    int slotWindows = 0;
    int dataReloads = 0;
    std::vector<int32_t> multiplayerSetups;
    std::vector<std::pair<bool, int32_t>> loads;
    std::vector<std::pair<int32_t, int32_t>> levelChoices;
    std::vector<int32_t> customGames;

private:
    IMenuHost* m_previous;
};
} // namespace menutest
