// The players of a game of the second network layer as the windows see them: the client's player
// list, the server's ban list and player slots, and the host's kick, ban, re-ban and remove. The
// client and the server register the answers (HLK_Players.cpp); without them there are no
// players and every request does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One player of the game as the client lists it, in slot order.
struct HLK_PlayerEntry
{
    uint64_t storeId = 0;
    // The player's slot number, an index into PlayerColorTable.
    int32_t colour = 0;
    // The entry of the player who runs the server.
    bool host = false;
    // Connected now.
    bool active = false;
    std::u16string name;
    int32_t level = 0;
};

// A banned player, in order of banning.
struct HLK_BanEntry
{
    uint64_t storeId = 0;
    std::u16string name;
};

class IHlkPlayers
{
public:
    // The global event raised after every change of the client's player list.
    static constexpr const char* kPlayersChanged = "Hearthlink_ClientsListChanged";

    virtual ~IHlkPlayers() = default;
    // Whether the client exists (running: and is not shutting down).
    virtual bool HasClient(bool running) const = 0;
    // Whether the server exists (running: and is not shutting down).
    virtual bool HasServer(bool running) const = 0;
    // The client's player list; empty without a client.
    virtual std::vector<HLK_PlayerEntry> GetPlayers() const = 0;
    // The client holds a record of the local server: this machine hosts the game.
    virtual bool IsHost() const = 0;
    // The server's ban list; empty without a server.
    virtual std::vector<HLK_BanEntry> GetBanList() const = 0;
    // The name kept in the player's slot, else the store persona name.
    virtual std::u16string GetSlotName(uint64_t storeId) const = 0;
    // The player's last visit in seconds since the epoch; 0 when none.
    virtual int64_t GetLastVisit(uint64_t storeId) const = 0;
    // The server's operations; nothing without a server.
    virtual void Kick(uint64_t storeId) = 0;
    virtual void Ban(uint64_t storeId) = 0;
    virtual void Unban(uint64_t storeId) = 0;
    virtual void RemovePlayer(uint64_t storeId) = 0;

    // The registered answers; null before the network layer registers them.
    static IHlkPlayers* Get() { return s_players; }
    static void Set(IHlkPlayers* players) { s_players = players; }

private:
    static inline IHlkPlayers* s_players = nullptr;
};
