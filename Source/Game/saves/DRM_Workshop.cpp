// The workshop: list queries, downloads and their installation, uploads, details and pages.
#include "Source/Game/saves/DRM_Workshop.h"

#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/libs/store/WorkshopFiles.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{
// The store's tag buffers hold 512 bytes with the terminating zero.
constexpr size_t kTagBuffer = 512;
constexpr uint32_t kCommunityItem = 0;

void Log(const std::string& text) { CoreServices::Log(CoreServices::kInfo, text); }

// Cuts spaces, tabs and line ends from both ends and leaves inner ones: "  My Mod " gives "My
// Mod". For blanks alone, begin runs up to end and the result is empty.
std::string Trimmed(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The game's root folder (where "mods" lives), with a '/' at the end.
std::string ProgramFolder()
{
    std::string root = WideToUtf8String(engFileSys::Instance()->GetRootFolder());
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root;
}

int32_t StatusFromResult(int32_t result)
{
    switch (result)
    {
    case Store::kResultOk: return DRM_Workshop::kStatusSuccess;
    case Store::kResultAccessDenied: return DRM_Workshop::kStatusAccessDenied;
    case Store::kResultFileNotFound: return DRM_Workshop::kStatusFileNotFound;
    case Store::kResultLimitExceeded: return DRM_Workshop::kStatusLimitExceeded;
    case Store::kResultInvalidParam: return DRM_Workshop::kStatusInvalidParam;
    default: return DRM_Workshop::kStatusUnknownError;
    }
}
} // namespace

// Store requests made here are answered later, through the callbacks registered now. List queries,
// detail requests, creations and submits are matched to their answer by call number, downloads by
// item id. m_busy lets one list query or one upload run at a time; downloads and detail requests
// do not look at it.
DRM_Workshop::DRM_Workshop() { EnsureRegistered(); }

// The registered callbacks hold a pointer to this object, so they must be gone before it is.
DRM_Workshop::~DRM_Workshop()
{
    for (Store::CallbackHandle handle : m_callbacks)
        Store::UnregisterCallback(handle);
}

// Runs first in each operation that waits for an answer, and does nothing while all registrations
// stand. If even one is gone, the others are taken back before all four are made anew, so that no
// answer is handled twice. The empty test covers the first call, where all_of over nothing would
// be true.
void DRM_Workshop::EnsureRegistered()
{
    // The store drops its registrations when it shuts down; a later start needs them again.
    if (!m_callbacks.empty() &&
        std::all_of(m_callbacks.begin(), m_callbacks.end(), [](auto h) { return Store::IsCallbackRegistered(h); }))
        return;
    for (Store::CallbackHandle handle : m_callbacks)
        Store::UnregisterCallback(handle);
    m_callbacks = {
        Store::RegisterCallback<Store::UgcQueryCompleted>([this](const auto& a) { OnQueryAnswer(a); }),
        Store::RegisterCallback<Store::CreateItemResult>([this](const auto& a) { OnCreateItemResult(a); }),
        Store::RegisterCallback<Store::SubmitItemUpdateResult>([this](const auto& a) { OnSubmitItemUpdateResult(a); }),
        Store::RegisterCallback<Store::ItemDownloaded>([this](const auto& a) { OnDownloaded(a); }),
    };
}

// An empty result means the name is refused. The name comes from an item's tag and becomes a
// folder under "mods", so it must be at most kMaxFolderName bytes after trimming and pass
// IsModName. Both the choice of downloads and their installation go through here.
std::string DRM_Workshop::InstallFolderName(const std::string& name_dir)
{
    const std::string name = Trimmed(name_dir);
    if (name.size() > kMaxFolderName || !ModSystem::IsModName(String(name.c_str())))
        return {};
    return name;
}

const char* DRM_Workshop::StatusText(int32_t status)
{
    switch (status)
    {
    case kStatusSuccess: return "success.";
    case kStatusAccessDenied: return "The store refused the upload: this account may not publish items.";
    case kStatusFileNotFound:
        return "The provided content folder is not valid \nor failed to get the workshop info for the item \nor failed "
               "to read the preview file.";
    case kStatusLimitExceeded:
        // The store here is the project's own: its cloud storage is named as such.
        return "The preview image is too large, it must be less than 1 Megabyte; \nor there is not enough space "
               "available on the user's cloud storage.";
    case kStatusInvalidParam:
        return "Either the provided app ID is invalid or doesn't match the consumer app ID of the item.";
    default: return "Unknown error. Try later.";
    }
}

// ---- List queries ----

void DRM_Workshop::QuerySubscribedItems(std::function<void(const Items&)> callback)
{
    Instance()->QueryItems(Store::kUserListSubscribed, std::move(callback));
}

void DRM_Workshop::QueryPublishedItems(std::function<void(const Items&)> callback)
{
    Instance()->QueryItems(Store::kUserListPublished, std::move(callback));
}

// While a query or an upload runs, the request is dropped and its callback is not called.
// Otherwise the callback runs from OnQueryCompleted, or before this returns when no query could be
// sent.
void DRM_Workshop::QueryItems(int32_t list, std::function<void(const Items&)> callback)
{
    EnsureRegistered();
    if (m_busy)
        return;
    m_busy = true;
    m_items.clear();
    m_queryCallback = std::move(callback);
    Store::IStoreBackend* store = Store::Backend();
    const Store::UgcQueryHandle query = store ? store->CreateQueryUserItems(Store::GetCurrentUser(), list, 1) : 0;
    if (query != 0)
        store->SetReturnKeyValueTags(query, true);
    m_listCall = query != 0 ? store->SendQuery(query) : 0;
    if (m_listCall != 0)
        return;
    // No call to wait for: the query ends now, empty, rather than leave the workshop busy.
    if (query != 0)
        store->ReleaseQuery(query);
    // m_busy is lowered and the callback moved out before it is called, so that it may start the
    // next query itself; clearing m_queryCallback afterwards would wipe the one that query stored.
    // The callback gets m_items itself, which a new query clears.
    m_busy = false;
    std::function<void(const Items&)> done = std::move(m_queryCallback);
    m_queryCallback = nullptr;
    if (done)
        done(m_items);
}

// The caller must have checked that there is a store. Keys and values are cut to 511 bytes, so a
// value of 600 loses its last 89. When a key comes twice, the later value wins.
std::map<std::string, std::string> DRM_Workshop::ReadTags(Store::UgcQueryHandle query, uint32_t index)
{
    std::map<std::string, std::string> tags;
    Store::IStoreBackend* store = Store::Backend();
    const uint32_t count = store->GetQueryNumKeyValueTags(query, index);
    for (uint32_t t = 0; t < count; ++t)
    {
        std::string key;
        std::string value;
        if (!store->GetQueryKeyValueTag(query, index, t, key, value))
            continue;
        key.resize(std::min(key.size(), kTagBuffer - 1));
        value.resize(std::min(value.size(), kTagBuffer - 1));
        tags[key] = value;
    }
    return tags;
}

void DRM_Workshop::OnQueryAnswer(const Store::UgcQueryCompleted& answer)
{
    // List and detail queries end in the same kind of answer, so the call number tells them apart.
    // m_listCall is 0 while no list is awaited, hence the test for 0. It is cleared before the
    // handler runs, so that a query started by the callback keeps its own number.
    if (answer.call != 0 && answer.call == m_listCall)
    {
        m_listCall = 0;
        OnQueryCompleted(answer);
    }
    else if (m_detailsCalls.erase(answer.call) > 0)
        OnDetailsCompleted(answer);
}

void DRM_Workshop::OnQueryCompleted(const Store::UgcQueryCompleted& answer)
{
    Store::IStoreBackend* store = Store::Backend();
    // A failed query skips only the reading: the query is still released, m_busy lowered and the
    // callback given an empty list, which looks the same as having no items.
    if (store && answer.result == Store::kResultOk)
    {
        for (uint32_t i = 0; i < answer.numResults; ++i)
        {
            ModItem item;
            Store::UgcDetails details;
            if (store->GetQueryResult(answer.query, i, details))
            {
                item.id = details.item;
                item.title = details.title;
                item.description = details.description;
            }
            const std::map<std::string, std::string> tags = ReadTags(answer.query, i);
            if (const auto found = tags.find("name_dir"); found != tags.end())
                item.name_dir = found->second;
            if (const auto found = tags.find("version"); found != tags.end())
                item.version = found->second;
            m_items.push_back(std::move(item));
        }
    }
    if (store)
        store->ReleaseQuery(answer.query);
    m_busy = false;
    std::function<void(const Items&)> done = std::move(m_queryCallback);
    m_queryCallback = nullptr;
    if (done)
        done(m_items);
}

// ---- Downloads ----

float DRM_Workshop::UpdateDownloads(const Items& items) { return Instance()->StepDownloads(items); }

// The call that finds m_downloads empty picks the items to fetch and starts them; later calls
// report how far they are and do not look at the items passed while entries stand. The result is
// the mean progress, or 1 with nothing to fetch: one finished entry and one at 0.5 give 0.75.
float DRM_Workshop::StepDownloads(const Items& items)
{
    EnsureRegistered();
    Store::IStoreBackend* store = Store::Backend();
    const Store::UserId user = Store::GetCurrentUser();
    if (m_downloads.empty())
    {
        std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
        for (const ModItem& item : items)
        {
            if (InstallFolderName(item.name_dir).empty())
            {
                Log("Workshop: skipped the item " + std::to_string(item.id) + ": its folder name '" + item.name_dir +
                    "' is not a plain folder name");
                continue;
            }
            // The registry is asked with the tag as it stands.
            const int local = ModSystem::FindMod(String(item.name_dir.c_str()));
            const uint32_t state = store ? store->GetItemState(user, item.id) : 0;
            const bool installed = (state & Store::kItemStateInstalled) != 0;
            // An item is fetched when no local mod has its name, or when the store has it
            // installed and either flags an update or the version texts differ. They are compared
            // only for equality, so a local "1.2" against an item at "1.1" is fetched too. A local
            // mod that the store does not report as installed is left alone.
            bool wanted = local < 0 || (installed && (state & Store::kItemStateNeedsUpdate) != 0);
            if (!wanted && installed)
                wanted = std::string(mods[static_cast<size_t>(local)].GetVersionText().c_str()) != item.version;
            if (wanted)
                m_downloads.push_back({item.id, item.name_dir, false, false, 0.0f});
        }
    }
    if (m_downloads.empty())
        return 1.0f;
    float sum = 0.0f;
    for (DownloadEntry& entry : m_downloads)
    {
        if (!entry.finished)
        {
            if (!entry.started)
            {
                // Marked first, so that each entry is requested once. A refused request is
                // finished on the spot and counts as 1 in the mean, so that it does not hold the
                // total below 1.
                entry.started = true;
                entry.progress = 0.0f;
                if (store && store->DownloadItem(user, entry.id, true))
                    Log("Dowloading mod '" + entry.name + "'");
                else
                {
                    entry.finished = true;
                    Log("Error dowloading mod '" + entry.name + "'");
                }
            }
            uint64_t done = 0;
            uint64_t total = 0;
            // While the total is 0 the progress is set to 0 instead of dividing by it.
            if (!entry.finished && store && store->GetItemDownloadInfo(entry.id, done, total))
                entry.progress =
                    total > 0 ? static_cast<float>(static_cast<double>(done) / static_cast<double>(total)) : 0.0f;
        }
        sum += entry.finished ? 1.0f : entry.progress;
    }
    return sum / static_cast<float>(m_downloads.size());
}

// The entry is marked finished before the result is looked at, so a failed download or
// installation still counts as done in StepDownloads. Answers for another application, or for an
// item not in m_downloads, are ignored.
void DRM_Workshop::OnDownloaded(const Store::ItemDownloaded& answer)
{
    if (answer.appId != Store::GetAppId())
        return;
    const auto entry = std::find_if(m_downloads.begin(), m_downloads.end(),
                                    [&answer](const DownloadEntry& e) { return e.id == answer.item; });
    if (entry == m_downloads.end())
        return;
    const bool ok = answer.result == Store::kResultOk;
    Log(std::string("downloading mod finished with .") + (ok ? "success" : "fail"));
    entry->finished = true;
    if (!ok)
        return;
    Store::IStoreBackend* store = Store::Backend();
    uint64_t size = 0;
    std::string installed;
    uint32_t stamp = 0;
    if (!store || !store->GetItemInstallInfo(answer.item, size, installed, stamp))
        return;
    // The entry keeps the tag as it came, but the folder takes the trimmed name: " Lamp" is
    // installed as mods/Lamp.
    const std::string name = InstallFolderName(entry->name);
    if (name.empty())
    {
        Log("Workshop: refused the folder name '" + entry->name + "' of the item " + std::to_string(answer.item));
        return;
    }
    namespace fs = std::filesystem;
    const fs::path mods = fs::path(ProgramFolder()) / "mods";
    std::error_code code;
    fs::create_directories(mods, code);
    std::string error;
    if (!Store::CopyTreeReplacing(installed, mods / name, error))
        Log("Workshop: the mod '" + name + "' was not installed: " + error);
}

// ---- Uploads ----

std::shared_ptr<DRM_Workshop::UploadMod> DRM_Workshop::StartUpload(uint64_t id, const std::string& name_dir,
                                                                   const std::string& title,
                                                                   const std::string& description,
                                                                   const std::string& version)
{
    EnsureRegistered();
    // Null while a query or another upload holds the workshop. Otherwise the caller shares the
    // record with m_uploads and follows the status and progress in it; the record may already have
    // ended with an error when it is returned.
    if (m_busy)
        return nullptr;
    m_busy = true;
    auto upload = std::make_shared<UploadMod>();
    upload->id = id;
    upload->name_dir = name_dir;
    upload->title = title;
    upload->description = description;
    upload->version = version;
    // Listed before the store is asked, because Upload looks the record up by its id and
    // OnCreateItemResult looks for the one whose id is still 0.
    m_uploads.push_back(upload);
    if (id != 0)
    {
        Upload(id, false);
        return upload;
    }
    m_currentItemId = 0;
    Store::IStoreBackend* store = Store::Backend();
    m_createCall = store ? store->CreateItem(Store::GetCurrentUser(), Store::GetAppId(), kCommunityItem) : 0;
    if (m_createCall == 0)
        EndUpload(upload, kStatusUnknownError);
    return upload;
}

void DRM_Workshop::OnCreateItemResult(const Store::CreateItemResult& answer)
{
    if (answer.call == 0 || answer.call != m_createCall)
        return;
    m_createCall = 0;
    if (answer.needsLegalAgreement)
        Store::ActivateGameOverlayToWebPage(Store::LegalAgreementAddress(answer.item));
    const auto waiting =
        std::find_if(m_uploads.begin(), m_uploads.end(), [](const auto& upload) { return upload->id == 0; });
    if (answer.result != Store::kResultOk)
    {
        // A refused creation ends the upload instead of leaving the workshop busy.
        Log("uploading mod finished with Fail");
        if (waiting != m_uploads.end())
            EndUpload(*waiting, kStatusUnknownError);
        else
            m_busy = false;
        return;
    }
    if (waiting == m_uploads.end())
        return;
    (*waiting)->id = answer.item;
    // The record must have its new id by now, since Upload finds it by that. A new item also needs
    // its title, description and "name_dir" tag, which an update of an existing item leaves as
    // they are.
    Upload(answer.item, true);
}

// Needs a record with this id in m_uploads. It then ends either in a submit, which
// OnSubmitItemUpdateResult answers, or in EndUpload with an error; both lower m_busy.
void DRM_Workshop::Upload(uint64_t id, bool fullSet)
{
    const auto found =
        std::find_if(m_uploads.begin(), m_uploads.end(), [id](const auto& upload) { return upload->id == id; });
    if (found == m_uploads.end())
        return;
    // A copy of the pointer, because EndUpload takes the record out of m_uploads, after which the
    // iterator no longer holds.
    const std::shared_ptr<UploadMod> upload = *found;
    m_currentItemId = id;
    const String name(upload->name_dir.c_str());
    const String folder = ModSystem::GetModPath(name);
    // The content is the mod's folder: a name that is not one plain folder name uploads nothing.
    if (folder.empty())
    {
        Log("Workshop: refused to upload the folder '" + upload->name_dir + "'");
        EndUpload(upload, kStatusUnknownError);
        return;
    }
    ModSystem::ScanMods();
    const int local = ModSystem::FindMod(name);
    // The id goes into the local mod's info before the folder is handed to the store. A folder
    // that the registry does not list is uploaded all the same.
    if (local >= 0)
    {
        ModSystem::ScanMods()[static_cast<size_t>(local)].id = id;
        ModSystem::WriteModInfoAt(local);
    }
    Store::IStoreBackend* store = Store::Backend();
    upload->updateHandle = store ? store->StartItemUpdate(Store::GetCurrentUser(), Store::GetAppId(), id) : 0;
    if (upload->updateHandle == 0)
    {
        EndUpload(upload, kStatusUnknownError);
        return;
    }
    const std::string modFolder(folder.c_str());
    const std::string preview = engFileSys::Instance()->IsFileExist(modFolder + "preview.png")
                                    ? modFolder + "preview.png"
                                    : modFolder + "icon.png";
    const Store::UgcUpdateHandle handle = upload->updateHandle;
    if (fullSet)
    {
        store->SetItemTitle(handle, upload->title);
        store->SetItemDescription(handle, upload->description);
        store->AddItemKeyValueTag(handle, "name_dir", upload->name_dir);
    }
    // The old version tag goes before the new one is added, so that the item does not carry both.
    // StepDownloads compares this text with the local version.
    store->RemoveItemKeyValueTags(handle, "version");
    store->AddItemKeyValueTag(handle, "version", upload->version);
    const std::string root = ProgramFolder();
    store->SetItemPreview(handle, root + preview);
    store->SetItemContent(handle, root + modFolder);
    m_submitCall = store->SubmitItemUpdate(handle, "ver. " + upload->version);
    Log("Uploading mod '" + upload->name_dir + "'");
    // Without a call number no answer can be matched, so the upload ends here. Otherwise m_busy
    // stays set until OnSubmitItemUpdateResult.
    if (m_submitCall == 0)
        EndUpload(upload, kStatusUnknownError);
}

void DRM_Workshop::OnSubmitItemUpdateResult(const Store::SubmitItemUpdateResult& answer)
{
    if (answer.call == 0 || answer.call != m_submitCall)
        return;
    m_submitCall = 0;
    if (answer.needsLegalAgreement)
        Store::ActivateGameOverlayToWebPage(Store::LegalAgreementAddress(m_currentItemId));
    Log("Sync operation finish.");
    m_busy = false;
    const uint64_t current = m_currentItemId;
    const auto found = std::find_if(m_uploads.begin(), m_uploads.end(),
                                    [current](const auto& upload) { return upload->id == current; });
    if (found == m_uploads.end())
        return;
    (*found)->status = StatusFromResult(answer.result);
    Log(std::string("uploading mod finished with ") + (answer.result == Store::kResultOk ? "Success" : "Fail"));
    // The list lets go of the record only after its final status is written; the caller's shared
    // pointer keeps it readable.
    m_uploads.erase(found);
}

// Ends an upload that has no submit answer to wait for: the workshop is free for the next query or
// upload, and the reason stays in the record that the caller holds.
void DRM_Workshop::EndUpload(const std::shared_ptr<UploadMod>& upload, int32_t status)
{
    m_busy = false;
    upload->status = status;
    std::erase(m_uploads, upload);
}

// Stays 0 until the item has an id and the store reports a total above 0, so nothing is divided by
// 0. After that, 25 bytes of 100 give 0.25.
float DRM_Workshop::UploadMod::GetProgress() const
{
    Store::IStoreBackend* store = Store::Backend();
    uint64_t processed = 0;
    uint64_t total = 0;
    if (id == 0 || !store || !store->GetItemUpdateProgress(updateHandle, processed, total) || total == 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(processed) / static_cast<double>(total));
}

// ---- Details and pages ----

std::vector<std::shared_ptr<DRM_Workshop::ItemDetails>> DRM_Workshop::RequestDetails(const std::vector<uint64_t>& ids)
{
    // The new records hold only their id at first; OnDetailsCompleted fills them in place, so a
    // caller keeps the pointers and watches ready. The result is the whole of m_pendingDetails, so
    // records still waiting from earlier requests are in it too. m_busy is neither tested nor set,
    // so requests may overlap.
    EnsureRegistered();
    Store::IStoreBackend* store = Store::Backend();
    const Store::UgcQueryHandle query = store ? store->CreateQueryDetails(ids) : 0;
    if (query != 0)
    {
        store->SetReturnKeyValueTags(query, true);
        if (const Store::ApiCall call = store->SendQuery(query); call != 0)
            m_detailsCalls.insert(call);
        else
            store->ReleaseQuery(query);
    }
    for (uint64_t id : ids)
    {
        auto record = std::make_shared<ItemDetails>();
        record->id = id;
        m_pendingDetails.push_back(std::move(record));
    }
    return m_pendingDetails;
}

void DRM_Workshop::OnDetailsCompleted(const Store::UgcQueryCompleted& answer)
{
    Store::IStoreBackend* store = Store::Backend();
    if (!store)
        return;
    if (answer.result == Store::kResultOk)
    {
        for (uint32_t i = 0; i < answer.numResults; ++i)
        {
            Store::UgcDetails details;
            if (!store->GetQueryResult(answer.query, i, details))
                continue;
            // One result fills the first waiting record with its id. If an id was requested twice,
            // the second record waits for another result.
            const auto found = std::find_if(m_pendingDetails.begin(), m_pendingDetails.end(),
                                            [&details](const auto& record) { return record->id == details.item; });
            if (found == m_pendingDetails.end())
                continue;
            ItemDetails& record = **found;
            record.title = details.title;
            record.description = details.description;
            const std::map<std::string, std::string> tags = ReadTags(answer.query, i);
            if (const auto tag = tags.find("name_dir"); tag != tags.end())
                record.name_dir = Trimmed(tag->second);
            if (const auto tag = tags.find("version"); tag != tags.end())
                record.version = tag->second;
            // Raised once the fields are filled. The erase drops only the list's share of the
            // record, which lives on while a caller holds it.
            record.ready = true;
            m_pendingDetails.erase(found);
        }
    }
    store->ReleaseQuery(answer.query);
}

void DRM_Workshop::OpenItemPage(uint64_t id) { Store::ActivateGameOverlayToWebPage(Store::ItemPageAddress(id)); }

void DRM_Workshop::OpenWorkshopPage() { Store::ActivateGameOverlayToWebPage(Store::WorkshopPageAddress()); }
