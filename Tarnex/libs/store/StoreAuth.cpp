// Tickets, the game server's auth sessions, rich presence and the join password's proof.
#include "Tarnex/libs/store/StoreAuth.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

namespace Store
{
namespace
{
struct Ticket
{
    UserId user = 0;
    uint32_t appId = 0;
    std::array<uint8_t, kTicketSize> bytes{};
    bool cancelled = false;
    bool used = false;
};

struct AuthState
{
    std::map<AuthTicket, Ticket> tickets;
    AuthTicket nextTicket = 1;
    bool serverLoggedOn = false;
    UserId serverId = 0;
    std::set<UserId> sessions;
    std::map<UserId, std::map<std::string, std::string>> presence;
};

AuthState& Auth()
{
    static AuthState s_state;
    return s_state;
}

// The ticket whose bytes these are, or null.
Ticket* FindTicket(const uint8_t* bytes, uint32_t size)
{
    if (!bytes || size != kTicketSize)
        return nullptr;
    for (auto& [handle, ticket] : Auth().tickets)
        if (CRYPTO_memcmp(ticket.bytes.data(), bytes, kTicketSize) == 0)
            return &ticket;
    return nullptr;
}
} // namespace

bool RandomBytes(uint8_t* out, size_t size)
{
    if (size == 0)
        return true;
    return out && RAND_bytes(out, static_cast<int>(size)) == 1;
}

AuthTicket GetAuthSessionTicket(uint8_t* out, uint32_t capacity, uint32_t& size)
{
    size = 0;
    const UserId user = GetCurrentUser();
    if (!out || user == 0)
        return 0;
    Ticket ticket;
    ticket.user = user;
    ticket.appId = GetAppId();
    if (!RandomBytes(ticket.bytes.data(), ticket.bytes.size()))
        return 0;
    AuthState& state = Auth();
    const AuthTicket handle = state.nextTicket++;
    size = std::min({capacity, kMaxTicketSize, kTicketSize});
    std::memcpy(out, ticket.bytes.data(), size);
    state.tickets[handle] = ticket;
    if (IStoreBackend* backend = Backend())
        backend->OnTicketIssued(ticket.bytes.data(), kTicketSize);
    return handle;
}

void CancelAuthTicket(AuthTicket ticket)
{
    auto it = Auth().tickets.find(ticket);
    if (it == Auth().tickets.end() || it->second.cancelled)
        return;
    it->second.cancelled = true;
    if (IStoreBackend* backend = Backend())
        backend->OnTicketCancelled(it->second.bytes.data(), kTicketSize);
}

size_t OutstandingTickets()
{
    size_t count = 0;
    for (const auto& [handle, ticket] : Auth().tickets)
        count += ticket.cancelled ? 0 : 1;
    return count;
}

namespace GameServer
{
UserId IdFor(UserId user) { return user == 0 ? 0 : kIdBase | (user & 0xFFFFFFFFULL); }

bool LogOn()
{
    AuthState& state = Auth();
    const UserId user = GetCurrentUser();
    IStoreBackend* backend = Backend();
    if (user == 0 || !backend)
        return false;
    const UserId id = IdFor(user);
    if (!backend->StartGameServer(id, backend->GetPersonaName(user)))
        return false;
    state.serverLoggedOn = true;
    state.serverId = id;
    return true;
}

void LogOff()
{
    AuthState& state = Auth();
    if (IStoreBackend* backend = Backend(); backend && state.serverId != 0)
        backend->StopGameServer(state.serverId);
    state.serverLoggedOn = false;
    state.serverId = 0;
    state.sessions.clear();
}

bool IsLoggedOn() { return Auth().serverLoggedOn; }
UserId GetServerId() { return Auth().serverLoggedOn ? Auth().serverId : 0; }

int32_t BeginAuthSession(const uint8_t* ticketBytes, uint32_t size, UserId user)
{
    AuthState& state = Auth();
    if (state.sessions.count(user))
        return kBeginAuthDuplicateRequest;
    Ticket* ticket = FindTicket(ticketBytes, size);
    if (!ticket)
    {
        // Another process's ticket: its store answers through the broker.
        IStoreBackend* backend = Backend();
        if (!ticketBytes || size != kTicketSize || !state.serverLoggedOn || !backend ||
            !backend->CheckRemoteTicket(state.serverId, user, ticketBytes, size))
            return kBeginAuthInvalidTicket;
        state.sessions.insert(user);
        return kBeginAuthOk;
    }
    if (ticket->appId != GetAppId())
        return kBeginAuthGameMismatch;
    int32_t response = kAuthResponseOk;
    if (ticket->user != user)
        response = kAuthResponseInvalid;
    else if (ticket->cancelled)
        response = kAuthResponseCanceled;
    else if (ticket->used)
        response = kAuthResponseAlreadyUsed;
    ticket->used = true;
    if (response == kAuthResponseOk)
        state.sessions.insert(user);
    PostCallback(ValidateAuthTicketResponse{user, response});
    return kBeginAuthOk;
}

void EndAuthSession(UserId user) { Auth().sessions.erase(user); }
void SendUserDisconnect(UserId user) { EndAuthSession(user); }
bool HasAuthSession(UserId user) { return Auth().sessions.count(user) > 0; }
} // namespace GameServer

void SetRichPresence(const std::string& key, const std::string& value)
{
    const UserId user = GetCurrentUser();
    if (user == 0 || key.empty())
        return;
    auto& keys = Auth().presence[user];
    if (value.empty())
        keys.erase(key);
    else
        keys[key] = value;
}

std::string GetRichPresence(UserId user, const std::string& key)
{
    const AuthState& state = Auth();
    auto it = state.presence.find(user);
    if (it == state.presence.end())
        return {};
    auto found = it->second.find(key);
    return found == it->second.end() ? std::string() : found->second;
}

void ActivateGameOverlayInviteDialog(LobbyId lobby)
{
    CoreServices::Log(CoreServices::kInfo, "Store: no overlay exists here; the invite window asked for is of lobby " +
                                               std::to_string(lobby));
    // Without a window to pick from, every friend the backend knows is invited.
    IStoreBackend* backend = Backend();
    if (!backend)
        return;
    for (const UserId friendId : backend->GetFriends(GetCurrentUser()))
        if (backend->InviteUserToLobby(GetCurrentUser(), lobby, friendId))
            CoreServices::Log(CoreServices::kInfo, "Store: invited " + backend->GetPersonaName(friendId));
}

void ResetAuth() { Auth() = AuthState{}; }

std::vector<uint8_t> Sha256(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> digest(32);
    unsigned int length = 0;
    static const uint8_t kNothing = 0;
    if (EVP_Digest(data ? data : &kNothing, size, digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        return {};
    return digest;
}

std::string PasswordProof(const std::string& password, const uint8_t* nonce, size_t nonceSize, UserId user)
{
    const std::vector<uint8_t> key = Sha256(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    std::vector<uint8_t> message(nonce ? nonce : nullptr, nonce ? nonce + nonceSize : nullptr);
    for (int i = 0; i < 8; ++i)
        message.push_back(static_cast<uint8_t>(user >> (8 * i)));
    uint8_t mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (key.empty() ||
        !HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), mac, &macLength))
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(macLength * 2);
    for (unsigned int i = 0; i < macLength; ++i)
    {
        hex += kHex[mac[i] >> 4];
        hex += kHex[mac[i] & 15];
    }
    return hex;
}

bool ConstantTimeEquals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace Store
