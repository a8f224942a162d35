// The store calls of the network layers, the lobbies and the chat window.
#include "Source/Game/saves/StoreServices.h"

#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <cstring>

// Passes store requests from the game to the current store backend. Each function fetches the
// backend anew through Store::Backend and keeps no state; where a call acts for a user, it also
// fetches the current user. A null backend is not an error here: senders and setters return false
// or do nothing, and getters return an empty list or string. SendLobbyChat differs in first
// packing its text with BuildLobbyChatMessage.
bool SendP2PMessage(uint64_t remote, const void* data, uint32_t size, int32_t sendType)
{
    // The type is corrected before the backend sees it, so a value such as 7 costs reliability,
    // not the packet.
    if (sendType < Store::kSendUnreliable || sendType > Store::kSendReliableWithBuffering)
        sendType = Store::kSendUnreliable;
    Store::IStoreBackend* backend = Store::Backend();
    if (backend && backend->SendP2PPacket(Store::GetCurrentUser(), remote, data, size, sendType, 0))
        return true;
    // Reached both when there is no backend and when the backend refuses the packet.
    CoreServices::Log(CoreServices::kInfo, "Failed sending data to a client.");
    return false;
}

std::vector<uint64_t> GetLobbyMembers(uint64_t lobby)
{
    const Store::IStoreBackend* backend = Store::Backend();
    // An empty result can therefore mean a missing backend as well as an empty answer from it.
    return backend ? backend->GetLobbyMembers(lobby) : std::vector<uint64_t>();
}

std::string GetLobbyData(uint64_t lobby, const std::string& key)
{
    const Store::IStoreBackend* backend = Store::Backend();
    return backend ? backend->GetLobbyData(lobby, key) : std::string();
}

bool SetLobbyData(uint64_t lobby, const std::string& key, const std::string& value)
{
    Store::IStoreBackend* backend = Store::Backend();
    return backend && backend->SetLobbyData(Store::GetCurrentUser(), lobby, key, value);
}

std::string GetOwnPersonaName()
{
    const Store::IStoreBackend* backend = Store::Backend();
    return backend ? backend->GetPersonaName(Store::GetCurrentUser()) : std::string();
}

std::string GetFriendPersonaName(uint64_t user)
{
    const Store::IStoreBackend* backend = Store::Backend();
    return backend ? backend->GetPersonaName(user) : std::string();
}

void BuildLobbyChatMessage(const std::u16string& text, uint8_t (&message)[kLobbyChatMessageSize])
{
    // SendLobbyChat passes an uninitialised array, so this clears the unused tail and provides the
    // closing 0 unit.
    std::memset(message, 0, sizeof message);
    const uint32_t kind = kLobbyChatKindLine;
    // The lowest byte goes first whatever the machine's byte order: kind 1 becomes 01 00 00 00.
    for (int i = 0; i < 4; ++i)
        message[i] = static_cast<uint8_t>(kind >> (8 * i));
    // At most 127 units, always followed by a 0 unit.
    const size_t units = text.size() < kLobbyChatUnits - 1 ? text.size() : kLobbyChatUnits - 1;
    // Text starts at byte 4, low byte first: 0x20AC becomes AC 20. The last possible unit, i =
    // 126, fills bytes 256 and 257, leaving 258 and 259 at 0.
    for (size_t i = 0; i < units; ++i)
    {
        message[4 + 2 * i] = static_cast<uint8_t>(text[i]);
        message[5 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
    }
}

bool SendLobbyChat(uint64_t lobby, const std::u16string& text)
{
    uint8_t message[kLobbyChatMessageSize];
    BuildLobbyChatMessage(text, message);
    Store::IStoreBackend* backend = Store::Backend();
    return backend && backend->SendLobbyChatMsg(Store::GetCurrentUser(), lobby, message, kLobbyChatMessageSize);
}

void SetPlayedWith(uint64_t user)
{
    if (Store::IStoreBackend* backend = Store::Backend())
        backend->SetPlayedWith(Store::GetCurrentUser(), user);
}
