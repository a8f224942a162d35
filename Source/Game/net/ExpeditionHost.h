// What the older lobby's expedition asks of the running game: the party that goes, the save before
// departure, the biome world's start, the home game's reload, the screens and banners around a
// match, the biome timer on the HUD, the colony's dwarves and the things dropped at home. The
// running game registers one; without it (tests, tools) every call keeps to the defaults below:
// no party, no world, nothing shown.
#pragma once

#include <cstdint>
#include <string>

class IExpeditionHost
{
public:
    virtual ~IExpeditionHost() = default;

    // The current level is a biome world.
    virtual bool IsBiome() const { return false; }
    // The running game shows a window of its own.
    virtual bool HasOwnDialog() const { return false; }
    // Seconds of play of the current game.
    virtual float GetPlayTime() const { return 0.0f; }
    // The dwarves alive in the world, and those still to arrive (both counts of them).
    virtual int32_t CountLivingWorkers() const { return 0; }
    virtual int32_t CountArrivingWorkers() const { return 0; }

    // Keeps a copy of every dwarf that may go on the expedition (alive, not marked by its death,
    // no hero) in place of the previous party, and answers their number.
    virtual int32_t CollectParty() { return 0; }
    // Closes every window of the game, and saves the game into its slot (false when it could not).
    virtual void CloseAllDialogs() {}
    virtual bool SaveGame() { return false; }
    // Builds and starts the biome world of the level file, as the host or as the joining player,
    // with the HUD's biome look; the party's copies wait to arrive in it.
    virtual void StartBiome(const std::string& levelFile, bool host) { (void)levelFile, (void)host; }
    // A single match begins: the cells around home revealed, the wait screen faded out and the
    // party's dwarves (at most six) sent on their way.
    virtual void BeginSingleMatch(int32_t partySize) { (void)partySize; }
    // Reloads the home game of the current slot; false when it failed.
    virtual bool LoadHomeGame() { return false; }
    // After a failed reload: every window but the bottom one removed, the wait screen hidden, the
    // HUD's normal look, the main menu.
    virtual void GoToMainMenu() {}
    // The HUD's normal look after a return home, and the network mode cleared.
    virtual void EndBiomeLook() {}

    // The wait screen faded in (shown) or out with the delay and duration.
    virtual void FadeWaitScreen(bool in, float delay, float duration) { (void)in, (void)delay, (void)duration; }
    // The screen's dimmer.
    virtual void FadeScreen(bool on) { (void)on; }
    // A banner with the text, its skin and animation, shown for the seconds.
    virtual void ShowBanner(const std::u16string& text, const char* skin, const char* animation, float seconds)
    {
        (void)text, (void)skin, (void)animation, (void)seconds;
    }
    // The HUD's biome timer: the whole seconds left and the fraction remaining; -1 hides it.
    virtual void ShowBiomeTimer(int32_t seconds, float fraction) { (void)seconds, (void)fraction; }
    // The question whether to enter the biome alone ("mess_biome_enter"); the game shows it only
    // while no window of its own is open.
    virtual void ShowBiomeEnterQuestion() {}
    // The end-of-match screen of a war match.
    virtual void ShowMatchEnd() {}

    // The resource is one the "mining" application gives.
    virtual bool IsMiningResource(int32_t resource) const
    {
        (void)resource;
        return false;
    }
    // One item of the resource dropped at the world's home cell.
    virtual void DropResourceAtHome(int32_t resource) { (void)resource; }
    virtual void UnlockAchievement(const char* name) { (void)name; }

    // The registered host; a default one when none is.
    static IExpeditionHost& Get();
    static void Set(IExpeditionHost* host) { s_host = host; }

private:
    static inline IExpeditionHost* s_host = nullptr;
};
