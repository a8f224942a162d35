// The store client: the service through which the game reaches the store's users, lobbies,
// peer-to-peer packets, achievements and workshop.
// Stand-in: there is no store service on this platform, so the client is always offline. Init
// answers false, the callback pump delivers only the answers this client queues itself, the
// workshop query answers with no items at the next pump, and achievements are kept in this
// process only. Users, lobbies, peer-to-peer packets, statistics and workshop uploads are not
// here yet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Store
{
// Receives the client's warning messages: a severity (0 message, 1 warning) and the text.
using WarningHook = void (*)(int severity, const char* text);

// One subscribed workshop item.
struct WorkshopItem
{
    uint64_t id = 0;
    // The folder the item's files are installed in; empty until it is downloaded.
    std::string folder;
};
using SubscribedItemsCallback = std::function<void(const std::vector<WorkshopItem>& items)>;

// Starts the client. False: no store service answered and the game plays offline (always, on
// this platform). The callback pump and the workshop query work either way.
bool Init();
// Stops the client: the queued answers are dropped and the achievements forgotten.
void Shutdown();
// Between Init and Shutdown.
bool IsStarted();
// True when a store service answered Init.
bool IsOnline();

// The hook for the client's warnings; null removes it.
void SetWarningMessageHook(WarningHook hook);
// Passes a warning to the hook, when there is one.
void Warn(int severity, const char* text);

// Delivers the answers queued since the last pump, in the order they were queued, on the
// caller's thread. An answer queued while the pump runs waits for the next pump. Before Init it
// delivers nothing and warns once.
void RunCallbacks();

// Asks for the user's subscribed workshop items; the callback is called once, by a later
// RunCallbacks, with the list (empty: offline there are no subscriptions).
void QuerySubscribedItems(SubscribedItemsCallback callback);
// How many answers wait for the pump.
size_t PendingCallbacks();

// Achievements by API name, kept for this process. Set and clear answer false before Init or
// for an empty name.
bool SetAchievement(const std::string& name);
bool ClearAchievement(const std::string& name);
// Whether the achievement was set; false for one never set.
bool IsAchievementSet(const std::string& name);
} // namespace Store
