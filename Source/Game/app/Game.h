// The running game: one object, reached through Game::Instance, that owns the world, the HUD, the
// game's clocks and switches (network mode, game speed) and five periodic tickers, and one part
// per topic, each with its own state and logic: world input (GameInput), the screens and dialog
// slots (GameDialogs), the mana (GameMana) and the start-up (GameStart). Its methods of those
// topics are one-line forwards; the topic classes reach the game through GameLinks. The per-world
// managers are listed once, in WorldManagers.
// Its frame runs the loading sequence one step a frame and then the played world: the game
// speed and clocks, the camera, the managers of the world in their fixed order, timed spawns,
// the ambient flyer and the screen's leftovers.
#pragma once

#include "Source/Game/app/FlyingPickup.h"
#include "Source/Game/app/GameDialogs.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/app/GameInputListener.h"
#include "Source/Game/app/GameLayerPasses.h"
#include "Source/Game/app/GameMana.h"
#include "Source/Game/app/GameScreens.h"
#include "Source/Game/app/GameStart.h"
#include "Source/Game/app/WorkshopDownloads.h"
#include "Source/Game/hud/IScreenStateHolder.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/world/World.h"
#include "core/BaseString.h"
#include "core/ProtectedFloat.h"
#include "core/SafeRef.h"
#include "core/Singleton.h"
#include "core/Vec2.h"
#include "framework/engInput.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CustomGameDialog;
class DelegateYesNoDialog;
class QuestInstance;
class SignEntity;
class Dialog;
struct HLK_EndStatisticsData;
class IByteStream;
class Properties;
class engLayout;
class engParticleEmitterRef;
class engSprite;
class ActionMenu;
class AIManager;
class CharTask;
class VoduvResource;
class FastPanelDialog;
class GameLinks;
class GameSaveHeader;
class FlyAwayer;
class IDwarfControlable;
class ItemEntity;
class ISpellForbidable;
class LoadingDialog;
class LogoDialog;
class SoundInstance;
class SpineAnimationEntity;
class StaticPortalEntity;
class Worker;
struct RecruitOrder;

class Game : public IInstance<Game>, public IScreenStateHolder
{
public:
    // The screen states and dialog slots (GameScreens.h), named as the game's own.
    using ScreenState = GameScreens::ScreenState;
    using enum GameScreens::ScreenState;
    using DialogSlot = GameScreens::DialogSlot;
    using enum GameScreens::DialogSlot;

    // Network modes.
    static constexpr int32_t kNetworkAlone = GameSession::kNetworkAlone;
    static constexpr int32_t kNetworkOlderLobby = GameSession::kNetworkOlderLobby;
    static constexpr int32_t kNetworkSecondLayer = GameSession::kNetworkSecondLayer;

    // Key codes of the engine (Windows virtual-key numbers).
    static constexpr int32_t kKeyEnter = 13;
    static constexpr int32_t kKeyEscape = 27;
    static constexpr int32_t kKeySpace = 32;
    static constexpr int32_t kKeyF1 = 112;
    static constexpr int32_t kKeyF2 = 113;
    static constexpr int32_t kKeyF3 = 114;

    // The periodic tickers: name and interval in seconds.
    static constexpr const char* kOneSecondTicker = "oneSecondTicker";
    static constexpr const char* kFiveSecondsTicker = "fiveSecondsTicker";
    static constexpr const char* kThirtySecondsTicker = "thirtySecondsTicker";
    static constexpr const char* kFifteenSecondsTicker = "fifteenSecondsTicker";
    static constexpr const char* kMinuteTicker = "OnMinuteTickerTimer";

    // The pan samples kept for the fling of a drag.
    static constexpr size_t kMaxPointerSamples = GameInput::kMaxPointerSamples;
    // Seconds of the camera's glide to a new place.
    static constexpr float kCameraGlideTime = 0.2f;
    // Seconds of the ambient sounds' fade-out.
    static constexpr float kAmbientFadeTime = 5.0f;

    // A recruit on the way: created as creatures when its delay runs out.
    struct RecruitRecord
    {
        float delay = 0.0f;
        int32_t count = 0;
        vec2i position;
        vec2i arrival;
        String kind;
    };
    // A sprite drawn over the world (layer 0) or over everything (layer 1), with an optional
    // particle effect.
    struct ScreenOverlay
    {
        std::shared_ptr<engSprite> sprite;
        std::shared_ptr<engParticleEmitterRef> emitter;
        int32_t layer = 0;
        // The sprite is fitted to a box of sizeFactor x size pixels; a hidden one shows only its
        // effect.
        float size = 0.0f;
        float sizeFactor = 1.0f;
        bool hidden = false;
    };
    using SelectedCell = ::SelectedCell;
    // The ambient flyer (bird or bats) that crosses the sky.
    struct SkeletonOverlay
    {
        Ref<SpineAnimationEntity> entity;
        vec2f point{0.0f, 0.0f};
        // World units per second; its sign is the direction of flight.
        float speed = 0.0f;
        // Chosen anew for every crossing, 0.5 to 1.0.
        float speedFactor = 0.0f;
        // Seconds left before the flyer moves again.
        float wait = 0.0f;
    };

    // The touch listener of a touch device: pinch zoom and two-finger scroll.
    using InputListener = GameInputListener;

    // Sets up every field with its default, the world (published as the current world), the
    // fade layout, the HUD, the tickers and the global listeners; the previous game, if any, loses
    // the instance.
    Game();
    // Clears the current world, stops the tickers, drops the global listeners and the touch
    // listener, then releases what the game holds.
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- Small operations ----
    // Typed text for the shown dialogs' layouts.
    void OnTextInput(int32_t character);
    // True alone and in an older-layer game whose lobby is not networked; otherwise whether the
    // cell belongs to this machine's player.
    bool CanActAtCell(const CellPos& cell) const;
    // The first static portal whose area holds the cell; null outside the grid or when none.
    StaticPortalEntity* FindStaticPortalAt(const CellPos& cell) const;
    // Fades both ambient sounds out and lets them go.
    void StopAmbientSounds();
    // Closes every registered dialog, bottom first.
    void CloseAllDialogs();
    // Cuts the dialog list down to its bottom dialog without closing the others.
    void CloseDialogsAboveBottom();
    // Forgets the inventory's remembered slot and sets the profile's flag byte.
    void ResetInventorySelection();

    // ---- Role tests (forwards to the session, which the folders beneath app ask) ----
    bool IsNetworkGame() const { return GameSession::IsNetworkGame(); }
    bool IsNetworkPeerWithoutLobby() const { return GameSession::IsNetworkPeerWithoutLobby(); }
    bool IsNetworkPeerWithLobby() const { return GameSession::IsNetworkPeerWithLobby(); }
    bool IsBiome() const { return GameSession::IsBiome(); }
    bool IsTouchDevice() const;
    bool IsWorldInputHeld() const { return m_screens.GetPaused() != 0 || m_blockInput != 0; }
    bool HasOlderLobby() const { return GameSession::HasOlderLobby(); }
    bool HasNetworkServer() const { return GameSession::HasNetworkServer(); }
    bool HasInventoryDialog() const { return m_screens.GetDialog(kSlotInventory) != nullptr; }

    // ---- Camera, effects and notifications ----
    void CloseInventoryDialog();
    // Glides the view to centre the world point, unless it is visible already and force is off.
    void ScrollCameraTo(const vec2f& point, bool force);
    void ScrollCameraToCell(const CellPos& cell, bool force);
    // Once, during loading: the touch effect, the HUD's level and timer views, the draw layers,
    // the message filter and the ambient flyer.
    void SetupScreenEffects();
    void NotifyDwarfListChanged();
    void NotifyMoneyChanged();
    // After a purchase: a deferred refresh of the HUD's stock and of the open shop's panel.
    void PostFastPanelNotify() { NotifyMoneyChanged(); }
    void NotifyQuestCountChanged();
    void NotifyPopulationChanged();
    void NotifyCharHIcons(Worker* worker);
    void NotifyCharFIcons(Worker* worker);
    // The listener of "Hearthlink_ConnectionFailure": leaves a game of the second network layer.
    void LeaveNetworkGame();

    // ---- Keys ----
    void OnKey(int32_t key, bool pressed);
    // The application's key entry: the key commands (the debug keys and cheats come
    // with the debug tools).
    void OnDebugKey(int32_t key, bool pressed) { OnKey(key, pressed); }

    // ---- The frame ----
    // The frame of the running game, with the frame time the application has clamped already:
    // one loading step while loading, the played world afterwards.
    void Update(float dt);
    // Draws the running game by its screen state: only the dialogs while loading; otherwise the
    // world through the draw layers with the HUD, the dialogs and the fade layout over it
    // (GameDraw.cpp).
    void Draw();
    // ---- World input (forwards to GameInput) ----
    GameInput& Input() { return m_input; }
    static constexpr int32_t kDragNone = GameInput::kDragNone;
    static constexpr int32_t kDragWall = GameInput::kDragWall;
    static constexpr int32_t kDragFront = GameInput::kDragFront;
    static constexpr int32_t kDragEntity = GameInput::kDragEntity;
    void OnTouch(int32_t kind, int32_t x, int32_t y) { m_input.OnTouch(kind, x, y); }
    CharTask* ToggleCellOrder(const CellPos& cell, bool newMark) { return m_input.ToggleCellOrder(cell, newMark); }
    void SelectAt(int32_t x, int32_t y) { m_input.SelectAt(x, y); }
    ItemEntity* PlaceSign(const CellPos& cell, const std::u16string& text) { return m_input.PlaceSign(cell, text); }
    void SelectCreatureById(uint64_t id) { m_input.SelectCreatureById(id); }
    void ToggleSelectedCell(const CellPos& cell, int32_t resourceIndex)
    {
        m_input.ToggleSelectedCell(cell, resourceIndex);
    }
    const std::vector<SelectedCell>& GetSelectedCells() const { return m_input.GetState().selectedCells; }
    std::vector<SelectedCell>& SelectedCells() { return m_input.GetState().selectedCells; }
    void SetSelectionMode(int32_t mode) { m_input.SetSelectionMode(mode); }
    void PlaceDragBuild(std::vector<SelectedCell>& cells, int32_t resourceIndex, const CellPos& target)
    {
        m_input.PlaceDragBuild(cells, resourceIndex, target);
    }
    int32_t GetDragKind() const { return m_input.GetDragKind(); }
    bool IsOrderDrag() const { return m_input.IsOrderDrag(); }
    bool IsCameraDrag() const { return m_input.IsCameraDrag(); }
    const CellPos& GetPointerCell() const { return m_input.GetState().pointerCell; }
    bool OnWorldClick(float screenX, float screenY, bool fromPointer)
    {
        return m_input.OnWorldClick(screenX, screenY, fromPointer);
    }
    static bool IsSameWallBlock(const BlockType* a, const BlockType* b) { return GameInput::IsSameWallBlock(a, b); }

    // ---- Mana, spells and siege mode (forwards to GameMana) ----
    GameMana& Mana() { return m_manaState; }
    void AddMana(int32_t delta) { m_manaState.AddMana(delta); }
    void SetMana(int32_t amount) { m_manaState.SetMana(amount); }
    float ManaCostByDistance(const CellPos& cell, float cost) const
    {
        return m_manaState.ManaCostByDistance(cell, cost);
    }
    bool CastSpell(const CellPos& cell, const VoduvResource* resource) { return m_manaState.CastSpell(cell, resource); }
    void SetSiegeMode(int32_t mode, bool quiet) { m_manaState.SetSiegeMode(mode, quiet); }
    std::vector<const ISpellForbidable*> CollectSpellForbidables() const { return GameMana::CollectSpellForbidables(); }
    std::vector<IClickCellHandler*> CollectClickCellHandlers() const { return GameInput::CollectClickCellHandlers(); }
    void UpdateManaRegeneration(float dt) { m_manaState.UpdateManaRegeneration(dt); }
    float GetManaRegenerationTimer() const { return m_manaState.GetRegenerationTimer(); }
    void SetManaRegenerationTimer(float seconds) { m_manaState.SetRegenerationTimer(seconds); }
    int32_t GetShownRegenerationSecond() const { return m_manaState.GetShownRegenerationSecond(); }
    static float ManaPreviewScale(float ratio, float frameTime) { return GameMana::ManaPreviewScale(ratio, frameTime); }
    static float& ManaPulseTimer() { return GameMana::ManaPulseTimer(); }
    // The loading steps' log texts, in the order the steps write them.
    static constexpr int32_t kLoadingStepCount = 12;

    // ---- Worlds, saves and screens (stand-ins where noted) ----
    // ---- Loading saves (GameLoad.cpp) ----
    // Loads the profile's current slot: its header from "info", else "info.bak", else the older
    // header inside "game1.sav"; then the campaign level's "game<level>.sav" (a network game's
    // "biome.sav"), else that file's ".bak". level: the campaign level, -1 for the header's.
    // interactive: asked for by a menu (shows "mess_save_corrupt" on failure and makes the world
    // ready). False when nothing was loaded; "ERROR: Save file is corrupted." is shown then.
    bool LoadSlot(bool interactive, int32_t level);
    // Reads one world file record by record, gated on its version; false on a missing, refused
    // (older than 153, or tech mode 0) or damaged file.
    bool LoadGame(const std::string& path);
    // The per-world managers a loaded world file gets, each replacing the previous world's, in
    // the order their readers need: enemies, events (the log switched on), jobs, timed tasks,
    // effects, notices, block instances, hints, quests, recipes, weather; then the tutorials'
    // done flags are cleared, the HUD's object hints go and the playing sounds stop.
    void CreateLoadedWorldManagers();
    // Applies the graphics-quality setting after a load or a start: the dwarves that fell in the
    // biome lie down again where the world starts. The renderer draws at one quality, so the
    // setting itself changes nothing; each application is counted.
    void ApplyGraphicsQuality();
    int GetGraphicsQualityApplied() const { return m_graphicsQualityApplied; }
    // The header inside a world file from the time before slot headers.
    bool ReadOldSaveHeader(const std::string& path, GameSaveHeader& header);
    void ApplyOfflineMana(int64_t seconds) { m_manaState.ApplyOfflineMana(seconds); }
    float GetManaRegenTimer() const { return m_manaState.GetRegenerationTimer(); }
    void SetMaxMana(float mana) { m_manaState.SetMaxMana(mana); }
    void SetManaRegenTimer(float seconds) { m_manaState.SetRegenerationTimer(seconds); }
    const std::vector<std::pair<int32_t, int32_t>>& GetSavedList() const { return m_savedList; }
    static void LogWarning(const char* text);
    // The yes/no question "mess_save_corrupt" that a failed slot load shows.
    void ShowSaveCorruptDialog() { m_screens.ShowYesNo(String("mess_save_corrupt")); }
    // ---- Starting worlds (GameWorldStarts.cpp; the colony's start forwards to GameStart) ----
    GameStart& Start() { return m_start; }
    // The description file of a campaign level: levels 1 to 4 their own, then again from 1
    // ("levels/<(level - 1) mod 4 + 1>.xml"), the temple level 5 and "levels/lonely_mountain.xml"
    // for 6, "levels/default.xml" below level 1.
    static String ChooseLevelFile(int32_t level) { return GameStart::ChooseLevelFile(level); }
    // Starts a new single-player world: the colony level, hints, siege mode and its hint and the
    // HUD's object hints reset, the campaign level's description (unless customWorld: the
    // custom-game settings made it), the per-world managers in their order, the scripts loaded,
    // full mana, the first zoom, a world from the generator (two attempts, a fresh job manager for
    // the second), the HUD reset, the recipes linked, the starting stock, the auto-save countdown,
    // the tutorial decision, the quests, the recipes' start marks, the starting money, the day
    // phase and the scripts' "create" hook; the world is made ready unless initialLoad (the
    // loading sequence's first world, level 1); then the technologies' opener joins the scene and
    // the HUD's meters and panels are refreshed; the world's portal is reset after the starting
    // stock. Stand-in: the profile is not read again (see StartLevel).
    void StartLevel(bool initialLoad, bool customWorld);
    // The resource of the name; when its stock is below count, count is added (the whole count,
    // not the difference). -1 without such a resource.
    int32_t EnsureStockAtLeast(const char* name, int32_t count) { return m_start.EnsureStockAtLeast(name, count); }
    // With the profile's start-money flag: the first "money" resource's stock is raised to the
    // starting money ("minmoneystart") when below it, and the profile saved unless initialLoad.
    void GiveStartingMoney(bool initialLoad) { m_start.GiveStartingMoney(initialLoad); }
    // The colony's first stock: one portal spell, its recipe enabled, always; with equipment, the
    // initial equipment of level 1 (available resources only, with their recipes and quick
    // slots), the network warehouse (second layer), the multiplayer table (level flag
    // "params/multiplayer"), then a totem in permanent-death mode or three "beware" items
    // otherwise.
    void GiveStartingStock(bool withEquipment) { m_start.GiveStartingStock(withEquipment); }
    // A world for a match of the older lobby: network mode 1, a custom-world header (tech mode 2,
    // difficulty 2) for the lobby's map, the per-world managers, a third of the mana, the first
    // zoom; generate: this machine makes the world (with the starting stock), else the world is
    // emptied for the host's. No money in stock; the world is made ready. Stand-in: the lobby
    // publishes no map name yet (the current description's file is used), and its humidity key
    // and header settings and the chat window wait for the lobby.
    void StartLobbyGame(bool generate);
    // The older lobby's match in the world: the cells around the home cell revealed (radius 5)
    // and the party (at most six; a negative size sends none) sent on its way; one item of a resource dropped at the home
    // cell; the joining player's received world made ready with the camera on its home; the home
    // cell ({0, 0} without a world).
    void OpenLobbyHome(int32_t partySize);
    void DropResourceAtHome(int32_t resource);
    void ReadyJoinedLobbyWorld();
    // A joined match world's homes: the own "home" at the home cell and, when the host named two
    // or more start cells, a "home_enemy" at every start cell after the first (the own one), with
    // the name sign one row above it showing the opponent's name.
    void PlaceLobbyHomes(const std::vector<CellPos>& startCells, const std::u16string& opponent);
    // The signs at the cell go; a sign of the first sign template (when the data has one) shows
    // the text there.
    void ReplaceNameSign(const CellPos& cell, const std::u16string& text);
    CellPos GetLobbyHomeCell() const;
    // A world for a game of the second network layer: its client, an emptied game chat, network
    // mode 2, the current description kept, the per-world managers and the first zoom; generate
    // (the host) makes the world with the starting stock, a joining client gets an emptied world.
    // No money in stock; not made ready here (the client marks the received world complete).
    void StartNetworkWorld(bool generate);
    // The network starts' set-up of a world this machine made: the level's recipe restrictions,
    // the recipe book's trees and start marks, every technology opened (the older lobby always,
    // the second layer in the opened-tree mode), the day phase, the HUD reset, the starting stock,
    // the first colony level's technologies explored (second layer, technology-tree modes) and the
    // HUD's panels refreshed.
    void PrepareGeneratedNetworkWorld();
    // On the host of the second network layer: the world "mpgame.sav" of the server's save slot;
    // on success the hints are hidden, siege mode ends, the network mode becomes 2, the HUD's
    // object hints go, the graphics quality is applied and the network world is marked ready.
    // False without a server or when the file does not load (the world is then not ready).
    bool LoadMultiplayerWorld();
    bool IsNetworkWorldReady() const { return m_start.IsNetworkWorldReady(); }
    // Whether the "start" tutorial opens for a new world: not for the loading sequence's world,
    // only for a campaign level whose description asks for it ("params/startTutorial") and only
    // without mods. Sets the profile's tutorial-skipped mark accordingly and, when it opens, shows
    // the "start" tutorial.
    bool DecideTutorial(bool initialLoad) { return m_start.DecideTutorial(initialLoad); }
    // The reward of a reached achievement: its resource (same name) is made available and one is
    // added, unless one is in stock or an item of it stands in the world (the local player's in
    // a game of the second network layer). An achievement not reached makes its resource
    // unavailable. Nothing without a resource of the name.
    void ApplyAchievementItem(const char* name) { m_start.ApplyAchievementItem(name); }
    // ApplyAchievementItem with the "achievement" text of the properties; nothing without one.
    void ApplyAchievementItemOf(const Properties& properties) { m_start.ApplyAchievementItemOf(properties); }
    // Hands the items selected in the inventory window that the level's exit portal takes to it,
    // in selection order: the view centres on the portal at the first, the picked resource is
    // listed only while in stock, the pick is cleared and the component's recipe disabled. The
    // selection is emptied either way; true when any was handed over, false without the
    // inventory window.
    bool SendSelectionToPortal();
    // ---- Save-slot housekeeping (GameSlots.cpp) ----
    // The profile step of the loading sequence: the profile file is read, the bestiary gets the
    // starting creatures ("chicken", "sheep" and "yak" when it is empty; the two pets always)
    // and the saves folder is backed up when the profile's save version is older.
    void LoadProfile();
    // Once per save version: copies the saves folder into "saves_backup/532" (an existing copy is
    // kept) and saves the profile, which records the version.
    void BackupSaves();
    // Moves a world file "saves/game1.sav" from the time before slots into the first free slot,
    // with a header describing it; nothing without the file or a free slot.
    void ConvertOldSaves();
    // Before a slot is continued: onAnswer(true) at once when the save's mods are the enabled
    // ones (in any order); otherwise the active dialog gets two child windows: the list of the
    // save's mods beside the enabled ones (a ModListDialog) and the question
    // "mess_load_with_mods", whose answer closes both and goes to onAnswer. Nothing without a slot
    // header or an active dialog.
    void LoadWithMods(const std::function<void(bool)>& onAnswer);
    // ---- Modal windows (forwards to GameDialogs) ----
    GameDialogs& Screens() { return m_screens; }
    // Each opens its window in its slot over the current state (stored in the window) and
    // switches to the window's state; closing the window gives that state back.
    // The in-game menu (state 6, paused); an open inventory or character window closes first.
    void ShowGameMenu() { m_screens.ShowGameMenu(); }
    // The options (state 21, paused); nothing while they are open.
    void ShowOptions() { m_screens.ShowOptions(); }
    // A message or yes/no window with the named layout (state 27, no pause).
    void ShowMessage(const String& name) { m_screens.ShowMessage(name); }
    // The message "mess_save_corrupt".
    void ShowSaveCorrupt() { m_screens.ShowSaveCorrupt(); }
    // The campaign questions: leave the world (18), restart (19) and leave through the portal
    // (20; not in a custom world; unlocks the achievement of the finished level first).
    void ShowLeaveWorld() { m_screens.ShowLeaveWorld(); }
    void ShowRestart() { m_screens.ShowRestart(); }
    // The question before the level choice's shown level starts anew (the restart question, 19).
    void AskRestartLevel() { ShowRestart(); }
    void ShowPortalExit() { m_screens.ShowPortalExit(); }
    // A window the caller made, as a message (state 27, no pause).
    void ShowMessageDialog(Dialog* dialog) { m_screens.ShowMessageDialog(dialog); }
    // As ShowMessageDialog; the callback is the window's result listener, called with the window
    // and each result it answers. A window released unanswered (the game closed) never calls it.
    void ShowMessageWithCallback(Dialog* dialog, std::function<void(Dialog*, uint32_t)> callback)
    {
        m_screens.ShowMessageWithCallback(dialog, std::move(callback));
    }
    // A question on the named layout (state 27, no pause) whose delegates and value the caller
    // binds on the window returned.
    DelegateYesNoDialog* ShowYesNo(const String& name) { return m_screens.ShowYesNo(name); }
    // The network questions (paused): entering a biome (29) and returning home (33), only from
    // free play; the multiplayer settings (30), only from free play; the host set-up (34) given
    // its value; the end statistics of a multiplayer game (36), nothing while they are up.
    void ShowBiomeEnter() { m_screens.ShowBiomeEnter(); }
    void ShowReturnHome() { m_screens.ShowReturnHome(); }
    void ShowMultiplayerSettings() { m_screens.ShowMultiplayerSettings(); }
    void ShowMultiplayerSetup(int32_t value) { m_screens.ShowMultiplayerSetup(value); }
    void ShowMultiplayerEndStatistics() { m_screens.ShowMultiplayerEndStatistics(); }
    void ShowHostedEndStatistics(const HLK_EndStatisticsData& data) { m_screens.ShowHostedEndStatistics(data); }
    // The window of the end of a networked game: "end_net_game" (state 28); nothing while it
    // is up.
    void ShowNetworkGameEndWindow() { m_screens.ShowNetworkGameEndWindow(); }
    // The description windows (state 4, description slot): nothing while one is up.
    void ShowRecipeDialog(int32_t resource) { m_screens.ShowRecipeDialog(resource); }
    void ShowMagicDescription(int32_t resource) { m_screens.ShowMagicDescription(resource); }
    void ShowSkillDescription(int32_t skill) { m_screens.ShowSkillDescription(skill); }
    // The shop (5) and the recruiting window (31; only while a live item entity with the property
    // "goblin_horn" exists); nothing while they are up.
    void ShowShop() { m_screens.ShowShop(); }
    void ShowRecruit() { m_screens.ShowRecruit(); }
    // A click on a goblin horn: the recruit window, grown from the first horn of the world.
    void UseGoblinHorn(ItemEntity*) { ShowRecruit(); }
    // The diary (8) on the tab (0 tasks, 1 bestiary, 2 notes), the inventory (11) and the
    // character window (10): each closes the others first and hides the HUD. The inventory opened
    // again refreshes (open false) or closes (open true); the character window opened again
    // closes.
    void ShowDiary(int32_t tab = 0) { m_screens.ShowDiary(tab); }
    void ShowInventory(bool open = true) { m_screens.ShowInventory(open); }
    void ToggleCharacterInfo() { m_screens.ToggleCharacterInfo(); }
    // The technology tree (23): the window only in game kinds 2 and 3 (reset: the recipe book's
    // view first; show: shown at once); in every kind the pause, the hidden HUD and the state.
    // Nothing without a level description or while it is up.
    void ShowTechTree(bool reset = false, bool show = true) { m_screens.ShowTechTree(reset, show); }
    // The level choice (17, no pause), given the pending choice; unlock: unlocks the next level
    // below level 4. Nothing while it is up.
    void ShowChooseLevel(bool unlock, int32_t value) { m_screens.ShowChooseLevel(unlock, value); }
    // The custom game (24) given the slot number, and the save-slot choice (25).
    void ShowCustomGame(int32_t slotNumber) { m_screens.ShowCustomGame(slotNumber); }
    void ShowSelectSlot() { m_screens.ShowSelectSlot(); }
    // The passage to the next campaign level (22): clears the pause, hides the HUD and glides the
    // camera to the level portal.
    void ShowPortalPassing() { m_screens.ShowPortalPassing(); }
    // The level-up window (7): only in free play and not in a biome world.
    void ShowLevelUp() { m_screens.ShowLevelUp(); }
    // The text window of the sign (13, paused).
    void ShowSignDialog(SignEntity* sign) { m_screens.ShowSignDialog(sign); }
    // Every live sign standing at the cell gets its new-text mark.
    void MarkSignsAtCell(const CellPos& cell) { m_screens.MarkSignsAtCell(cell); }
    // The notification of completed quest tasks: the window of the first (9, paused), the others
    // queued again one by one for a second later. While a task window is up the first waits a
    // second too. Nothing for an empty list or a task the quests no longer announce.
    void ShowTaskComplete(const std::vector<Ref<QuestInstance>>& tasks);
    // Queues the notification of the tasks after the delay in seconds.
    void PostTaskComplete(std::vector<Ref<QuestInstance>> tasks, float delay);
    // The tutorial window of the entry; an existing tutorial window is returned unchanged. No state
    // change; the HUD hides in free play and in the inventory.
    Dialog* ShowTutorial(const String& entry) { return m_screens.ShowTutorial(entry); }

    // ---- Saving (GameSave.cpp) ----
    // Saves the profile's current slot: its header "info", then the world file "game<n>.sav"
    // (n is 1 for a custom world, else the header's level number), then the profile. Nothing is
    // saved in the start menu, a new game, the level choice, the custom game, the slot choice or
    // a message window, nor on a networked machine that runs no server. Every call is counted.
    // The files' bytes are made here; the save writer's worker writes them while the frames go
    // on (a save still being written ends first). True when both were made and handed to it; a
    // file that cannot be made or written is told on screen (a write failure on the next frame).
    bool SaveGame();
    // Writes only the slot header of the current slot; nothing in a networked game.
    bool SaveSlotHeader();
    // Writes one world file: name is a path, put under the user folder when inUserFolder is set.
    // Unless force is set nothing is written while loading or in the states SaveGame refuses
    // (except the message window). The profile is saved after every attempt that passed those
    // checks. True when the file's bytes were made and handed to the save writer, which writes
    // them with the profile's.
    bool SaveWorld(const std::string& name, bool inUserFolder, bool force);
    // Adds the player profile "saves/profile" to the save being put together (a header and a
    // world file made just before) and hands them to the save writer.
    bool SaveProfile();
    // Tells the player of the files that finished saves could not write; once a frame.
    void ReportFinishedSaves();
    // Waits for a save being written (before a load, and when the game goes).
    void WaitForSaves();
    // Total play time after which achievement "ACH_LONG_PLAYING" unlocks: 100 hours.
    static constexpr float kLongPlayingSeconds = 360000.0f;
    // ---- World start and game events (GameEvents.cpp) ----
    // The set-up of a started or loaded world: a hosting server's difficulty and humidity, the
    // world's view, the HUD's character panel, the controlled dwarf let go, the auto-save
    // countdown, the quests' start after "questactivatedelay" unless a quest task runs, one pass
    // of the block instances and the inventory's selection. Stand-in: the server's monster-wave
    // switch, the rooms, signs and marks lists, the profile's re-read, the waves, achievements and
    // the profile's pending dwarves come with their subsystems.
    void OnWorldStarted();
    // Keeps the storage that the world's creatures take at their first walks and looks.
    void KeepCreatureStorage();
    // The one-second ticker: the event "OneSecondTicker", then, when the whole mana changed since
    // it was last shown, the HUD's mana view and a floating "+N" / "-N" beside it.
    void OnManaTicker();
    // The mana the HUD last showed: one value for the whole program.
    static float& LastShownMana();
    // The thirty-second ticker: the event "ThirtySecondsTicker", then the offer of a fireworks show
    // while a launcher stands idle (GameEvents.cpp).
    void OnFireworksTicker();
    // Restarts the loading sequence for new data: the default mod data read again and the holders
    // of data read from files let go, to be rebuilt on their next use.
    void ReloadGameData();
    // Marks every active attackable object of the owner (the index of the player whose machine
    // runs it; -1 for all) dead.
    void MarkEnemiesDead(int32_t ownerKey);
    // Marks every registered attackable object of the player slot (-1 for all) for removal: the
    // objects of a player who left the network game.
    void RemovePlayerEntities(int32_t slot);
    // Sends the first living dwarf of the job list with the network id to training.
    void SendWorkerToTraining(uint64_t id);
    // The start of a game of the second network layer on its client: the waiting screen fades, the
    // game runs at 1.5 in free play with the HUD; a hosting server's saved world is loaded (a
    // failure goes back to the start menu with "mess_save_corrupt"), otherwise a network world
    // starts; then the event "Hearthlink_WorldCreated". Nothing without a live client.
    void BeginMultiplayerGame();
    // The end of a game of the older network layer (its goal object was destroyed at the
    // position): the end window for the result codes 0 and 2, the lobby's end countdown, and in a
    // networked game with the codes 0 and 1 one resource of each reward list not marked for the
    // winner dropped at the position. Nothing without a live lobby or with that layer switched off.
    void ShowNetworkGameEnd(const vec2f& position);
    // Keeps an open inventory window current when a recipe changed. Stand-in: the inventory window
    // shows no recipe items until the menus grow it.
    void OnRecipeChanged(const Recipe* recipe);
    int GetWorldStartedCount() const { return m_worldStartedCount; }
    // Opens the start menu (screen state 15) over the world. The job list is emptied, unless
    // keepJobs: the menu that the loading sequence opens over a world it loaded from a slot keeps
    // the player's orders that the load just read.
    void ShowStartMenu(bool keepJobs = false);
    // ---- Screen fades (GameDraw.cpp) ----
    // The HUD's dimmer "fade_screen1": shown or hidden over the whole screen at alpha 0.7;
    // nothing without the object.
    void FadeScreen(bool on);
    // The frame's pictures over the world, queued into the draw layers before they are drawn: the
    // ambient flyer into its layer (5), and into the top layer the overlays drawn with the world,
    // the floating texts and, at the pointer, the chosen resource's picture with a spell's cost.
    void QueueFlyer();
    void QueueScreenItems();
    // The overlays drawn over everything and the pointer's particle effect, after the dialogs.
    void DrawTopScreenItems();
    // Whether the cost of the chosen spell is shown at the pointer.
    bool ManaPreviewDue() const;
    // The waiting screen "fade_wait_screen" of the "ui_fade" layout. Fade-out: with 0 and 0 hidden
    // at once; otherwise shown opaque over the screen (its watch as asked) and faded to 0 after
    // the delay over the duration (sine-out), with an event at the end that hides it.
    void FadeOutWaitScreen(float delay, float duration, bool watch);
    // Fade-in: shown from alpha 0 and faded to 1 after the delay over the duration (sine-in);
    // with 0 and 0 fully opaque at once.
    void FadeInWaitScreen(float delay, float duration, bool watch);
    // True while the last slot load of the loading sequence failed and no new game has replaced it.
    bool HasFailedSlot() const { return m_start.HasFailedSlot(); }

    // ---- Pointer samples of a drag ----
    void AddPointerSample(const vec2f& sample) { m_input.AddPointerSample(sample); }
    vec2f AveragePointerSample() const { return m_input.AveragePointerSample(); }

    // ---- Selection and dialog openers ----
    // The HUD back after the character window or the inventory.
    void RestoreHud();
    // Takes the dwarf under direct control (null: none): the previous one leaves control mode, the
    // new one enters it; the HUD's character panel is refreshed.
    void SelectWorker(Worker* worker);
    Worker* GetSelectedWorker() const { return m_selectedWorker.Get(); }
    // The character window of the key E: opens or closes it.
    void ShowCharacterDialog() { ToggleCharacterInfo(); }
    // The start dialog over the world: the start menu.
    void ShowStartDialog() { ShowStartMenu(); }
    // The main menu while the game shows it (also while a window it opened lies above it), or null.
    Dialog* GetStartDialog() const { return m_startDialog.Get(); }
    const std::vector<std::string>& GetWindowRequests() const { return m_screens.GetWindowRequests(); }

    // ---- State ----
    void SetScreenState(int32_t state) override { m_screens.SetScreenState(state); }
    int32_t GetScreenState() const override { return m_screens.GetScreenState(); }
    int32_t GetNetworkMode() const { return m_networkMode; }
    void SetNetworkMode(int32_t mode);
    bool IsLoading() const { return m_start.IsLoading(); }
    void SetLoading(bool loading) { m_start.SetLoading(loading); }
    int32_t GetLoadingStep() const { return m_start.GetLoadingStep(); }
    bool IsPaused() const { return m_screens.GetPaused() != 0; }
    void SetPaused(bool paused) { m_screens.SetPaused(paused ? 1 : 0); }
    bool IsInputBlocked() const { return m_blockInput != 0; }
    void SetBlockInput(bool on) { m_blockInput = on ? 1 : 0; }
    float GetGameSpeed() const { return m_gameSpeed; }
    float GetRequestedSpeed() const { return m_requestedSpeed; }
    void SetRequestedSpeed(float speed) { m_requestedSpeed = speed; }
    // Sets the speed now and as the requested one, so the next frame keeps it.
    void SetGameSpeed(float speed)
    {
        m_gameSpeed = speed;
        m_requestedSpeed = speed;
    }
    // The speed a networked match agreed on: the effective speed only, the player's own choice
    // stays requested (the older layer sets it while its match runs, when the frame leaves it).
    void SetEffectiveSpeed(float speed) { m_gameSpeed = speed; }
    // The smallest speed the other players of a match want.
    float GetOthersSpeed() const { return m_othersSpeed; }
    void SetOthersSpeed(float speed) { m_othersSpeed = speed; }
    int32_t GetCurrentLevel() const { return m_currentLevel; }
    // The campaign level the next StartLevel starts (the level dialog's choice).
    void SetCurrentLevel(int32_t level) { m_currentLevel = level; }
    float GetMana() const { return m_manaState.GetMana(); }
    float GetMaxMana() const { return m_manaState.GetMaxMana(); }
    int32_t GetSiegeMode() const { return m_manaState.GetSiegeMode(); }
    // The job manager made for the current world; null before one.
    AIManager* GetJobManager() const { return m_aiManager; }
    float GetPlayTime() const { return m_playTime; }
    World* GetWorld() const { return m_world.Get(); }
    FastPanelDialog* GetHud() const { return m_hud.Get(); }
    Dialog* GetDialog(DialogSlot slot) const { return m_screens.GetDialog(slot); }
    void SetDialog(DialogSlot slot, Dialog* dialog);
    AnimationContainer& GetCameraAnimation() { return m_cameraAnimation; }
    AnimationContainer& GetEffectsAnimation() { return m_effectsAnimation; }
    engLayout* GetFadeLayout() const { return m_fadeLayout.get(); }
    engParticleEmitterRef* GetUiEmitter() const { return m_uiEmitter.get(); }
    const SkeletonOverlay& GetSkeletonOverlay() const { return m_skeletonOverlay; }
    SkeletonOverlay& GetSkeletonOverlay() { return m_skeletonOverlay; }
    InputListener* GetInputListener() const { return m_inputListener.get(); }
    const std::array<Ref<SoundInstance>, 2>& GetAmbientSounds() const { return m_ambientSounds; }
    void SetAmbientSound(size_t index, SoundInstance* sound);
    // The game's view of the modifier keys: last-seen and changed bytes of Ctrl, Shift and Alt,
    // and the byte that flips at each Alt press.
    const std::array<uint8_t, 7>& GetModifierKeys() const { return m_input.GetState().modifierKeys; }
    // The keyboard scroll flags (left, right, up, down).
    std::array<uint8_t, 4>& ControlBytes() { return m_input.GetState().controlBytes; }
    std::vector<RecruitRecord>& GetRecruitRecords() { return m_recruitRecords; }
    // The points where hired recruits come to the colony; they arrive at the last one, and hiring
    // needs at least two. Emptied with the world.
    std::vector<vec2i>& GetArrivalPoints() { return m_arrivalPoints; }
    // Pays each ordered unit from the first money resource and queues the arrival of every unit
    // paid (units the stock cannot pay are skipped); after a hire the other players, the horn, the
    // HUD's stock and the hiring achievement hear of it. The number of units hired.
    int32_t HireRecruits(const std::vector<RecruitOrder>& order);
    // Units hired since the program started.
    static int32_t GetHiredRecruits() { return s_hiredRecruits; }
    static void SetHiredRecruits(int32_t count) { s_hiredRecruits = count; }
    std::vector<FlyingPickup>& GetFlyingPickups() { return m_flyingPickups; }
    std::vector<Ref<FlyAwayer>>& GetFlyAwayTexts() { return m_flyAwayTexts; }
    std::vector<ScreenOverlay>& GetScreenOverlays() { return m_screenOverlays; }
    void SetActionMenu(ActionMenu* menu);
    bool HasActionMenu() const { return static_cast<bool>(m_actionMenu); }
    ActionMenu* GetActionMenu() const { return m_actionMenu.Get(); }
    void SetMana(float mana) { m_manaState.SetMana(mana); }
    float GetAutosaveCountdown() const { return m_autosaveCountdown; }
    void SetAutosaveCountdown(float seconds) { m_autosaveCountdown = seconds; }
    bool IsDownloadPhase() const { return m_start.IsDownloadPhase(); }
    LoadingDialog* GetLoadingDialog() const { return m_loadingDialog.Get(); }
    SoundInstance* GetMenuSound() const { return m_menuSound.Get(); }
    void SetMenuSound(SoundInstance* sound);
    int GetSaveCount() const { return m_saveCount; }
    // A camera drag of the pointer (world input): its state, read by the camera's inertia.
    void SetCameraDrag(bool dragging, const vec2i& panPosition, float panTime)
    {
        m_input.SetCameraDrag(dragging, panPosition, panTime);
    }
    void SetFlingVelocity(const vec2f& velocity) { m_input.GetState().flingVelocity = velocity; }
    WorkshopDownloads& GetWorkshopDownloads() { return m_workshopDownloads; }

    // The touch gesture's state.
    int32_t GetTouchCount() const { return m_input.GetState().touchCount; }
    const vec2f& GetFlingVelocity() const { return m_input.GetState().flingVelocity; }
    bool IsFlingActive() const { return m_input.GetState().pointerFlags[3] != 0; }
    float GetLastPanTime() const { return m_input.GetState().lastPanTime; }
    const std::vector<vec2f>& GetPointerSamples() const { return m_input.GetState().pointerSamples; }
    bool GetInputSwitch() const { return m_input.GetState().inputSwitch != 0; }
    void SetInputSwitch(bool on) { m_input.GetState().inputSwitch = on ? 1 : 0; }

    // Ticker and event handlers, bound by the constructor.
    void OnOneSecondTick();
    void OnFiveSecondsTick();
    void OnThirtySecondsTick();
    void OnFifteenSecondsTick();
    void OnMinuteTick();
    void OnClientConnected();
    // After a world was started or loaded: the siege indicator shows the mode, the wait screen
    // fades out over 2 s, the rewards of reached achievements are granted, the six seasonal
    // recipes are opened from 24 December to 7 January and closed otherwise, the scripts are
    // loaded again and started, and the sea objects are placed.
    void OnWorldReady();
    void RefreshMaxMana() { m_manaState.RefreshMaxMana(); }

    // Debug switches of the debug keys, off by default. Full light: every light query answers
    // white. Pointer light off: no soft light around the pointer.
    bool IsFullLight() const { return m_fullLight; }
    void SetFullLight(bool on) { m_fullLight = on; }
    bool IsPointerLightOff() const { return m_pointerLightOff; }
    void SetPointerLightOff(bool off) { m_pointerLightOff = off; }
    // The crasher-mode cheat: using a cell destroys its block. Off by default; the cheat keys
    // that toggle it come with the debug keys.
    bool IsCrasherMode() const { return m_crasherMode; }
    void SetCrasherMode(bool on) { m_crasherMode = on; }

private:
    // The loading sequence: one step, then the loading windows and messages.
    void RunLoadingStep();
    void LoadWorldOfLastGame();
    void UpdateLoadingWindows(float raw);
    // The game's speed by the network rules.
    void UpdateGameSpeed();
    // After loading: the pending lobby join, mana, the pointer effect, the tutorial window, the
    // game state and the tail. The in-world update answers false when it ended the frame.
    void UpdatePlay(float raw, float scaled);
    bool UpdateMenuState(float raw);
    bool UpdateInWorld(float raw, float scaled);
    bool PollDialogState(float raw);
    void UpdateScrollKeys();
    void UpdateCamera(float raw);
    void UpdateControlledDwarf(float raw);
    void ApplyCameraScroll();
    void UpdateCameraMove(float raw);
    void UpdateWorld(float raw, float scaled);
    void UpdateFlyer(float scaled);
    void UpdateGameplayMusic();
    void UpdateTimedSpawns(float raw);
    void UpdateAutosave(float raw);
    void UpdateTail(float raw);
    void UpdateFlyingPickups(float raw);
    void StartNewGameInFreeSlot();
    // Takes the fade layout's events: the end of a fade-out hides the waiting screen.
    void UpdateFade(float raw);
    void UpdateModifierKeys() { m_input.UpdateModifierKeys(); }
    // The directly controlled dwarf: the HUD's selected character's object, or its first
    // behaviour, that can be steered.
    IDwarfControlable* FindControlledDwarf() const;
    void HandlePlayKey(int32_t key, IDwarfControlable* controlled);
    void OpenChat();
    void RequestWindow(const char* name) { m_screens.RequestWindow(name); }
    void OpenDialog(DialogSlot slot, Dialog* dialog, int32_t state, bool pause)
    {
        m_screens.OpenDialog(slot, dialog, state, pause);
    }
    void DismissDialog(DialogSlot slot) { m_screens.DismissDialog(slot); }
    void CloseDialog(DialogSlot slot) { m_screens.CloseDialog(slot); }
    // The in-world windows' handlers in the frame's order; false when the host set-up asks to
    // skip the rest of the in-world update this frame.
    bool UpdateDialogState(float raw);
    // Opens the question on the layout over the game menu, centred.
    void AskFromGameMenu(const char* layout, int32_t state);
    void UpdateGameMenu(float raw);
    // The recruit window's answer: "ok" hires the order, "ok" and "cancel" close the window.
    void UpdateRecruitDialog(float raw);
    void UpdateLevelUpState(float raw);
    // The sign window's answer: the text on the sign, or the sign removed when it is left empty.
    void UpdateSignState(float raw);
    // The menu and transition states' handlers; false when the frame ends (no tail).
    bool UpdateQuestionState(float raw);
    bool UpdateCampaignState(float raw);
    bool UpdateNetworkState(float raw);
    // The custom world of the custom-game window's choices.
    void StartCustomWorld(const CustomGameDialog& window);
    // The multiplayer settings accepted.
    void AcceptMultiplayerSettings(Dialog& window);
    // The passage's zoom and camera while it lasts, and its end (the level choice).
    void UpdatePortalPassing(float raw);
    // The world living behind the start menu, the custom game and the slot choice.
    void UpdateMenuBackground(float raw);
    void CloseSideWindow(DialogSlot slot) { m_screens.CloseSideWindow(slot); }
    bool CloseScreenNotBuilt(DialogSlot slot, int32_t state, int32_t previousState, uint8_t previousPause)
    {
        return m_screens.CloseScreenNotBuilt(slot, state, previousState, previousPause);
    }
    // "ok" on the quit question: save, leave any network game and open the start menu.
    void QuitToStartMenu();
    // Saving: the slot header in the folder, the world file's items in order, the fast panel's
    // 18 resource names.
    bool WriteSlotHeader(const std::string& folder);
    bool WriteWorldFile(IByteStream& stream);
    bool WriteFastPanel(IByteStream& stream) const;
    // Starting worlds: the generator's two attempts (a fresh job manager before the second) and no
    // money in stock.
    void GenerateWorld();
    void ClearMoneyStock() { m_start.ClearMoneyStock(); }
    void AddStock(int32_t resource, int32_t count) { m_start.AddStock(resource, count); }
    void PostHudNotify(void (FastPanelDialog::*function)(), float delay, bool replace);
    void StartTickers();
    void StopTickers();
    // On a hosting server of the second network layer: a difficulty other than the slot's becomes
    // the slot's (an easier one sets the achievements' blocking flags), and the server's humidity
    // chooses the level's humidity template, which is applied again.
    void ApplyNetworkServerSettings();
    // The world through the draw layers; full adds the flyer, the screen's pictures over the
    // world and the on-screen messages of the full frame.
    void DrawWorldLayers(bool full);
    int32_t ChosenResource() const { return m_input.ChosenResource(); }
    // The chosen spell's cost at the pointer cell and its base; -1 when no spell is chosen.
    float ManaPreviewCost(float* base) const;
    // The mana preview's text scale this frame; 0 when there is no preview.
    float ManaPreviewScaleForPointer();

    std::vector<Ref<FlyAwayer>> m_flyAwayTexts;
    std::vector<RecruitRecord> m_recruitRecords;
    std::vector<vec2i> m_arrivalPoints;
    static inline int32_t s_hiredRecruits = 0;
    // The loading sequence's state and a new colony's first stock.
    GameStart m_start;
    float m_playTime = 0.0f;
    int32_t m_networkMode = kNetworkAlone;
    bool m_fullLight = false;
    bool m_crasherMode = false;
    bool m_pointerLightOff = false;
    Ref<World> m_world;
    Ref<FastPanelDialog> m_hud;
    Ref<LoadingDialog> m_loadingDialog;
    Ref<LogoDialog> m_logoDialog;
    Ref<Dialog> m_startDialog;
    Ref<ActionMenu> m_actionMenu;
    GameMana m_manaState;
    std::array<int32_t, 2> m_updateValues{-1, 0};
    AnimationContainer m_cameraAnimation;
    AnimationContainer m_effectsAnimation;
    // The screen state, the pause and the dialog slots, with the windows' openers.
    GameDialogs m_screens;
    int32_t m_currentLevel = 1;
    std::vector<ScreenOverlay> m_screenOverlays;
    // The pointer and drag state of world input, with its gestures.
    GameInput m_input;
    float m_gameSpeed = 1.0f;
    float m_requestedSpeed = 1.0f;
    float m_othersSpeed = 1.0f;
    std::array<int32_t, 2> m_networkClock{0, 0};
    std::shared_ptr<engLayout> m_fadeLayout;
    uint8_t m_blockInput = 0;
    float m_autosaveCountdown = 0.0f;
    AIManager* m_aiManager = nullptr;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int16_t m_viewValue = 1;
    float m_viewScale = -1.0f;
    SafeRef<Worker> m_selectedWorker;
    int32_t m_shopValue = 0;
    std::unique_ptr<engParticleEmitterRef> m_uiEmitter;
    std::array<int32_t, 2> m_workerValues{0, -1};
    std::vector<std::pair<int32_t, int32_t>> m_savedList;
    std::array<Ref<SoundInstance>, 2> m_ambientSounds;
    Ref<SoundInstance> m_menuSound;
    SkeletonOverlay m_skeletonOverlay;
    std::unique_ptr<InputListener> m_inputListener;
    std::array<int32_t, 3> m_startValues{0, 0, 0};
    String m_updateText;
    WorkshopDownloads m_workshopDownloads;
    // The frame's own state.
    std::vector<FlyingPickup> m_flyingPickups;
    int32_t m_lastSentMana = 0;
    int m_worldStartedCount = 0;
    int m_saveCount = 0;
    // The start menu's camera drift: -1 or +1.
    int32_t m_menuDrift = 1;
    // The camera of the world behind the start menu before the menu moved it over the sky.
    vec2f m_cameraBeforeMenu;
    int m_graphicsQualityApplied = 0;
    // Set by a fade-out of the waiting screen: the event at its end hides the screen.
    bool m_fading = false;
    // The draw passes the game installs in the draw layers.
    std::unique_ptr<GameLayerPasses> m_layerPasses = std::make_unique<GameLayerPasses>();
    // Answers of the store that arrive after the game is gone find this expired.
    std::shared_ptr<int> m_aliveToken = std::make_shared<int>(0);
    // What the folders beneath app reach of this game; the last member, so it is let go first.
    std::unique_ptr<GameLinks> m_links;
};

// Process-wide values of the running game's frame.
// A clock for timed achievements: runs with the game speed, also while paused.
inline float AchievementClock = 0.0f;
// True exactly while the game state is free play; the application's wheel zoom reads it.
inline bool FreePlayFlag = false;
// The outcome of the older network layer's game: 1 or 2 while one runs, 3 after this machine
// left it.
inline int32_t NetworkResultCode = 0;
constexpr int32_t kNetworkResultLeft = 3;

// The angle between two vectors in radians: the arc cosine of (a . b) / (|a| |b|).
float VectorAngle(const vec2i& a, const vec2i& b);
// True when both 32-bit halves of the object id are 0.
inline bool IsEmptyId(uint64_t id) { return id == 0; }
// A moment as the world file stores it: the engine's date (day << 16 | month, then the year in the
// low half) and time (hour << 16 | minute << 8 | second).
struct SaveMoment
{
    std::array<uint32_t, 2> date{};
    uint32_t time = 0;
};
// Signed seconds from b to a, by the day count the world file's offline mana uses.
int64_t SecondsBetween(const SaveMoment& a, const SaveMoment& b);
// True when 0 <= index < the number of recipe records.
bool IsValidRecipeIndex(const std::vector<Recipe>& recipes, int32_t index);
