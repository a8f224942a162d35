// The store's matchmaking calls as the game's lobbies make them: asynchronous create, enter and
// list requests answered by call results at a later callback pump, the lobby data request, the
// owner's game server, and the join request that an accepted invitation raises. Every call acts
// as the current user of the store client over its backend (StoreClient.h); before Init the
// requests answer 0 (no call) and the reads 0 or nothing.
#pragma once

#include "Tarnex/libs/store/StoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Store
{
// The answer to CreateLobbyCall: the store's result code (kResultOk, or why not) and the lobby.
struct LobbyCreated
{
    static constexpr int kCallbackId = 513;
    ApiCall call = 0;
    int32_t result = 0;
    LobbyId lobby = 0;
};
// The answer to JoinLobbyCall: the lobby and the store's enter response (LobbyTable.h).
struct LobbyEnter
{
    static constexpr int kCallbackId = 504;
    ApiCall call = 0;
    LobbyId lobby = 0;
    uint8_t response = 0;
};
// The answer to RequestLobbyData: success when the store knows the lobby (its data can be read).
struct LobbyDataUpdate
{
    static constexpr int kCallbackId = 505;
    LobbyId lobby = 0;
    UserId member = 0;
    bool success = false;
};
// The answer to RequestLobbyListCall: how many lobbies GetLobbyByIndex now reads.
struct LobbyMatchList
{
    static constexpr int kCallbackId = 510;
    ApiCall call = 0;
    uint32_t count = 0;
};
// The player asked to join a lobby from outside the game's windows (an invitation accepted).
struct GameLobbyJoinRequested
{
    static constexpr int kCallbackId = 333;
    LobbyId lobby = 0;
    UserId friendId = 0;
};

// The comparisons of a list filter: the lobby's value compared with the filter's (equal and not
// equal are what a string filter compares; a numerical filter takes them all).
constexpr int32_t kLobbyCompareEqualToOrLessThan = -2;
constexpr int32_t kLobbyCompareLessThan = -1;
constexpr int32_t kLobbyCompareEqual = 0;
constexpr int32_t kLobbyCompareGreaterThan = 1;
constexpr int32_t kLobbyCompareEqualToOrGreaterThan = 2;
constexpr int32_t kLobbyCompareNotEqual = 3;

// A lobby of the type for at most maxMembers members; LobbyCreated follows (result kResultFail
// when the backend made none).
ApiCall CreateLobbyCall(int32_t type, int32_t maxMembers);
// Enters the lobby; LobbyEnter follows with the backend's answer.
ApiCall JoinLobbyCall(LobbyId lobby);
void LeaveLobby(LobbyId lobby);
// Asks for the lobby's data; LobbyDataUpdate follows. False before Init.
bool RequestLobbyData(LobbyId lobby);
// Filters of the next list request: the distance is accepted and ignored (every lobby is near);
// a string filter keeps the lobbies whose key compares so with the value (byte for byte).
void AddRequestLobbyListDistanceFilter(int32_t distance);
void AddRequestLobbyListStringFilter(const std::string& key, const std::string& value, int32_t comparison);
// A numerical filter keeps the lobbies whose key reads as a plain decimal number (an optional
// minus sign and digits, inside int32) that compares so with the value; any other text fails it.
void AddRequestLobbyListNumericalFilter(const std::string& key, int32_t value, int32_t comparison);
// Orders the list by how near the key's number lies to the value (nearest first, lobbies whose
// key is no number last, equal ones in the order they were made); it removes no lobby.
void AddRequestLobbyListNearValueFilter(const std::string& key, int32_t value);
// Keeps the lobbies with at least that many free places (a lobby without a member limit has room).
void AddRequestLobbyListFilterSlotsAvailable(int32_t slots);
// Lists the public, joinable lobbies that pass the filters added since the last request (the
// filters are then dropped); LobbyMatchList follows.
ApiCall RequestLobbyListCall();
// The i-th lobby of the last list answered (0 outside it).
LobbyId GetLobbyByIndex(int32_t index);
int32_t GetNumLobbyMembers(LobbyId lobby);
UserId GetLobbyOwner(LobbyId lobby);
bool SetLobbyJoinable(LobbyId lobby, bool joinable);
bool SetLobbyGameServer(LobbyId lobby, UserId server);
UserId GetLobbyGameServer(LobbyId lobby);

// A pending call's answer handed to its owner: Set keeps the call (dropping one still pending)
// and its handler; an answer for another call is ignored; Cancel forgets the pending call.
template <class Answer>
class CallResult
{
public:
    CallResult() = default;
    ~CallResult()
    {
        if (IsCallbackRegistered(m_handle))
            UnregisterCallback(m_handle);
    }
    CallResult(const CallResult&) = delete;
    CallResult& operator=(const CallResult&) = delete;

    void Set(ApiCall call, std::function<void(const Answer&)> handler)
    {
        // Registered on first use and again after the store client was shut down and restarted.
        if (m_handle == 0 || !IsCallbackRegistered(m_handle))
            m_handle = RegisterCallback<Answer>([this](const Answer& answer) {
                if (m_call == 0 || answer.call != m_call)
                    return;
                m_call = 0;
                // A copy: the handler may delete the object that holds this result.
                const std::function<void(const Answer&)> handler = m_handler;
                if (handler)
                    handler(answer);
            });
        m_call = call;
        m_handler = std::move(handler);
    }
    void Cancel() { m_call = 0; }
    bool IsPending() const { return m_call != 0; }

private:
    CallbackHandle m_handle = 0;
    ApiCall m_call = 0;
    std::function<void(const Answer&)> m_handler;
};
} // namespace Store
