// The store client: the service through which the game reaches the store's users, lobbies,
// peer-to-peer packets, statistics, achievements and workshop. It is the project's own layer
// over one backend (StoreBackend.h); no online store exists here, so the default backend is the
// offline one (OfflineStoreBackend.h), which keeps everything in this process and the user folder.
// Answers of the backend (callbacks, by the store's callback ids) are delivered by RunCallbacks,
// on the caller's thread. Every call acts as the current user: the logged-on one unless a test
// or a tool picks another user of the process with SetCurrentUser.
// The workshop is reached through the backend's workshop calls (StoreBackend.h); the older
// QuerySubscribedItems below answers with no items. Tickets, the game server's auth sessions and
// rich presence are in StoreAuth.h.
#pragma once

#include "Tarnex/libs/store/StoreBackend.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Store
{
class OfflineStoreBackend;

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

// Starts the client over the offline backend, which keeps the users' files under "store/" in the
// core's user folder (in memory only without one). False: no online store answered (always here).
// A second Init while started keeps the backend.
bool Init();
// Starts the client over the given backend; false unless that backend is online.
bool Init(std::unique_ptr<IStoreBackend> backend);
// Hands back the backend in use and goes on over another one (null: none), keeping the
// registrations and the queued answers; the current user becomes the new backend's logged-on
// one. Tests use it to act as each of two games in one process.
std::unique_ptr<IStoreBackend> ReplaceBackend(std::unique_ptr<IStoreBackend> backend);
// The folder the store keeps the users' files in: "store/" in the core's user folder ("" without
// one).
std::string UserStoreFolder();
// The local workshop's folder: "workshop/" in the core's user folder ("" without one).
std::string UserWorkshopFolder();
// Stops the client: the queued answers and the registrations are dropped and the backend closed.
void Shutdown();
// Between Init and Shutdown.
bool IsStarted();
// True when an online store answered Init.
bool IsOnline();
// The backend while started (null otherwise), and the offline one when that is it.
IStoreBackend* Backend();
OfflineStoreBackend* Offline();

// The user the calls act as (0 before Init), and the choice of another user of the process.
UserId GetCurrentUser();
void SetCurrentUser(UserId user);
uint32_t GetAppId();

// The hook for the client's warnings; null removes it.
void SetWarningMessageHook(WarningHook hook);
// Passes a warning to the hook, when there is one.
void Warn(int severity, const char* text);

// Callbacks by the store's callback id of their answer type (UserStatsReceived ...).
using CallbackHandle = uint64_t;
namespace Detail
{
CallbackHandle Register(int callbackId, std::function<void(const void*)> callback);
void Post(int callbackId, std::shared_ptr<const void> payload);
} // namespace Detail
template <class Answer>
CallbackHandle RegisterCallback(std::function<void(const Answer&)> callback)
{
    return Detail::Register(Answer::kCallbackId, [callback = std::move(callback)](const void* payload) {
        callback(*static_cast<const Answer*>(payload));
    });
}
void UnregisterCallback(CallbackHandle handle);
// Whether the handle's callback is still registered (Shutdown drops every registration).
bool IsCallbackRegistered(CallbackHandle handle);
namespace Detail
{
// The most answers of one type the calling thread keeps for reuse.
constexpr size_t kMostKeptAnswers = 16;
// The answers of one type kept on the calling thread to carry later answers of the type: one that
// only this list holds (no queue, no pump holds it) takes the next answer's value, so that answers
// posted again and again in play take no new storage. Empty for a type never kept ready.
template <class Answer>
std::vector<std::shared_ptr<Answer>>& KeptAnswers()
{
    thread_local std::vector<std::shared_ptr<Answer>> kept;
    return kept;
}
} // namespace Detail
// Makes count answers of the type (at most 16) ahead on the calling thread, for the answers that
// come in play: PostCallback then carries them in these.
template <class Answer>
void KeepAnswersReady(size_t count)
{
    std::vector<std::shared_ptr<Answer>>& kept = Detail::KeptAnswers<Answer>();
    kept.reserve(Detail::kMostKeptAnswers);
    while (kept.size() < count && kept.size() < Detail::kMostKeptAnswers)
        kept.push_back(std::make_shared<Answer>());
}
// Queues an answer for the next pump; every callback registered for its id receives it then.
template <class Answer>
void PostCallback(Answer answer)
{
    for (std::shared_ptr<Answer>& kept : Detail::KeptAnswers<Answer>())
        if (kept.use_count() == 1)
        {
            *kept = std::move(answer);
            Detail::Post(Answer::kCallbackId, kept);
            return;
        }
    Detail::Post(Answer::kCallbackId, std::make_shared<const Answer>(std::move(answer)));
}

// Services the backend (a backend that carries packets between processes sends and reads them
// there), then delivers the answers queued since the last pump, in the order they were queued, on
// the caller's thread. An answer queued while the pump runs waits for the next pump. Before Init it
// delivers nothing and warns once.
void RunCallbacks();

// Asks for the user's subscribed workshop items; the callback is called once, by a later
// RunCallbacks, with the list (empty: offline there are no subscriptions).
void QuerySubscribedItems(SubscribedItemsCallback callback);
// How many answers wait for the pump.
size_t PendingCallbacks();

// The store's pages. No overlay exists here: a page asked for is written to the log.
constexpr char kCommunitySite[] = "local-store://community";
// Where an item's publisher accepts the workshop's agreement; the item id follows.
constexpr char kLegalAgreementPage[] = "local-store://item-agreement/";
void ActivateGameOverlayToWebPage(const std::string& url);
// The community page of an item, the game's workshop page and an item's agreement page.
std::string ItemPageAddress(ItemId item);
std::string WorkshopPageAddress();
std::string LegalAgreementAddress(ItemId item);

// The current user's achievements by API name. Set and clear answer false before Init or for an
// empty name; an achievement set here is kept by the next StoreStats.
bool SetAchievement(const std::string& name);
bool ClearAchievement(const std::string& name);
// Whether the achievement is set; false for one never set and before Init.
bool IsAchievementSet(const std::string& name);

// The offline store's schema from its text: one line per entry, fields separated by tabs:
// "achievement", key, display name, description; lines starting with '#' and empty lines are
// skipped. Answers the number of achievements read; nothing without the offline backend.
int LoadOfflineSchema(const std::string& text);
} // namespace Store
