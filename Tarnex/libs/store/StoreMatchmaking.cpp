// The store's matchmaking calls over the backend, answered at the next callback pump.
#include "Tarnex/libs/store/StoreMatchmaking.h"

#include "Tarnex/libs/store/LobbyTable.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Store
{
namespace
{
// Turns lobby calls into backend calls made at once, and posts the outcome of create, join, data
// and list requests as answers for a later RunCallbacks. List filters pile up in the shared
// MatchmakingState until RequestLobbyListCall takes them, so they must be added before it. That
// call drops lobbies failing Passes, sorts the rest by Nearness and stores their ids, which
// GetLobbyByIndex then reads. The remaining reads and setters go straight to the backend, with a
// zero or false result when the client is not started.
struct StringFilter
{
    std::string key;
    std::string value;
    int32_t comparison = kLobbyCompareEqual;
};

struct NumericalFilter
{
    std::string key;
    int32_t value = 0;
    int32_t comparison = kLobbyCompareEqual;
};

struct NearValue
{
    std::string key;
    int32_t value = 0;
};

struct ListFilters
{
    std::vector<StringFilter> strings;
    std::vector<NumericalFilter> numbers;
    // Kept in the order added, which is also their order of weight when the list is sorted.
    std::vector<NearValue> near;
    // Zero means that no free places are asked for.
    int32_t slots = 0;
};

struct MatchmakingState
{
    // One counter serves create, join and list requests, so their numbers do not collide; it
    // starts at 1 because 0 means no call was made.
    ApiCall nextCall = 1;
    ListFilters filters;
    std::vector<LobbyId> listed;
};

// Lobby data comes from other players: only an optional minus sign and up to ten digits that fit
// int32 read as a number.
bool ReadNumber(const std::string& text, int32_t& out)
{
    const bool negative = !text.empty() && text[0] == '-';
    const size_t first = negative ? 1 : 0;
    // Refuses an empty text and a lone "-". Ten digits reach at most 9999999999, so the int64 sum
    // below cannot overflow.
    if (text.size() <= first || text.size() - first > 10)
        return false;
    int64_t value = 0;
    for (size_t i = first; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    value = negative ? -value : value;
    // Ten digits may still exceed int32: "-2147483648" is accepted and "2147483648" refused. On
    // any failure out is left unchanged.
    if (value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The lobby's value stands on the left: with kLobbyCompareLessThan and a filter value of 5, a
// lobby holding 3 passes. An unknown comparison passes no lobby.
bool Compares(int64_t lobbyValue, int64_t filterValue, int32_t comparison)
{
    switch (comparison)
    {
    case kLobbyCompareEqualToOrLessThan: return lobbyValue <= filterValue;
    case kLobbyCompareLessThan: return lobbyValue < filterValue;
    case kLobbyCompareEqual: return lobbyValue == filterValue;
    case kLobbyCompareGreaterThan: return lobbyValue > filterValue;
    case kLobbyCompareEqualToOrGreaterThan: return lobbyValue >= filterValue;
    case kLobbyCompareNotEqual: return lobbyValue != filterValue;
    default: return false;
    }
}

bool Passes(const IStoreBackend& backend, LobbyId lobby, const ListFilters& filters)
{
    for (const StringFilter& filter : filters.strings)
    {
        const bool equal = backend.GetLobbyData(lobby, filter.key) == filter.value;
        // Every comparison other than kLobbyCompareNotEqual is treated as equality here, the
        // ordering ones included.
        if (filter.comparison == kLobbyCompareNotEqual ? equal : !equal)
            return false;
    }
    for (const NumericalFilter& filter : filters.numbers)
    {
        int32_t value = 0;
        if (!ReadNumber(backend.GetLobbyData(lobby, filter.key), value) ||
            !Compares(value, filter.value, filter.comparison))
            return false;
    }
    if (filters.slots > 0)
    {
        const int64_t limit = backend.GetLobbyMemberLimit(lobby);
        const int64_t members = static_cast<int64_t>(backend.GetLobbyMembers(lobby).size());
        // A lobby with limit 4 and 3 members has 1 free place and fails a filter for 2. A limit of
        // 0 or less counts as unlimited and passes.
        if (limit > 0 && limit - members < filters.slots)
            return false;
    }
    return true;
}

// The distance of a lobby's key from each near value, the first near value weighing most; a key
// that is no number lies beyond every number.
std::vector<int64_t> Nearness(const IStoreBackend& backend, LobbyId lobby, const std::vector<NearValue>& near)
{
    std::vector<int64_t> distances;
    distances.reserve(near.size());
    for (const NearValue& wanted : near)
    {
        int32_t value = 0;
        // Widened before subtracting: 2147483647 and a wanted -1 lie 2147483648 apart, which int32
        // cannot hold.
        distances.push_back(ReadNumber(backend.GetLobbyData(lobby, wanted.key), value)
                                ? std::abs(static_cast<int64_t>(value) - wanted.value)
                                : INT64_MAX);
    }
    return distances;
}

MatchmakingState& State()
{
    static MatchmakingState s_state;
    return s_state;
}

// Null when the client is stopped and also when it was started over no backend, so callers need to
// test only the pointer.
IStoreBackend* StartedBackend() { return IsStarted() ? Backend() : nullptr; }
} // namespace

ApiCall CreateLobbyCall(int32_t type, int32_t maxMembers)
{
    IStoreBackend* backend = StartedBackend();
    if (!backend)
        return 0;
    const ApiCall call = State().nextCall++;
    const LobbyId lobby = backend->CreateLobby(GetCurrentUser(), type, maxMembers);
    // Posted before the caller knows the call's number, which works because delivery waits for a
    // pump: the caller can still pass the returned number to CallResult::Set in time.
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
    // The owner is looked up first to tell a lobby that does not exist from one whose entry the
    // backend refused.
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
    // An unknown lobby is answered too, with success false; the returned true says only that an
    // answer was queued.
    PostCallback(LobbyDataUpdate{lobby, lobby, lobby != 0 && backend->GetLobbyOwner(lobby) != 0});
    return true;
}

void AddRequestLobbyListDistanceFilter(int32_t distance) { (void)distance; }

void AddRequestLobbyListStringFilter(const std::string& key, const std::string& value, int32_t comparison)
{
    State().filters.strings.push_back({key, value, comparison});
}

void AddRequestLobbyListNumericalFilter(const std::string& key, int32_t value, int32_t comparison)
{
    State().filters.numbers.push_back({key, value, comparison});
}

void AddRequestLobbyListNearValueFilter(const std::string& key, int32_t value)
{
    State().filters.near.push_back({key, value});
}

void AddRequestLobbyListFilterSlotsAvailable(int32_t slots)
{
    // The strictest request wins: asking for 2 and then 4 keeps 4, and a negative number changes
    // nothing.
    State().filters.slots = std::max(State().filters.slots, slots);
}

ApiCall RequestLobbyListCall()
{
    MatchmakingState& state = State();
    // Taken before the backend is checked, so a request that answers 0 also uses up its filters
    // and they do not leak into the next one.
    const ListFilters filters = std::move(state.filters);
    // A moved-from struct keeps its plain slots number, so the filters are reset explicitly.
    state.filters = ListFilters{};
    IStoreBackend* backend = StartedBackend();
    if (!backend)
        return 0;
    // The old list is replaced now and not when the answer arrives, so GetLobbyByIndex reads the
    // new lobbies as soon as this call returns.
    state.listed.clear();
    std::vector<std::pair<std::vector<int64_t>, LobbyId>> passed;
    for (const LobbyId lobby : backend->GetLobbies())
        if (Passes(*backend, lobby, filters))
            passed.push_back({Nearness(*backend, lobby, filters.near), lobby});
    // Distances compare element by element: {5, 0} comes before {5, 9}, and both before {6, 0}.
    // Without near values all the vectors are empty and equal, so the stable sort keeps the
    // backend's order.
    std::stable_sort(passed.begin(), passed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : passed)
        state.listed.push_back(entry.second);
    const ApiCall call = state.nextCall++;
    PostCallback(LobbyMatchList{call, static_cast<uint32_t>(state.listed.size())});
    return call;
}

LobbyId GetLobbyByIndex(int32_t index)
{
    const std::vector<LobbyId>& listed = State().listed;
    // The sign is tested before the cast, which would turn a negative index into a huge one.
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

// The current user is passed along, so an earlier SetCurrentUser changes whom the backend sees
// asking.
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
