// The running game's start-up: the loading sequence's state (loading, its step, the frozen bar of
// the download phase, a slot that failed to load, a network world made ready) and what a new
// colony is given (the level's description file, the first stock, the starting money, the
// achievements' rewards, the tutorial's decision). The game holds one and forwards to it; the
// starts that put a world together with the game's other parts stay with the game
// (GameWorldStarts.cpp, GameLoading.cpp).
#pragma once

#include "core/BaseString.h"

#include <cstdint>

class FastPanelDialog;
class Properties;
class World;

class GameStart
{
public:
    // What the start-up reaches of the running game.
    class IHost
    {
    public:
        virtual ~IHost() = default;
        virtual World* GetWorld() const = 0;
        virtual FastPanelDialog* GetHud() const = 0;
        virtual int32_t GetNetworkMode() const = 0;
        // Saves the player profile; false when it could not be put together.
        virtual bool SaveProfile() = 0;
        virtual void NotifyMoneyChanged() = 0;
        // A window not built yet, recorded instead of shown.
        virtual void RequestWindow(const char* name) = 0;
    };

    // The loading sequence's first step: the logo.
    static constexpr int32_t kFirstLoadingStep = -4;

    void SetHost(IHost* host) { m_host = host; }

    // ---- The loading sequence's state ----
    bool IsLoading() const { return m_loading != 0; }
    void SetLoading(bool loading) { m_loading = loading ? 1 : 0; }
    int32_t GetLoadingStep() const { return m_loadingStep; }
    void SetLoadingStep(int32_t step) { m_loadingStep = step; }
    void AdvanceLoadingStep(int32_t steps) { m_loadingStep += steps; }
    // The loading bar holds still while the workshop's downloads are asked for.
    bool IsDownloadPhase() const { return m_loadingBarFrozen != 0; }
    void SetDownloadPhase(bool on) { m_loadingBarFrozen = on ? 1 : 0; }
    // True while the last slot load failed and no new world has replaced it.
    bool HasFailedSlot() const { return m_slotFailed; }
    void SetFailedSlot(bool failed) { m_slotFailed = failed; }
    // True when the loading sequence's world was loaded from a save slot (not made new).
    bool IsWorldFromSlot() const { return m_worldFromSlot; }
    void SetWorldFromSlot(bool fromSlot) { m_worldFromSlot = fromSlot; }
    // A client game of the second network layer set up (the host's hosted world loaded); the
    // network helper is told of every change, for the spawners, skins and trees that ask it.
    bool IsNetworkWorldReady() const { return m_networkWorldReady; }
    void SetNetworkWorldReady(bool ready);

    // ---- A new colony ----
    // The description file of a campaign level: levels 1 to 4 their own, then again from 1
    // ("levels/<(level - 1) mod 4 + 1>.xml"), the temple level 5 and "levels/lonely_mountain.xml"
    // for 6, "levels/default.xml" below level 1.
    static String ChooseLevelFile(int32_t level);
    // The resource of the name; when its stock is below count, count is added (the whole count,
    // not the difference). -1 without such a resource.
    int32_t EnsureStockAtLeast(const char* name, int32_t count);
    void AddStock(int32_t resource, int32_t count);
    // With the profile's start-money flag: the first "money" resource's stock is raised to the
    // starting money ("minmoneystart") when below it, and the profile saved unless initialLoad.
    void GiveStartingMoney(bool initialLoad);
    // No money in stock; the HUD is told.
    void ClearMoneyStock();
    // The colony's first stock: one portal spell, its recipe enabled, always; with equipment, the
    // initial equipment of level 1 (available resources only, with their recipes and quick
    // slots), the network warehouse (second layer), the multiplayer table (level flag
    // "params/multiplayer"), then a totem in permanent-death mode or three "beware" items
    // otherwise.
    void GiveStartingStock(bool withEquipment);
    // Whether the "start" tutorial opens for a new world: not for the loading sequence's world,
    // only for a campaign level whose description asks for it ("params/startTutorial") and only
    // without mods. Sets the profile's tutorial-skipped mark accordingly and, when it opens, shows
    // the "start" tutorial.
    bool DecideTutorial(bool initialLoad);
    // The reward of a reached achievement: its resource (same name) is made available and one is
    // added, unless one is in stock or an item of it stands in the world (the local player's in
    // a game of the second network layer). An achievement not reached makes its resource
    // unavailable. Nothing without a resource of the name.
    void ApplyAchievementItem(const char* name);
    // ApplyAchievementItem with the "achievement" text of the properties; nothing without one.
    void ApplyAchievementItemOf(const Properties& properties);

private:
    World* HostWorld() const;
    FastPanelDialog* HostHud() const;

    IHost* m_host = nullptr;
    uint8_t m_loading = 1;
    uint8_t m_loadingBarFrozen = 1;
    int32_t m_loadingStep = kFirstLoadingStep;
    bool m_slotFailed = false;
    bool m_worldFromSlot = false;
    bool m_networkWorldReady = false;
};
