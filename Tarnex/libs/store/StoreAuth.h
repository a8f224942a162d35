// The store's authentication pieces that joining a hosted game needs: tickets a user hands to a
// game server, the game server's side (log on, its id, auth sessions, user disconnects), rich
// presence with the join requests of friends, the invite overlay, and the proof of a join
// password that never puts the password itself on the wire.
// Tickets live in the process that handed them out: a game server checks the tickets of users of
// the same process (the host's own client, the games of a test) here, and asks the backend to
// have any other checked (the loopback store's broker knows the tickets of every game on it).
#pragma once

#include "Tarnex/libs/store/StoreBackend.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Store
{
using AuthTicket = uint32_t;

// The longest ticket the store hands out, and the length it gives.
constexpr uint32_t kMaxTicketSize = 1024;
constexpr uint32_t kTicketSize = 64;

// Answers of BeginAuthSession.
constexpr int32_t kBeginAuthOk = 0;
constexpr int32_t kBeginAuthInvalidTicket = 1;
constexpr int32_t kBeginAuthDuplicateRequest = 2;
constexpr int32_t kBeginAuthGameMismatch = 4;
// Answers carried by ValidateAuthTicketResponse.
constexpr int32_t kAuthResponseOk = 0;
constexpr int32_t kAuthResponseCanceled = 6;
constexpr int32_t kAuthResponseAlreadyUsed = 7;
constexpr int32_t kAuthResponseInvalid = 8;

// The store answers a begun auth session at the next pump.
struct ValidateAuthTicketResponse
{
    static constexpr int kCallbackId = 143;
    UserId user = 0;
    int32_t response = 0;
};

// The store callbacks of the client's connection to the store and its overlay.
struct StoreServersConnected
{
    static constexpr int kCallbackId = 101;
};
struct StoreServerConnectFailure
{
    static constexpr int kCallbackId = 102;
    int32_t result = 0;
};
struct StoreServersDisconnected
{
    static constexpr int kCallbackId = 103;
    int32_t result = 0;
};
struct IPCFailure
{
    static constexpr int kCallbackId = 117;
    uint8_t failureType = 0;
};
struct GameOverlayActivated
{
    static constexpr int kCallbackId = 331;
    uint8_t active = 0;
};
// A friend accepted this user's rich-presence "connect" text; the text is carried as given.
struct GameRichPresenceJoinRequested
{
    static constexpr int kCallbackId = 337;
    UserId friendId = 0;
    std::string connect;
};
struct StoreShutdown
{
    static constexpr int kCallbackId = 704;
};

// A ticket of the current user for the app: random bytes, at most capacity (and kMaxTicketSize)
// copied to out with their number in size. 0 when no user is logged on or out is null.
AuthTicket GetAuthSessionTicket(uint8_t* out, uint32_t capacity, uint32_t& size);
// The ticket can no longer be used; nothing for an unknown handle.
void CancelAuthTicket(AuthTicket ticket);
// Tickets issued and not yet cancelled (for the tests and the log).
size_t OutstandingTickets();

namespace GameServer
{
// The game server of a user has an id of its own, apart from every user's.
constexpr uint64_t kIdBase = 0x0140000100000000ULL;
UserId IdFor(UserId user);
// Logs the game server of this process on to the store under the id of the logged-on user's
// game server, which the backend then carries like a user of this process. False without a
// logged-on user or when the backend cannot carry a game server.
bool LogOn();
void LogOff();
bool IsLoggedOn();
UserId GetServerId();
// Starts checking a ticket that a user hands over: answers kBeginAuth*, and for kBeginAuthOk the
// outcome follows as ValidateAuthTicketResponse at a later pump. A ticket is good once, for its
// own user and app, while not cancelled.
int32_t BeginAuthSession(const uint8_t* ticket, uint32_t size, UserId user);
// Ends the auth session of the user (its ticket stays used).
void EndAuthSession(UserId user);
// The user left the game server: its auth session ends.
void SendUserDisconnect(UserId user);
bool HasAuthSession(UserId user);
} // namespace GameServer

// Rich presence of the current user by key ("" removes the key); what a friend would read.
void SetRichPresence(const std::string& key, const std::string& value);
std::string GetRichPresence(UserId user, const std::string& key);
// The overlay's invite window for the lobby; no overlay exists here, so the request is logged and
// every friend the backend knows (on the loopback store: every other game's user) is invited.
void ActivateGameOverlayInviteDialog(LobbyId lobby);

// Drops every ticket, auth session, rich presence and the game server's log-on (Shutdown calls
// it; tests between cases).
void ResetAuth();

// SHA-256 of the bytes.
std::vector<uint8_t> Sha256(const uint8_t* data, size_t size);
// The proof of a join password: the lower-case hex HMAC-SHA256, keyed by the SHA-256 of the
// password, over the server's nonce followed by the joining user's id (8 bytes, little-endian).
std::string PasswordProof(const std::string& password, const uint8_t* nonce, size_t nonceSize, UserId user);
// Compares two texts in a time that depends only on their lengths.
bool ConstantTimeEquals(const std::string& a, const std::string& b);
// Fills out with random bytes from the system's generator; false when it cannot.
bool RandomBytes(uint8_t* out, size_t size);
} // namespace Store
