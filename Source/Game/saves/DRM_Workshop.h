// The workshop: ties the mod registry to the store's workshop items. It lists the items the
// player subscribed to or published, downloads subscribed items that are missing or outdated and
// installs each finished download into the "mods" folder, creates and updates items from a mod
// folder (title, description, the tags "name_dir" and "version", the preview picture, the content
// and the change note), fetches items' details for the mod list, and opens the store's pages.
// A mod and an item are tied by the item's "name_dir" tag, the mod's folder name under "mods",
// which comes from outside: it is checked to be one plain folder name before anything is copied.
// Store answers arrive through the store client's callback pump, on the main thread.
#pragma once

#include "Tarnex/libs/store/StoreClient.h"
#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DRM_Workshop : public IInstance<DRM_Workshop>
{
public:
    // One listed item.
    struct ModItem
    {
        uint64_t id = 0;
        std::string title;
        std::string description;
        // The key-value tags "name_dir" and "version"; empty when absent.
        std::string name_dir;
        std::string version;
    };
    using Items = std::vector<ModItem>;

    // One download of UpdateDownloads.
    struct DownloadEntry
    {
        uint64_t id = 0;
        std::string name;
        bool started = false;
        bool finished = false;
        float progress = 0.0f;
    };

    // Upload outcome codes (the status of an ended upload).
    static constexpr int32_t kStatusRunning = -1;
    static constexpr int32_t kStatusSuccess = 0;
    static constexpr int32_t kStatusUnknownError = 1;
    static constexpr int32_t kStatusAccessDenied = 3;
    static constexpr int32_t kStatusFileNotFound = 4;
    static constexpr int32_t kStatusLimitExceeded = 5;
    static constexpr int32_t kStatusInvalidParam = 6;

    // One upload; made by StartUpload and shared with its caller (the workshop lets go of it once
    // the store answered the submission).
    struct UploadMod
    {
        uint64_t id = 0;
        int32_t status = kStatusRunning;
        uint64_t updateHandle = 0;
        std::string name_dir;
        std::string title;
        std::string description;
        std::string version;

        // 0 while the item has no id; else the store's bytes processed over the total (0 while
        // the total is 0).
        float GetProgress() const;
    };

    // One details record: ready once the store answered.
    struct ItemDetails
    {
        uint64_t id = 0;
        bool ready = false;
        std::string title;
        std::string description;
        std::string name_dir;
        std::string version;
    };

    // The longest folder name an item may install into.
    static constexpr size_t kMaxFolderName = 255;

    DRM_Workshop();
    ~DRM_Workshop() override;

    // Lists the items the user subscribed to (or published); the callback gets them once the store
    // answered (an empty list after a failure). Refused while busy: the callback is never called.
    static void QuerySubscribedItems(std::function<void(const Items&)> callback);
    static void QueryPublishedItems(std::function<void(const Items&)> callback);
    // One download step; the progress from 0 to 1 (1 when there is nothing to download).
    static float UpdateDownloads(const Items& items);
    // Starts creating (id 0) or updating an item from the mod folder name_dir; null while busy.
    std::shared_ptr<UploadMod> StartUpload(uint64_t id, const std::string& name_dir, const std::string& title,
                                           const std::string& description, const std::string& version);
    // Asks for the details of the ids; every record still pending comes back, the new ones
    // included. A record is shared: the workshop lets go of it once it is answered.
    std::vector<std::shared_ptr<ItemDetails>> RequestDetails(const std::vector<uint64_t>& ids);
    static void OpenItemPage(uint64_t id);
    static void OpenWorkshopPage();

    // The "name_dir" of an item as the folder it installs into: blanks at both ends removed; the
    // empty text when the rest is not one plain folder name (empty, ".", "..", a separator, an
    // absolute path, a control character, longer than kMaxFolderName).
    static std::string InstallFolderName(const std::string& name_dir);
    // The text the upload window shows for an outcome code.
    static const char* StatusText(int32_t status);

    bool IsBusy() const { return m_busy; }
    const std::vector<DownloadEntry>& GetDownloads() const { return m_downloads; }
    const Items& GetItems() const { return m_items; }
    size_t GetUploadCount() const { return m_uploads.size(); }
    size_t GetPendingDetailsCount() const { return m_pendingDetails.size(); }

private:
    void EnsureRegistered();
    void QueryItems(int32_t list, std::function<void(const Items&)> callback);
    float StepDownloads(const Items& items);
    void OnQueryAnswer(const Store::UgcQueryCompleted& answer);
    void OnQueryCompleted(const Store::UgcQueryCompleted& answer);
    void OnDetailsCompleted(const Store::UgcQueryCompleted& answer);
    void OnDownloaded(const Store::ItemDownloaded& answer);
    void OnCreateItemResult(const Store::CreateItemResult& answer);
    void OnSubmitItemUpdateResult(const Store::SubmitItemUpdateResult& answer);
    void Upload(uint64_t id, bool fullSet);
    // Ends the upload of the record with the status: busy is cleared and the record let go.
    void EndUpload(const std::shared_ptr<UploadMod>& upload, int32_t status);
    // The key-value tags of a query result, a later value of a key replacing an earlier one.
    static std::map<std::string, std::string> ReadTags(Store::UgcQueryHandle query, uint32_t index);

    bool m_busy = false;
    // The pending calls: the list query, the item creation, the update submission and every
    // details request (kept apart, so that none drops another's answer).
    Store::ApiCall m_listCall = 0;
    Store::ApiCall m_createCall = 0;
    Store::ApiCall m_submitCall = 0;
    std::set<Store::ApiCall> m_detailsCalls;
    std::vector<Store::CallbackHandle> m_callbacks;
    Items m_items;
    std::function<void(const Items&)> m_queryCallback;
    std::vector<DownloadEntry> m_downloads;
    std::vector<std::shared_ptr<UploadMod>> m_uploads;
    std::vector<std::shared_ptr<ItemDetails>> m_pendingDetails;
    uint64_t m_currentItemId = 0;
};
