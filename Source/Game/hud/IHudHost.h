// What the HUD, its menus and the quests ask of the running game: its fast panel, the shop and
// the way home, the selected cells, the game's speed. The game registers it while it lives.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class FastPanelDialog;

class IHudHost
{
public:
    virtual ~IHudHost() = default;
    // The fast panel, or null before it is made.
    virtual FastPanelDialog* GetHud() const = 0;
    virtual void ShowShop() = 0;
    virtual void ShowReturnHome() = 0;
    // The cells the player selected for a job of many cells.
    virtual std::vector<SelectedCell>& SelectedCells() = 0;
    // Sends the worker of this id to the training ground.
    virtual void SendWorkerToTraining(uint64_t id) = 0;
    virtual void SetGameSpeed(float speed) = 0;
    // The game's siege mode (0 normal, 1 siege); a new HUD starts it in the normal mode.
    virtual void SetSiegeMode(int32_t mode) { (void)mode; }
    // Makes the creature with this network id the HUD's selected character.
    virtual void SelectWorkerById(uint64_t id) { (void)id; }

    // The registered host, or null.
    static IHudHost* Get() { return s_host; }
    static void Set(IHudHost* host) { s_host = host; }

private:
    static inline IHudHost* s_host = nullptr;
};
