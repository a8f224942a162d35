// What the running game registers for the folders beneath app while it lives (the session's
// source of role queries, the camera and the HUD's host) and what its topic classes reach of it
// (the hosts of the mana, the world input, the screens and the start-up). Each forwards to the game, so no folder beneath app includes it.
#pragma once

#include "Source/Game/app/GameDialogs.h"
#include "Source/Game/app/GameInput.h"
#include "Source/Game/app/GameMana.h"
#include "Source/Game/app/GameStart.h"
#include "Source/Game/dwarves/IWorkerEvents.h"
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/IGameCamera.h"

class Game;

class GameLinks final : public GameSession::ISource,
                        public IGameCamera,
                        public IHudHost,
                        public GameMana::IHost,
                        public GameInput::IHost,
                        public GameDialogs::IHost,
                        public GameStart::IHost,
                        public IWorkerTexts,
                        public IWorkerEvents
{
public:
    // Registers the links of this game; the destructor lets go of those still registered.
    explicit GameLinks(Game& game);
    ~GameLinks() override;
    GameLinks(const GameLinks&) = delete;
    GameLinks& operator=(const GameLinks&) = delete;

    int32_t GetNetworkMode() const override;
    GameSession::Peers GetPeers() const override;
    bool IsBiomeLevel() const override;
    bool IsFullLight() const override;
    bool IsPointerLightOff() const override;
    bool IsCrasherMode() const override;

    AnimationContainer& GetCameraAnimation() override;
    void ScrollCameraTo(const vec2f& point, bool force) override;

    FastPanelDialog* GetHud() const override;
    void ShowShop() override;
    void ShowReturnHome() override;
    std::vector<SelectedCell>& SelectedCells() override;
    void SendWorkerToTraining(uint64_t id) override;
    void SetGameSpeed(float speed) override;
    float GetChosenSpeed() const override;
    float GetGameSpeed() const override;
    void SetChosenSpeed(float speed) override;
    int32_t GetSiegeMode() const override;
    void SetSiegeMode(int32_t mode) override;
    void SelectWorkerById(uint64_t id) override;
    int32_t GetDialogMode() const override;
    void OpenInventory() override;
    void ToggleCharacterWindow() override;
    void OpenTechTree() override;
    void OpenDiary() override;
    void OpenGameMenu() override;
    Worker* GetControlledWorker() const override;
    void SetControlledWorker(Worker* worker) override;
    void CenterCameraOnCell(const CellPos& cell) override;
    void ShowTutorial(const char* name) override;
    void CloseGameDialog() override;
    void ScrollCameraToHome() override;
    void AddMatchStatistic(int32_t counter, float value) override;
    CellPos GetViewCentreCell() const override;
    float GetDayPhaseTime() const override;
    void AskYesNo(const char* textKey, std::function<void()> onYes) override;
    void ShowItemDescription(int32_t resource) override;
    void InviteFriends() override;
    void AddHudFlight(const Ref<Sprite>& sprite, int32_t resource, int32_t slot) override;
    ZombiePrize GetZombiePrize() const override;
    void SetZombieStarsChanged(bool on) override;
    void FadeScreen(bool on) override;

    World* GetWorld() const override;
    AIManager* GetJobManager() const override;
    StaticPortalEntity* FindStaticPortalAt(const CellPos& cell) const override;
    void AddFlyAwayText(const Ref<FlyAwayer>& text) override;
    // A floating text rising over a world point, in the colour.
    Ref<ReferenceCount> ShowRisingText(const vec2f& at, const std::u16string& text, const Color4i& colour) override;
    bool FollowText(ReferenceCount& shown, const vec2f& at) override;
    // An entry of the game's event log.
    void AddEvent(int32_t kind, const vec2i& cell) override;
    void OnPopulationChanged() override;
    void OnVitalsChanged(Worker* dwarf) override;

    bool IsLoading() const override;
    bool IsPaused() const override;
    int32_t GetScreenState() const override;
    engParticleEmitterRef* GetUiEmitter() const override;
    AnimationContainer& GetEffectsAnimation() override;
    bool IsSingleTouch() const override;
    ActionMenu* GetActionMenu() const override;
    void SetActionMenu(ActionMenu* menu) override;
    Worker* GetSelectedWorker() const override;
    void ShowSignDialog(SignEntity* sign) override;
    void UseGoblinHorn(ItemEntity* horn) override;
    bool CastSpell(const CellPos& cell, const VoduvResource* resource) override;

    void RestoreHud() override;
    bool SendSelectionToPortal() override;
    void PostTaskComplete(std::vector<Ref<QuestInstance>> tasks, float delay) override;

    bool SaveProfile() override;
    void NotifyMoneyChanged() override;
    void RequestWindow(const char* name) override;

private:
    Game& m_game;
};
