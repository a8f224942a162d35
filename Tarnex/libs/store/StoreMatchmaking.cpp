// The store's matchmaking calls over the backend, answered at the next callback pump.
#include "Tarnex/libs/store/StoreMatchmaking.h"

#include "Tarnex/libs/store/LobbyTable.h"

namespace Store
{
namespace
{
struct StringFilter
{
    std::string key;
    std::string value;
    int32_t comparison = kLobbyCompareEqual;
};

struct MatchmakingState
{
    ApiCall nextCall = 1;
    std::vector<StringFilter> filters;
    std::vector<LobbyId> listed;
};

MatchmakingState& State()
{
    static MatchmakingState s_state;
    return s_state;
}

IStoreBackend* StartedBackend() { return IsStarted() ? Backend() : nullptr; }
} // namespace

ApiCall CreateLobbyCall(int32_t type, int32_t maxMembers)
{
    IStoreBackend* backend = StartedBackend();
    if (!backend)
        return 0;
    const ApiCall call = State().nextCall++;
    const LobbyId lobby = backend->CreateLobby(GetCurrentUser(), type, maxMembers);
    PostCallback(LobbyCreated{call, lobby != 0 ? kResultOk : kResultFail, lobby});
    return call;
}

ApiCall JoinLobbyCall(LobbyId lobby)
{
    IStoreBackend* backend = StartedBackend();
    if (!backend)
        return 0;
    const ApiCall call = State().nextCall++;
    uint8_t response = kLobbyEnterDoesntExist;
    if (backend->GetLobbyOwner(lobby) != 0)
        response = backend->JoinLobby(lobby, GetCurrentUser()) ? kLobbyEnterSuccess : kLobbyEnterNotAllowed;
    PostCallback(LobbyEnter{call, lobby, response});
    return call;
}

void LeaveLobby(LobbyId lobby)
{
    if (IStoreBackend* backend = StartedBackend(); backend && lobby != 0)
        backend->LeaveLobby(lobby, GetCurrentUser());
}

bool RequestLobbyData(LobbyId lobby)
{
    IStoreBackend* backend = StartedBackend();
    if (!backend)
        return false;
    PostCallback(LobbyDataUpdate{lobby, lobby, lobby != 0 && backend->GetLobbyOwner(lobby) != 0});
    return true;
}

void AddRequestLobbyListDistanceFilter(int32_t distance) { (void)distance; }

void AddRequestLobbyListStringFilter(const std::string& key, const std::string& value, int32_t comparison)
{
    State().filters.push_back({key, value, comparison});
}

ApiCall RequestLobbyListCall()
{
    MatchmakingState& state = State();
    const std::vector<StringFilter> filters = std::move(state.filters);
    state.filters.clear();
    IStoreBackend* backend = StartedBackend();
    if (!backend)
        return 0;
    state.listed.clear();
    for (const LobbyId lobby : backend->GetLobbies())
    {
        bool passes = true;
        for (const StringFilter& filter : filters)
        {
            const bool equal = backend->GetLobbyData(lobby, filter.key) == filter.value;
            if (filter.comparison == kLobbyCompareNotEqual ? equal : !equal)
                passes = false;
        }
        if (passes)
            state.listed.push_back(lobby);
    }
    const ApiCall call = state.nextCall++;
    PostCallback(LobbyMatchList{call, static_cast<uint32_t>(state.listed.size())});
    return call;
}

LobbyId GetLobbyByIndex(int32_t index)
{
    const std::vector<LobbyId>& listed = State().listed;
    return index >= 0 && static_cast<size_t>(index) < listed.size() ? listed[static_cast<size_t>(index)] : 0;
}

int32_t GetNumLobbyMembers(LobbyId lobby)
{
    IStoreBackend* backend = StartedBackend();
    return backend ? static_cast<int32_t>(backend->GetLobbyMembers(lobby).size()) : 0;
}

UserId GetLobbyOwner(LobbyId lobby)
{
    IStoreBackend* backend = StartedBackend();
    return backend ? backend->GetLobbyOwner(lobby) : 0;
}

bool SetLobbyJoinable(LobbyId lobby, bool joinable)
{
    IStoreBackend* backend = StartedBackend();
    return backend && backend->SetLobbyJoinable(GetCurrentUser(), lobby, joinable);
}

bool SetLobbyGameServer(LobbyId lobby, UserId server)
{
    IStoreBackend* backend = StartedBackend();
    return backend && backend->SetLobbyGameServer(GetCurrentUser(), lobby, server);
}

UserId GetLobbyGameServer(LobbyId lobby)
{
    IStoreBackend* backend = StartedBackend();
    return backend ? backend->GetLobbyGameServer(lobby) : 0;
}
} // namespace Store
