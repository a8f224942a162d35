// The running game's answers to the start-up menus: each reaches the game of the moment and does
// nothing while there is none. Installed for the whole program at its start.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/menus/TechTreeDialog.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/StoreServices.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engFontManager.h"

namespace
{
class GameMenuHost final : public IMenuHost
{
public:
    int32_t GetCurrentLevel() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game ? game->GetCurrentLevel() : 1;
    }
    void SetCurrentLevel(int32_t level) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->SetCurrentLevel(level);
    }
    void StartLevel(bool initialLoad, bool customWorld) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->StartLevel(initialLoad, customWorld);
    }
    void LoadWithMods(const std::function<void(bool)>& onAnswer) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->LoadWithMods(onAnswer);
    }
    bool LoadSlot(bool interactive, int32_t level) override
    {
        Game* game = Game::InstanceIfExists();
        return game && game->LoadSlot(interactive, level);
    }
    void AskRestartLevel() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->AskRestartLevel();
    }
    bool SaveSlotHeader() override
    {
        Game* game = Game::InstanceIfExists();
        return game && game->SaveSlotHeader();
    }
    void PostFastPanelNotify() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->PostFastPanelNotify();
    }
    TechTreeDialog* ShowTechTree() override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return nullptr;
        // Outside the technology modes the tree has no window: the game is given back at once.
        const int32_t state = game->GetScreenState();
        const uint8_t paused = game->Screens().GetPaused();
        game->ShowTechTree(false, true);
        if (game->Screens().CloseScreenNotBuilt(GameScreens::kSlotTechTree, GameScreens::kScreenTechTree, state,
                                                paused))
            return nullptr;
        return dynamic_cast<TechTreeDialog*>(game->GetDialog(Game::kSlotTechTree));
    }
    InventoryDialog* ShowInventory() override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return nullptr;
        // Opens the inventory, or keeps (and refreshes) the open one.
        game->ShowInventory(false);
        return dynamic_cast<InventoryDialog*>(game->GetDialog(Game::kSlotInventory));
    }
    void ShowRecipeDialog(int32_t resource) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowRecipeDialog(resource);
    }
    void ShowMagicDescription(int32_t resource) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowMagicDescription(resource);
    }
    void ShowTutorial(const String& name) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowTutorial(name);
    }
    float GetPlayTime() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game ? game->GetPlayTime() : 0.0f;
    }
    DelegateYesNoDialog* ShowYesNo(const String& layout) override
    {
        Game* game = Game::InstanceIfExists();
        return game ? game->ShowYesNo(layout) : nullptr;
    }
    void ShowNetSettings(int32_t mode) override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        // A session of the second network layer shows its settings in the host/join window;
        // otherwise the expedition's settings window opens.
        if (HLK_Client::Running())
            game->ShowMultiplayerSetup(mode);
        else
            game->ShowMultiplayerSettings();
    }
    bool IsNetworkGame() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game && game->IsNetworkGame();
    }
    bool LoadGame(const std::string& path) override
    {
        Game* game = Game::InstanceIfExists();
        return game && game->LoadGame(path);
    }
    void ApplyGraphicsQuality() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ApplyGraphicsQuality();
    }
    void ShowSlotDialog() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowSelectSlot();
    }
    void ShowMultiplayerSetup(int32_t mode) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowMultiplayerSetup(mode);
    }
    void ReloadGameData() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ReloadGameData();
    }
    std::string GetVersionText() const override { return FormatVersionString(); }
    void ShowChooseLevel(bool unlock, int32_t slot) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowChooseLevel(unlock, slot);
    }
    void ShowCustomGame(int32_t slot) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowCustomGame(slot);
    }
    void SendChatLine(const std::u16string& line) override
    {
        if (HLK_Client* client = HLK_Client::Instance())
            client->SendChat(line);
        else if (Lobby* lobby = Lobby::Instance())
            lobby->SendChat(line);
    }
    // The store's name of the local player; "Player" when the store has none.
    std::u16string GetOwnPersonaName() const override
    {
        const std::string name = ::GetOwnPersonaName();
        return name.empty() ? std::u16string(u"Player") : Utf8ToWideString(name);
    }
    // Everything in the game that keeps texts of the language in force; the technology tree's
    // shared layout is dropped, to be built anew with the new texts when the tree opens next.
    // Still to come: the resource definitions' texts, the recipe texts and the skeletons'
    // attachments are not read again.
    void ReloadLanguageTexts(bool full) override
    {
        ModSystem::LoadDefaultData();
        GameSettings::UpdateAsianLanguageFlag();
        if (full)
        {
            TechTreeDialog::ReleaseLayout();
            if (AIManager* ai = AIManager::InstanceIfExists())
                ai->LoadNames();
            if (Reciper* reciper = Reciper::InstanceIfExists())
                reciper->LoadTechLocale();
            if (QuestsManager* quests = QuestsManager::InstanceIfExists())
                quests->RebuildTexts();
        }
        if (engFontManager* fonts = engFontManager::Instance())
            fonts->ReloadFonts();
        if (DialogManager* dialogs = DialogManager::InstanceIfExists())
        {
            dialogs->RefreshAll();
            if (full)
                dialogs->ReloadLayouts();
        }
        if (full)
        {
            TutorialDialog::ReloadTexts();
            Skills::ReloadTitles();
            if (Game* game = Game::InstanceIfExists())
                game->SetSiegeMode(game->GetSiegeMode(), false);
        }
    }
};

GameMenuHost s_menuHost;
// The menus reach the game through this host from program start on.
[[maybe_unused]] const bool kMenuHostInstalled = (IMenuHost::Set(&s_menuHost), true);
} // namespace
