// The store's matchmaking lobbies as one holder keeps them: the offline backend for the users of
// its process, the loopback broker for the games of the machine. A lobby has an owner, a type, a
// member limit, a joinable switch, its members in the order they joined and its data keys; the
// owner writes the data and the switch, every member may chat, and an owner who leaves hands the
// lobby to the member who joined first after it. The last member leaving ends the lobby. Keys,
// values and counts are capped so that no holder grows without bound on what others send.
#pragma once

#include "Tarnex/libs/store/StoreBackend.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Store
{
// The store's lobby types.
constexpr int32_t kLobbyPrivate = 0;
constexpr int32_t kLobbyFriendsOnly = 1;
constexpr int32_t kLobbyPublic = 2;
constexpr int32_t kLobbyInvisible = 3;
// The most members a lobby takes.
constexpr int32_t kMaxLobbyMembers = 250;
// Lobby data: a key of 1 to 255 bytes without control characters, a value of at most 8192 bytes,
// at most 64 keys a lobby.
constexpr size_t kMaxLobbyKeyLength = 255;
constexpr size_t kMaxLobbyValueLength = 8192;
constexpr size_t kMaxLobbyKeys = 64;

// The store's answers to a join (the chat room enter responses).
constexpr uint8_t kLobbyEnterSuccess = 1;
constexpr uint8_t kLobbyEnterDoesntExist = 2;
constexpr uint8_t kLobbyEnterNotAllowed = 3;
constexpr uint8_t kLobbyEnterFull = 4;
constexpr uint8_t kLobbyEnterError = 5;

// The member changes a lobby's members hear of (the chat member state changes).
constexpr uint8_t kLobbyMemberEntered = 1;
constexpr uint8_t kLobbyMemberLeft = 2;
constexpr uint8_t kLobbyMemberDisconnected = 4;

struct LobbyRecord
{
    UserId owner = 0;
    int32_t type = kLobbyPublic;
    int32_t maxMembers = kMaxLobbyMembers;
    bool joinable = true;
    // The game server the owner names for the lobby's session (0 until set).
    UserId gameServer = 0;
    std::vector<UserId> members;
    std::map<std::string, std::string> data;
};

class LobbyTable
{
public:
    // A key a lobby's data may carry.
    static bool IsValidKey(const std::string& key);

    // A new lobby of the id with its owner as the only member; false for an id 0 or in use, a
    // type other than 0 to 3 or a limit outside 1 to kMaxLobbyMembers.
    bool Create(LobbyId lobby, UserId owner, int32_t type, int32_t maxMembers);
    // The user joins (one already a member stays, answered with success); a lobby full or not
    // joinable refuses.
    uint8_t Join(LobbyId lobby, UserId user);
    // The member leaves; false when it was none. The owner's leaving hands the lobby over.
    bool Leave(LobbyId lobby, UserId user);
    // The owner's writes; false for anyone else, a bad key or value, or one key too many.
    bool SetData(UserId self, LobbyId lobby, const std::string& key, const std::string& value);
    bool SetJoinable(UserId self, LobbyId lobby, bool joinable);
    bool SetGameServer(UserId self, LobbyId lobby, UserId server);
    bool IsMember(LobbyId lobby, UserId user) const;
    const LobbyRecord* Find(LobbyId lobby) const;
    // The lobbies a list request finds: public and joinable ones, in the order of their ids.
    std::vector<LobbyId> Listed() const;
    // The lobbies the user is a member of.
    std::vector<LobbyId> LobbiesOf(UserId user) const;
    // A holder's copy of another's lobby, put in or taken out whole.
    void Put(LobbyId lobby, LobbyRecord record) { m_lobbies[lobby] = std::move(record); }
    void Erase(LobbyId lobby) { m_lobbies.erase(lobby); }
    void Clear() { m_lobbies.clear(); }
    size_t Size() const { return m_lobbies.size(); }
    const std::map<LobbyId, LobbyRecord>& All() const { return m_lobbies; }

private:
    std::map<LobbyId, LobbyRecord> m_lobbies;
};
} // namespace Store
