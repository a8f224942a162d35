// The records the loopback store's games and its broker exchange over ENet. Every record starts
// with its kind byte; words are little-endian. A game says who it is once (hello) and then sends
// packets addressed to other users; the broker answers the hello, tells each game of the others
// joining and leaving, and delivers packets with the sender it knows from the connection.
#pragma once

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
};

// Reads a record: false unless the kind is known, the record holds every field of its kind
// (nothing more for the fixed ones), a user id is not 0, a name is 1 to kMaxNameLength bytes
// without control characters and a packet is at most the store's longest.
bool Parse(const uint8_t* data, size_t size, Record& out);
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
