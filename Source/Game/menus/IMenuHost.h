// What the start-up menus ask of the running game: the campaign level it starts next, starting a
// level, continuing the saved world of a slot, the question before a level is restarted and the
// slot header written again; for the in-game menus the play time, the questions they ask, the
// multiplayer settings, loading a prepared world and the texts reloaded after a change of
// language. The game registers it while it lives; without it the menus change nothing in the game.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <functional>
#include <string>

class DelegateYesNoDialog;
class InventoryDialog;
class TechTreeDialog;

class IMenuHost
{
public:
    virtual ~IMenuHost() = default;
    // The campaign level (1-based) that the next StartLevel starts.
    virtual int32_t GetCurrentLevel() const = 0;
    virtual void SetCurrentLevel(int32_t level) = 0;
    // Starts a new world: of the current campaign level, or of the level description made for a
    // custom world (customWorld).
    virtual void StartLevel(bool initialLoad, bool customWorld) = 0;
    // Asks whether the current slot's world may be loaded with the mods enabled now; the answer
    // comes through the callback (at once when the mods agree).
    virtual void LoadWithMods(const std::function<void(bool)>& onAnswer) = 0;
    // Loads the current slot's world of that campaign level; false when it failed.
    virtual bool LoadSlot(bool interactive, int32_t level) = 0;
    // Asks the player before the chosen level starts anew over its saved world.
    virtual void AskRestartLevel() = 0;
    // Writes the current game's header into the current slot; false when it was not written.
    virtual bool SaveSlotHeader() = 0;

    // The running game's total play time in seconds.
    virtual float GetPlayTime() const { return 0.0f; }
    // Opens a question on the layout; the question (owned by the game) or null.
    virtual DelegateYesNoDialog* ShowYesNo(const String& layout)
    {
        (void)layout;
        return nullptr;
    }
    // Opens the multiplayer settings (mode 1: from the running game).
    virtual void ShowNetSettings(int32_t mode) { (void)mode; }
    // Whether the game is networked (either network layer).
    virtual bool IsNetworkGame() const { return false; }
    // Loads a world file (a path below the user folder); false when it failed.
    virtual bool LoadGame(const std::string& path)
    {
        (void)path;
        return false;
    }
    virtual void ApplyGraphicsQuality() {}
    // The main menu's requests: the save-slot window over it, the multiplayer set-up (mode 0 from
    // the main menu), the data read again after the mod set changed, and the program's version.
    virtual void ShowSlotDialog() {}
    virtual void ShowMultiplayerSetup(int32_t mode) { (void)mode; }
    virtual void ReloadGameData() {}
    virtual std::string GetVersionText() const { return std::string(); }
    // The save-slot window's requests: the campaign level choice and the custom game for a slot.
    virtual void ShowChooseLevel(bool unlock, int32_t slot) { (void)unlock, (void)slot; }
    virtual void ShowCustomGame(int32_t slot) { (void)slot; }

    // The texts that follow the language: the quick refresh after a language arrow (full false)
    // or the full reload after a confirmed change of language (full true).
    virtual void ReloadLanguageTexts(bool full) { (void)full; }

    // Sends a chat line to the other players (the network hands it back to the log).
    virtual void SendChatLine(const std::u16string& line) { (void)line; }
    // The local player's name in the store.
    virtual std::u16string GetOwnPersonaName() const { return std::u16string(); }

    // The shop's requests: after a purchase, a deferred refresh of the HUD's stock and of the open
    // shop's detail panel; the description of a resource (a spell's, or a recipe's) over the shop.
    virtual void PostFastPanelNotify() {}
    virtual void ShowRecipeDialog(int32_t resource) { (void)resource; }
    virtual void ShowMagicDescription(int32_t resource) { (void)resource; }
    // The secret-recipes window's requests: the technology tree opened (or the open one), and the
    // inventory opened or taken; null when the game shows none.
    virtual TechTreeDialog* ShowTechTree() { return nullptr; }
    virtual InventoryDialog* ShowInventory() { return nullptr; }
    // Starts the named tutorial unless tutorials are off or it was done (the diary's tutorials).
    virtual void ShowTutorial(const String& name) { (void)name; }

    // The registered host, or null.
    static IMenuHost* Get() { return s_host; }
    static void Set(IMenuHost* host) { s_host = host; }

private:
    static inline IMenuHost* s_host = nullptr;
};
