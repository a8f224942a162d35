// The offline store client.
#include "Tarnex/libs/store/StoreClient.h"

#include <set>
#include <utility>

namespace Store
{
namespace
{
struct ClientState
{
    bool started = false;
    bool warnedNotStarted = false;
    WarningHook hook = nullptr;
    std::vector<std::function<void()>> queued;
    std::set<std::string> achievements;
};

ClientState& State()
{
    static ClientState s_state;
    return s_state;
}
} // namespace

bool Init()
{
    ClientState& state = State();
    state.started = true;
    state.warnedNotStarted = false;
    // No store service exists here: the game runs offline.
    return false;
}

void Shutdown()
{
    ClientState& state = State();
    state.started = false;
    state.queued.clear();
    state.achievements.clear();
}

bool IsStarted() { return State().started; }

bool IsOnline() { return false; }

void SetWarningMessageHook(WarningHook hook) { State().hook = hook; }

void Warn(int severity, const char* text)
{
    if (WarningHook hook = State().hook)
        hook(severity, text ? text : "");
}

void RunCallbacks()
{
    ClientState& state = State();
    if (!state.started)
    {
        if (!state.warnedNotStarted)
        {
            state.warnedNotStarted = true;
            Warn(1, "Store::RunCallbacks called before Store::Init");
        }
        return;
    }
    // Answers queued by the callbacks themselves wait for the next pump.
    std::vector<std::function<void()>> due;
    due.swap(state.queued);
    for (std::function<void()>& answer : due)
        answer();
}

void QuerySubscribedItems(SubscribedItemsCallback callback)
{
    if (!callback)
        return;
    State().queued.push_back([callback = std::move(callback)]() { callback({}); });
}

size_t PendingCallbacks() { return State().queued.size(); }

bool SetAchievement(const std::string& name)
{
    ClientState& state = State();
    if (!state.started || name.empty())
        return false;
    state.achievements.insert(name);
    return true;
}

bool ClearAchievement(const std::string& name)
{
    ClientState& state = State();
    if (!state.started || name.empty())
        return false;
    state.achievements.erase(name);
    return true;
}

bool IsAchievementSet(const std::string& name) { return State().achievements.count(name) > 0; }
} // namespace Store
