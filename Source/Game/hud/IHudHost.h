// What the HUD, its menus and the quests ask of the running game: its fast panel, the shop and
// the way home, the selected cells, the game's speed and siege mode, the windows the HUD's
// buttons open, the dwarf under direct control, the camera and the clock of the day. The game
// registers it while it lives.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <functional>
#include <vector>

class FastPanelDialog;
class Sprite;
class Worker;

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
    // The speed the player chose (the game follows it at its next frame where its role lets it).
    virtual float GetChosenSpeed() const { return 1.0f; }
    virtual void SetChosenSpeed(float speed) { (void)speed; }
    // The game's siege mode (0 normal, 1 siege); a new HUD starts it in the normal mode.
    virtual int32_t GetSiegeMode() const { return 0; }
    virtual void SetSiegeMode(int32_t mode) { (void)mode; }
    // Makes the creature with this network id the HUD's selected character.
    virtual void SelectWorkerById(uint64_t id) { (void)id; }

    // The game's screen state: 0 while the world is played, else the full window shown
    // (10 the character window, 11 the inventory).
    virtual int32_t GetDialogMode() const { return 0; }
    // The windows of the HUD's buttons, each opened as the player's key opens it: a window whose
    // screen is not built yet closes at once and gives the game back.
    virtual void OpenInventory() {}
    virtual void ToggleCharacterWindow() {}
    virtual void OpenTechTree() {}
    virtual void OpenDiary() {}
    virtual void OpenGameMenu() {}
    // The dwarf under the player's direct control (null: none), and taking one (null ends it).
    virtual Worker* GetControlledWorker() const { return nullptr; }
    virtual void SetControlledWorker(Worker* worker) { (void)worker; }
    // Centres the view on the cell.
    virtual void CenterCameraOnCell(const CellPos& cell) { (void)cell; }
    // The cell at the centre of the view.
    virtual CellPos GetViewCentreCell() const { return CellPos{0, 0}; }
    // Seconds already spent in the world's current phase of the day.
    virtual float GetDayPhaseTime() const { return 0.0f; }
    // Players in the lobby of a networked game (0 without one).
    virtual int32_t GetLobbyPlayerCount() const { return 0; }
    // The average latency of the network game in seconds (0 without one).
    virtual float GetNetworkLatency() const { return 0.0f; }
    // The speed the game runs at now (the HUD's speed indicator shows it).
    virtual float GetGameSpeed() const { return GetChosenSpeed(); }
    // Whether the lobby of a biome match plays together (else against each other).
    virtual bool IsCoopMatch() const { return false; }
    // The quest tasks open now (the HUD's quest count).
    virtual int32_t GetOpenQuestTaskCount() const { return 0; }
    // The crafting table's calls: a tutorial by name (unless the profile has done it or switched
    // tutorials off), closing the game's open window, the eased scroll to the colony's home, and
    // a match statistic (counted on a biome level, told to the peers in a network game).
    virtual void ShowTutorial(const char* name) { (void)name; }
    virtual void CloseGameDialog() {}
    virtual void ScrollCameraToHome() {}
    virtual void AddMatchStatistic(int32_t counter, float value)
    {
        (void)counter;
        (void)value;
    }

    // Asks the player the question of the window named by the text key; its "yes" calls the
    // function. A question whose window is not built yet closes at once and calls nothing.
    virtual void AskYesNo(const char* textKey, std::function<void()> onYes)
    {
        (void)textKey;
        (void)onYes;
    }
    // The description window of an item: a skill book's skill, else the item's recipe. A window
    // whose screen is not built yet closes at once and gives the game back.
    virtual void ShowItemDescription(int32_t resource) { (void)resource; }
    // The store's invitation overlay for the multiplayer lobby: through the second network
    // layer's client when one runs, else through the older lobby when there is one.
    virtual void InviteFriends() {}
    // A crafted product's icon flying from the inventory to quick slot slot of the HUD: the game
    // draws and ends it, also after the inventory closed.
    virtual void AddHudFlight(const Ref<Sprite>& sprite, int32_t resource, int32_t slot)
    {
        (void)sprite, (void)resource, (void)slot;
    }

    // The zombie prize of the night as the HUD's meter shows it: whether the Halloween prize is
    // active, the kills of the night, their target, the stars earned (0 to 3) and whether a star
    // was earned since the HUD last played one.
    struct ZombiePrize
    {
        bool active = false;
        int32_t kills = 0;
        int32_t target = 0;
        int32_t stars = 0;
        bool starsChanged = false;
    };
    virtual ZombiePrize GetZombiePrize() const { return {}; }
    virtual void SetZombieStarsChanged(bool on) { (void)on; }
    // Dims the screen behind the HUD's banner, or takes the dimming away.
    virtual void FadeScreen(bool on) { (void)on; }

    // The registered host, or null.
    static IHudHost* Get() { return s_host; }
    static void Set(IHudHost* host) { s_host = host; }

private:
    static inline IHudHost* s_host = nullptr;
};
