// The records the loopback store's games and its broker exchange over ENet. Every record starts
// with its kind byte; words are little-endian. A game says who it is once (hello) and then sends
// packets addressed to other users; the broker answers the hello, tells each game of the others
// joining and leaving, and delivers packets with the sender it knows from the connection.
#pragma once

#include "Tarnex/libs/store/LobbyTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Store::LoopbackWire
{
// A game to the broker.
constexpr uint8_t kHello = 1; // user id (u64), name length (u8), name
constexpr uint8_t kSend = 2;  // recipient (u64), channel (i32), packet
// A game to the broker for the game server it hosts: its id joins the game's connection (name
// as in a hello), packets sent as it, its leaving.
constexpr uint8_t kServerHello = 8; // game server id (u64), name length (u8), name
constexpr uint8_t kServerSend = 9;  // recipient (u64), channel (i32), packet
constexpr uint8_t kServerBye = 10;  // nothing
// Store tickets: a game tells the broker of each ticket its user hands out and cancels, its game
// server asks the broker to check a ticket another game handed out, and the broker answers.
constexpr uint8_t kTicketIssued = 12;    // ticket
constexpr uint8_t kTicketCancelled = 13; // ticket
constexpr uint8_t kTicketCheck = 14;     // user (u64), ticket
constexpr uint8_t kTicketAnswer = 15;    // user (u64), the store's auth response (u8)
// A game to the broker for the store's lobbies: a lobby of an id the game makes from its user
// (see LobbyIdFor), joining, leaving, the owner's data and joinable switch, a chat message to the
// members, and an invitation of another game's user.
constexpr uint8_t kLobbyCreate = 20;     // lobby (u64), type (u8), member limit (u8)
constexpr uint8_t kLobbyJoin = 21;       // lobby (u64)
constexpr uint8_t kLobbyLeave = 22;      // lobby (u64)
constexpr uint8_t kLobbySetData = 23;    // lobby (u64), key length (u8), key, value length (u16), value
constexpr uint8_t kLobbyChat = 24;       // lobby (u64), message
constexpr uint8_t kLobbyJoinable = 25;   // lobby (u64), joinable (u8)
constexpr uint8_t kLobbyInvite = 26;     // lobby (u64), invitee (u64)
constexpr uint8_t kLobbyGameServer = 27; // lobby (u64), game server (u64, 0 for none)
// The broker to the games: a lobby as it now is (to every game, which keeps a copy for its lists),
// a lobby gone, the answer to a join, a member's change, a chat message (to every member) and an
// invitation (to the invitee).
constexpr uint8_t kLobbySnapshot = 30;     // lobby (u64), owner (u64), type (u8), limit (u8), joinable (u8),
                                           // member count (u8), members (u64 each), key count (u8), keys
                                           // as in kLobbySetData, game server (u64)
constexpr uint8_t kLobbyGone = 31;         // lobby (u64)
constexpr uint8_t kLobbyEnterAnswer = 32;  // lobby (u64), response (u8)
constexpr uint8_t kLobbyMemberChange = 33; // lobby (u64), member (u64), change (u8)
constexpr uint8_t kLobbyChatDeliver = 34;  // lobby (u64), sender (u64), message
constexpr uint8_t kLobbyInvited = 35;      // lobby (u64), inviter (u64)
// The broker to a game.
constexpr uint8_t kWelcome = 3;    // nothing
constexpr uint8_t kRefused = 4;    // reason (u8)
constexpr uint8_t kPeerJoined = 5; // user id (u64), name length (u8), name
constexpr uint8_t kPeerLeft = 6;   // user id (u64), session error (u8)
constexpr uint8_t kDeliver = 7;    // sender (u64), channel (i32), packet
// A delivery to the game server that the receiving game hosts.
constexpr uint8_t kServerDeliver = 11; // sender (u64), channel (i32), packet

// Why the broker refused a hello.
constexpr uint8_t kRefusedNameInUse = 1;
constexpr uint8_t kRefusedBadHello = 2;

// The disconnect word of a game or broker that leaves on purpose; a lost connection carries 0.
constexpr uint32_t kLeaveWord = 1;

// The longest persona name carried.
constexpr size_t kMaxNameLength = 32;
// The longest ticket a ticket record carries.
constexpr size_t kMaxTicketBytes = 1024;
// The header before a send's or a delivery's packet.
constexpr size_t kPacketHeader = 13;

// One record as read: the fields its kind carries, the rest left at zero. The packet points into
// the record read.
struct Record
{
    uint8_t kind = 0;
    uint64_t user = 0;
    int32_t channel = 0;
    uint8_t code = 0;
    std::string name;
    const uint8_t* packet = nullptr;
    uint32_t packetSize = 0;
    // Lobby records: the lobby, and a data key with its value.
    uint64_t lobby = 0;
    std::string key;
    std::string value;
};

// Reads a record: false unless the kind is known, the record holds every field of its kind
// (nothing more for the fixed ones), a user id is not 0, a name is 1 to kMaxNameLength bytes
// without control characters and a packet is at most the store's longest.
bool Parse(const uint8_t* data, size_t size, Record& out);
// Reads a lobby snapshot: false unless it holds exactly its fields, the lobby and owner are not 0,
// the type is 0 to 3, the limit 1 to 250, the members at most the limit and not 0, and every key
// and value as lobby data may carry them (LobbyTable.h).
bool ParseLobbySnapshot(const uint8_t* data, size_t size, uint64_t& lobby, LobbyRecord& out);
std::vector<uint8_t> LobbySnapshot(uint64_t lobby, const LobbyRecord& record);
// The id of a user's n-th lobby on the loopback store: the lobby ids' high half, the user's
// account number and the counter's low 16 bits; the broker takes a lobby only under its
// maker's account number.
uint64_t LobbyIdFor(uint64_t user, uint32_t counter);
bool IsLobbyIdOf(uint64_t lobby, uint64_t user);
std::vector<uint8_t> LobbyCreate(uint64_t lobby, uint8_t type, uint8_t limit);
// kLobbyJoin, kLobbyLeave and kLobbyGone: the kind and the lobby.
std::vector<uint8_t> LobbyOnly(uint8_t kind, uint64_t lobby);
std::vector<uint8_t> LobbySetData(uint64_t lobby, const std::string& key, const std::string& value);
// kLobbyChat (no user) and kLobbyChatDeliver (the sender): the message follows.
std::vector<uint8_t> LobbyChat(uint8_t kind, uint64_t lobby, uint64_t sender, const uint8_t* message, size_t size);
// kLobbyJoinable, kLobbyEnterAnswer: the lobby and one byte.
std::vector<uint8_t> LobbyByte(uint8_t kind, uint64_t lobby, uint8_t value);
// kLobbyInvite, kLobbyInvited, kLobbyMemberChange (with the change byte): the lobby and a user.
std::vector<uint8_t> LobbyUser(uint8_t kind, uint64_t lobby, uint64_t user);
std::vector<uint8_t> LobbyMemberChange(uint64_t lobby, uint64_t member, uint8_t change);
std::vector<uint8_t> LobbyGameServer(uint64_t lobby, uint64_t server);

// True for a name a hello may carry.
bool IsValidName(const std::string& name);

std::vector<uint8_t> Hello(uint64_t user, const std::string& name);
std::vector<uint8_t> PeerJoined(uint64_t user, const std::string& name);
std::vector<uint8_t> PeerLeft(uint64_t user, uint8_t error);
std::vector<uint8_t> ServerHello(uint64_t server, const std::string& name);
std::vector<uint8_t> ServerBye();
// A ticket record (kTicketIssued or kTicketCancelled) of 1 to kMaxTicketBytes bytes.
std::vector<uint8_t> TicketRecord(uint8_t kind, const uint8_t* ticket, size_t size);
std::vector<uint8_t> TicketCheck(uint64_t user, const uint8_t* ticket, size_t size);
std::vector<uint8_t> TicketAnswer(uint64_t user, uint8_t response);
std::vector<uint8_t> Welcome();
std::vector<uint8_t> Refused(uint8_t reason);
// Writes a send's or a delivery's header (kSend or kDeliver, the user, the channel) into out,
// which holds kPacketHeader bytes.
void WritePacketHeader(uint8_t* out, uint8_t kind, uint64_t user, int32_t channel);
} // namespace Store::LoopbackWire
