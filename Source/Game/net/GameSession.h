// The running game's role: whether it is networked and as which peer, whether the level is a
// biome, and the modes the console sets. Every folder beneath app asks here instead of the game,
// which forwards its own role queries of these names.
#pragma once

#include <cstdint>

// What a second-layer game's settings allow a colony (GameSession::FollowsHlkColonyLimits).
struct HlkColonyLimits
{
    int32_t maxDwarfs = 10;
    int32_t respawnMinutes = 60;
    // Units of a resource the colony keeps; a surplus of 10 over it goes to the shared stock.
    int32_t personalResources = 50;
};

class GameSession
{
public:
    // The game's network modes: alone, in a match of the older lobby, in a game of the second layer.
    static constexpr int32_t kNetworkAlone = 0;
    static constexpr int32_t kNetworkOlderLobby = 1;
    static constexpr int32_t kNetworkSecondLayer = 2;

    // One look at the network layers above the base. A lobby, client or server counts only while
    // it exists and is not being given up.
    struct Peers
    {
        bool olderLobby = false;
        // The older lobby is in a running match.
        bool olderLobbyInGame = false;
        // This machine owns the world of the older lobby's match.
        bool olderLobbyWorldOwner = false;
        bool client = false;
        bool clientHasLobby = false;
        bool server = false;
    };

    // What the session reads from the folders above the base; the running game registers one
    // while it lives.
    class ISource
    {
    public:
        virtual ~ISource() = default;
        virtual int32_t GetNetworkMode() const = 0;
        virtual Peers GetPeers() const = 0;
        virtual bool IsBiomeLevel() const = 0;
        virtual bool IsFullLight() const = 0;
        virtual bool IsPointerLightOff() const = 0;
        virtual bool IsCrasherMode() const = 0;
    };

    // Registers the source, or lets go of it with null. Without one, no game runs: it is played
    // alone, on no biome, with no console mode.
    static void SetSource(const ISource* source) { s_source = source; }
    static const ISource* GetSource() { return s_source; }
    // Whether a running game registered its source.
    static bool IsRunning() { return s_source != nullptr; }

    static int32_t GetNetworkMode() { return s_source ? s_source->GetNetworkMode() : kNetworkAlone; }
    // A game of the second layer, or a running match of the older lobby.
    static bool IsNetworkGame();
    // A peer whose world came from another machine: of the older lobby without the world, or a
    // client of the second layer without a lobby.
    static bool IsNetworkPeerWithoutLobby();
    // A peer that owns its world: of the older lobby with the world, or a client of the second
    // layer with a lobby.
    static bool IsNetworkPeerWithLobby();
    static bool HasOlderLobby() { return Read().olderLobby; }
    static bool HasNetworkServer() { return Read().server; }
    static bool IsBiome() { return s_source && s_source->IsBiomeLevel(); }
    // Whether this machine may act at any cell, whoever owns it: alone, or in the older lobby
    // outside a running match. Otherwise it acts only at the cells of its own player.
    static bool ActsAtAnyCell();
    // Whether this machine may act at a cell owned by the player index given.
    static bool CanActAtCellOf(int32_t cellPlayer);

    static bool IsFullLight() { return s_source && s_source->IsFullLight(); }
    static bool IsPointerLightOff() { return s_source && s_source->IsPointerLightOff(); }
    static bool IsCrasherMode() { return s_source && s_source->IsCrasherMode(); }

    // A creative game of the second layer with unlimited resources: stock changes are accepted
    // without changing anything and nothing is dropped. Stand-in until the network sessions
    // grow the host's game options: set by hand.
    static bool IsUnlimitedResources() { return s_unlimitedResources; }
    static void SetUnlimitedResources(bool on) { s_unlimitedResources = on; }

    // The second layer's game settings a joined colony follows: the most dwarves, the minutes
    // between arrivals and the personal resource count. The client sets them from the server's game settings; they apply only
    // while a client of that layer runs the game (network mode 2).
    using ColonyLimits = HlkColonyLimits;
    static void SetHlkColonyLimits(const ColonyLimits& limits) { s_colonyLimits = limits; }
    static const ColonyLimits& GetHlkColonyLimits() { return s_colonyLimits; }
    static bool FollowsHlkColonyLimits();

private:
    static Peers Read() { return s_source ? s_source->GetPeers() : Peers{}; }

    static inline const ISource* s_source = nullptr;
    static inline bool s_unlimitedResources = false;
    static inline ColonyLimits s_colonyLimits;
};

// The debug cheat switch (a spell cast anywhere), switched off by every frame of the game.
inline bool CheatMode = false;
