// The store calls that the network layers, the lobbies and the chat window make, as the current
// user of the store client (Tarnex/libs/store/StoreClient.h). Main thread only; they expect the
// store client to be started and answer false or "" when it is not.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The lobby chat message: int32 kind 1 (a chat line), then 128 UTF-16 units of text ending with
// a 0 unit; at most 127 units are carried.
constexpr int32_t kLobbyChatMessageSize = 260;
constexpr int32_t kLobbyChatKindLine = 1;
constexpr size_t kLobbyChatUnits = 128;

// Sends a packet to the user on channel 0; a send type outside 0 to 3 is sent as 0 (unreliable).
// Logs "Failed sending data to a client." when the store refuses it.
bool SendP2PMessage(uint64_t remote, const void* data, uint32_t size, int32_t sendType);
// The lobby's members in the order they joined (empty when the store holds no such lobby).
std::vector<uint64_t> GetLobbyMembers(uint64_t lobby);
// The value of a lobby's data key ("" when none).
std::string GetLobbyData(uint64_t lobby, const std::string& key);
bool SetLobbyData(uint64_t lobby, const std::string& key, const std::string& value);
// The persona name of the current user, and of another user ("" for one the store does not know).
std::string GetOwnPersonaName();
std::string GetFriendPersonaName(uint64_t user);
// Sends one chat line to every member of the lobby (the sender included), cut after 127 units.
bool SendLobbyChat(uint64_t lobby, const std::u16string& text);
// Builds the 260 bytes of a chat line.
void BuildLobbyChatMessage(const std::u16string& text, uint8_t (&message)[kLobbyChatMessageSize]);
// Adds the user to the current user's list of players played with.
void SetPlayedWith(uint64_t user);
