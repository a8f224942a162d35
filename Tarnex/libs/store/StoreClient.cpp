// The store client over its backend.
#include "Tarnex/libs/store/StoreClient.h"

#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreAuth.h"
#include "core/CoreServices.h"
#include "core/KeptList.h"
#include "core/Utf8.h"

#include <map>
#include <utility>

namespace Store
{
namespace
{
// Runs one store client for the process: it owns the backend, remembers which user the calls act
// as, and queues answers until they are pumped. Answers enter the queue through Detail::Post, or
// from QuerySubscribedItems with their own caller attached, and RunCallbacks swaps the queue out
// and calls whatever is registered for each id. These functions share the one ClientState behind
// State(). Nothing is delivered until Init has set the started flag, and Shutdown empties the
// queue and the registrations. Achievement calls skip the queue and return the backend's result at
// once.
struct QueuedAnswer
{
    int callbackId = 0;
    // Shared and typeless: the pointer still destroys the real answer type, and KeepAnswersReady's
    // lists can tell from the use count when a pump has let go of it.
    std::shared_ptr<const void> payload;
    // An answer of one caller (the workshop query) instead of a registered callback.
    std::function<void()> direct;
};

// The answers a pump usually delivers at once.
constexpr size_t kQueuedRoom = 16;

// Outlives Shutdown, which leaves the hook and nextHandle as they are, so both carry over into the
// next Init.
struct ClientState
{
    bool started = false;
    // Limits the warning for an early pump to one; Init over a backend arms it again.
    bool warnedNotStarted = false;
    WarningHook hook = nullptr;
    std::unique_ptr<IStoreBackend> backend;
    // A copy taken from the backend by Init and ReplaceBackend, so either of them overwrites a
    // choice made by SetCurrentUser.
    UserId currentUser = 0;
    std::vector<QueuedAnswer> queued;
    // Each callback is held shared, so that a pump holds the one it calls (a callback may
    // unregister itself) without copying it.
    std::map<CallbackHandle, std::pair<int, std::shared_ptr<const std::function<void(const void*)>>>> callbacks;
    // Starts at 1 because CallResult reads handle 0 as not registered. It keeps counting after
    // Shutdown, so an old handle does not match a newer registration.
    CallbackHandle nextHandle = 1;
};

ClientState& State()
{
    static ClientState s_state;
    return s_state;
}

} // namespace

// A missing trailing slash is added first: "/home/u" and "/home/u/" both give "/home/u/store/".
std::string UserStoreFolder()
{
    std::string folder = WideToUtf8(CoreServices::UserFolder()).c_str();
    if (folder.empty())
        return {};
    if (folder.back() != '/')
        folder += '/';
    return folder + "store/";
}

std::string UserWorkshopFolder()
{
    const std::string store = UserStoreFolder();
    // The 6 is the length of "store/": "/home/u/store/" is cut to "/home/u/" and becomes
    // "/home/u/workshop/". Renaming the folder in UserStoreFolder means changing this number too.
    return store.empty() ? std::string() : store.substr(0, store.size() - 6) + "workshop/";
}

bool Init()
{
    ClientState& state = State();
    // Both are tested because Init with a null backend also sets started; in that state this call
    // goes on and installs the offline backend.
    if (state.started && state.backend)
        return state.backend->IsOnline();
    auto offline = std::make_unique<OfflineStoreBackend>(UserStoreFolder());
    // Set before the move below, which leaves this pointer null.
    offline->SetWorkshopFolder(UserWorkshopFolder());
    const bool online = Init(std::move(offline));
    CoreServices::Log(CoreServices::kInfo,
                      "Store: no online store exists here; statistics and achievements are kept in the user folder");
    return online;
}

// Unlike the Init without arguments, this one replaces and destroys a backend already in use,
// while queued answers and registrations stay. A null backend still counts as started, with user 0
// and a false result.
bool Init(std::unique_ptr<IStoreBackend> backend)
{
    ClientState& state = State();
    state.backend = std::move(backend);
    state.started = true;
    state.warnedNotStarted = false;
    state.currentUser = state.backend ? state.backend->GetLoggedOnUser() : 0;
    // The queue and the pump's list take their room now: the first answers of play take none.
    state.queued.reserve(kQueuedRoom);
    KeptList<std::vector<QueuedAnswer>>::KeepReady(1, kQueuedRoom);
    return state.backend && state.backend->IsOnline();
}

std::unique_ptr<IStoreBackend> ReplaceBackend(std::unique_ptr<IStoreBackend> backend)
{
    ClientState& state = State();
    // Moved out before the assignment below, which would otherwise destroy the old backend; the
    // caller owns it from here.
    std::unique_ptr<IStoreBackend> previous = std::move(state.backend);
    state.backend = std::move(backend);
    state.currentUser = state.backend ? state.backend->GetLoggedOnUser() : 0;
    return previous;
}

// Queued answers and callbacks are destroyed while the backend still exists, so whatever they hold
// goes before it does.
void Shutdown()
{
    ClientState& state = State();
    state.started = false;
    state.queued.clear();
    state.callbacks.clear();
    state.backend.reset();
    state.currentUser = 0;
    ResetAuth();
}

bool IsStarted() { return State().started; }

bool IsOnline()
{
    const ClientState& state = State();
    return state.backend && state.backend->IsOnline();
}

IStoreBackend* Backend() { return State().backend.get(); }

// Null both without a backend and with a backend of another kind, so callers have to check it.
OfflineStoreBackend* Offline() { return dynamic_cast<OfflineStoreBackend*>(State().backend.get()); }

UserId GetCurrentUser() { return State().currentUser; }

void SetCurrentUser(UserId user)
{
    ClientState& state = State();
    // Without a backend the choice is dropped, which keeps the user at 0 before Init.
    if (state.backend)
        state.currentUser = user;
}

uint32_t GetAppId()
{
    const ClientState& state = State();
    return state.backend ? state.backend->GetAppId() : 0;
}

void SetWarningMessageHook(WarningHook hook) { State().hook = hook; }

void Warn(int severity, const char* text)
{
    // The hook gets an empty string in place of null, so it can read the text without a check.
    if (WarningHook hook = State().hook)
        hook(severity, text ? text : "");
}

CallbackHandle Detail::Register(int callbackId, std::function<void(const void*)> callback)
{
    ClientState& state = State();
    const CallbackHandle handle = state.nextHandle++;
    state.callbacks[handle] = {callbackId,
                               std::make_shared<const std::function<void(const void*)>>(std::move(callback))};
    return handle;
}

// Does not look at started: an answer posted before Init waits in the queue until a pump after
// Init.
void Detail::Post(int callbackId, std::shared_ptr<const void> payload)
{
    QueuedAnswer answer;
    answer.callbackId = callbackId;
    answer.payload = std::move(payload);
    State().queued.push_back(std::move(answer));
}

void UnregisterCallback(CallbackHandle handle) { State().callbacks.erase(handle); }

bool IsCallbackRegistered(CallbackHandle handle) { return State().callbacks.count(handle) > 0; }

void RunCallbacks()
{
    ClientState& state = State();
    if (!state.started)
    {
        if (!state.warnedNotStarted)
        {
            // Set before the hook runs, so a hook that itself calls RunCallbacks does not warn
            // again and recurse.
            state.warnedNotStarted = true;
            Warn(1, "Store::RunCallbacks called before Store::Init");
        }
        return;
    }
    // Runs before the queue is taken, so answers the backend posts here are still delivered by
    // this pump.
    if (state.backend)
        state.backend->Service();
    // Answers queued by the callbacks themselves wait for the next pump. The lists are borrowed
    // kept ones, so that the queue keeps its room from pump to pump: a pump in a frame of play
    // and the answers queued after it take no new storage.
    KeptList<std::vector<QueuedAnswer>> keptDue;
    std::vector<QueuedAnswer>& due = keptDue.Get();
    // From here on Post appends to the other vector, so a callback that queues an answer cannot
    // disturb the loop over due.
    due.swap(state.queued);
    KeptList<std::vector<CallbackHandle>> keptHandles;
    std::vector<CallbackHandle>& handles = keptHandles.Get();
    for (QueuedAnswer& answer : due)
    {
        if (answer.direct)
        {
            answer.direct();
            continue;
        }
        // A callback may register or unregister others: each is looked up again before its call.
        handles.clear();
        // Handles are collected before any call, since a callback that erased its own entry would
        // break a walk over the map. The map is ordered by handle, so callbacks run in the order
        // they were registered.
        for (const auto& [handle, entry] : state.callbacks)
            if (entry.first == answer.callbackId)
                handles.push_back(handle);
        for (CallbackHandle handle : handles)
        {
            // If handles 3 and 7 were collected and 3 unregisters 7, the lookup of 7 fails and it
            // is skipped. One registered during this answer is not in the list and gets later
            // answers only.
            const auto found = state.callbacks.find(handle);
            if (found == state.callbacks.end())
                continue;
            const std::shared_ptr<const std::function<void(const void*)>> callback = found->second.second;
            (*callback)(answer.payload.get());
        }
    }
}

void QuerySubscribedItems(SubscribedItemsCallback callback)
{
    // Calling an empty std::function throws, so an empty callback is refused here and not in the
    // pump.
    if (!callback)
        return;
    QueuedAnswer answer;
    answer.direct = [callback = std::move(callback)]() { callback({}); };
    State().queued.push_back(std::move(answer));
}

// During a pump this counts only what was queued since the swap, not the answers still being
// delivered.
size_t PendingCallbacks() { return State().queued.size(); }

void ActivateGameOverlayToWebPage(const std::string& url)
{
    CoreServices::Log(CoreServices::kInfo, "Store: no overlay exists here; the page asked for is " + url);
}

std::string ItemPageAddress(ItemId item)
{
    return std::string(kCommunitySite) + "/sharedfiles/filedetails/?id=" + std::to_string(item);
}

std::string WorkshopPageAddress()
{
    return std::string(kCommunitySite) + "/app/" + std::to_string(GetAppId()) + "/workshop/";
}

std::string LegalAgreementAddress(ItemId item) { return std::string(kLegalAgreementPage) + std::to_string(item); }

bool SetAchievement(const std::string& name)
{
    ClientState& state = State();
    return state.started && state.backend && !name.empty() && state.backend->SetAchievement(state.currentUser, name);
}

bool ClearAchievement(const std::string& name)
{
    ClientState& state = State();
    return state.started && state.backend && !name.empty() && state.backend->ClearAchievement(state.currentUser, name);
}

bool IsAchievementSet(const std::string& name)
{
    ClientState& state = State();
    bool achieved = false;
    // No started test is needed, as there is no backend before Init or after Shutdown. The call's
    // result and the flag it fills must both be true.
    return state.backend && state.backend->GetAchievement(state.currentUser, name, achieved) && achieved;
}

// Collects the whole list before handing it over in one SetSchema call, which also happens with an
// empty list when no line qualifies.
int LoadOfflineSchema(const std::string& text)
{
    OfflineStoreBackend* offline = Offline();
    if (!offline)
        return 0;
    std::vector<SchemaAchievement> schema;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the text's end: for "a\nb" the second pass has
        // start 2 and end 3, then start becomes 4 and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Text with Windows line ends leaves a carriage return, which would otherwise end up in
        // the description.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        size_t from = 0;
        // Empty fields are kept, so an entry ending in two tabs after its key still has four
        // fields, with an empty name and description.
        for (;;)
        {
            const size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        // Exactly four fields are required, so a description containing a tab makes the line be
        // skipped. Repeated keys are each added and counted.
        if (fields.size() == 4 && fields[0] == "achievement" && !fields[1].empty())
            schema.push_back({fields[1], fields[2], fields[3]});
    }
    // Taken before the move, after which the vector's size can no longer be relied on.
    const int count = static_cast<int>(schema.size());
    offline->SetSchema(std::move(schema));
    return count;
}
} // namespace Store
