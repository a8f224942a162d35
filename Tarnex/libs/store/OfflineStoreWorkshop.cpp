// The offline backend's local workshop.
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/WorkshopFiles.h"
#include "core/CoreServices.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace Store
{
namespace fs = std::filesystem;

namespace
{
constexpr char kManifestName[] = "manifest.txt";

bool ReadText(const fs::path& path, std::string& text)
{
    std::error_code code;
    const uintmax_t size = fs::file_size(path, code);
    if (code || size > WorkshopManifest::kMaxFileSize)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

void LogInfo(const std::string& text) { CoreServices::Log(CoreServices::kInfo, text); }
} // namespace

void OfflineStoreBackend::SetWorkshopFolder(std::string folder)
{
    m_workshopFolder = std::move(folder);
    if (!m_workshopFolder.empty() && m_workshopFolder.back() != '/')
        m_workshopFolder += '/';
}

std::map<ItemId, OfflineStoreBackend::LocalItem> OfflineStoreBackend::ScanWorkshop() const
{
    std::map<ItemId, LocalItem> items;
    if (m_workshopFolder.empty())
        return items;
    std::error_code code;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(m_workshopFolder, code), end; !code && it != end; it.increment(code))
        if (it->is_directory(code) && !it->is_symlink(code))
            folders.push_back(it->path());
    // The same items in the same order on every machine.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders)
    {
        std::string text;
        const fs::path manifestPath = folder / kManifestName;
        if (!fs::exists(manifestPath, code))
            continue;
        LocalItem item;
        std::string error;
        if (!ReadText(manifestPath, text) || !ParseWorkshopManifest(text, item.manifest, error))
        {
            LogInfo("Store: skipped the workshop item '" + manifestPath.string() +
                    "': " + (error.empty() ? std::string("cannot read it") : error));
            continue;
        }
        item.folder = folder.string() + "/";
        const ItemId id = item.manifest.id;
        if (!items.emplace(id, std::move(item)).second)
            LogInfo("Store: skipped the workshop item '" + manifestPath.string() + "': its id is taken");
    }
    return items;
}

const OfflineStoreBackend::LocalItem* OfflineStoreBackend::FindItem(const std::map<ItemId, LocalItem>& items,
                                                                    ItemId item) const
{
    const auto found = items.find(item);
    return found == items.end() ? nullptr : &found->second;
}

bool OfflineStoreBackend::WriteManifest(const LocalItem& item) const
{
    const std::string path = item.folder + kManifestName;
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const std::string text = FormatWorkshopManifest(item.manifest);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out)
        {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

UgcQueryHandle OfflineStoreBackend::AddQuery(Query query)
{
    const UgcQueryHandle handle = m_nextQuery++;
    m_queries.emplace(handle, std::move(query));
    return handle;
}

UgcQueryHandle OfflineStoreBackend::CreateQueryUserItems(UserId user, int32_t list, uint32_t page)
{
    if (!FindUser(user) || (list != kUserListSubscribed && list != kUserListPublished) || page == 0)
        return 0;
    Query query;
    const uint32_t account = static_cast<uint32_t>(user);
    uint32_t index = 0;
    for (const auto& [id, item] : ScanWorkshop())
    {
        const bool listed = list == kUserListSubscribed ? item.manifest.subscribed : item.manifest.owner == account;
        if (!listed)
            continue;
        // Only the asked page.
        if (index++ / kResultsPerPage != page - 1)
            continue;
        query.results.push_back({id, kResultOk, item.manifest.title, item.manifest.description});
        query.tags.push_back(item.manifest.tags);
    }
    return AddQuery(std::move(query));
}

UgcQueryHandle OfflineStoreBackend::CreateQueryDetails(const std::vector<ItemId>& items)
{
    if (items.empty())
        return 0;
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    Query query;
    // Every asked id gets a result; one the workshop lacks has empty texts.
    for (ItemId id : items)
    {
        const LocalItem* item = FindItem(all, id);
        if (item)
        {
            query.results.push_back({id, kResultOk, item->manifest.title, item->manifest.description});
            query.tags.push_back(item->manifest.tags);
        }
        else
        {
            query.results.push_back({id, kResultFileNotFound, {}, {}});
            query.tags.emplace_back();
        }
    }
    return AddQuery(std::move(query));
}

bool OfflineStoreBackend::SetReturnKeyValueTags(UgcQueryHandle query, bool on)
{
    const auto found = m_queries.find(query);
    if (found == m_queries.end() || found->second.sent)
        return false;
    found->second.returnTags = on;
    return true;
}

ApiCall OfflineStoreBackend::SendQuery(UgcQueryHandle query)
{
    const auto found = m_queries.find(query);
    if (found == m_queries.end() || found->second.sent)
        return 0;
    found->second.sent = true;
    UgcQueryCompleted answer;
    answer.call = NextCall();
    answer.query = query;
    answer.result = kResultOk;
    answer.numResults = static_cast<uint32_t>(found->second.results.size());
    answer.totalMatching = answer.numResults;
    PostCallback(answer);
    return answer.call;
}

bool OfflineStoreBackend::GetQueryResult(UgcQueryHandle query, uint32_t index, UgcDetails& out)
{
    const auto found = m_queries.find(query);
    if (found == m_queries.end() || index >= found->second.results.size())
        return false;
    out = found->second.results[index];
    return true;
}

uint32_t OfflineStoreBackend::GetQueryNumKeyValueTags(UgcQueryHandle query, uint32_t index)
{
    const auto found = m_queries.find(query);
    if (found == m_queries.end() || !found->second.returnTags || index >= found->second.tags.size())
        return 0;
    return static_cast<uint32_t>(found->second.tags[index].size());
}

bool OfflineStoreBackend::GetQueryKeyValueTag(UgcQueryHandle query, uint32_t index, uint32_t tag, std::string& key,
                                              std::string& value)
{
    if (tag >= GetQueryNumKeyValueTags(query, index))
        return false;
    const auto& pair = m_queries[query].tags[index][tag];
    key = pair.first;
    value = pair.second;
    return true;
}

bool OfflineStoreBackend::ReleaseQuery(UgcQueryHandle query) { return m_queries.erase(query) > 0; }

uint32_t OfflineStoreBackend::GetItemState(UserId user, ItemId item)
{
    if (!FindUser(user))
        return 0;
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    const LocalItem* found = FindItem(all, item);
    if (!found)
        return 0;
    uint32_t state = found->manifest.subscribed ? kItemStateSubscribed : 0;
    std::error_code code;
    // The local workshop's files are on this machine: a subscribed item with its content is
    // installed.
    if (found->manifest.subscribed && fs::is_directory(found->folder + found->manifest.content, code))
        state |= kItemStateInstalled;
    if (m_needsUpdate.count(item))
        state |= kItemStateNeedsUpdate;
    if (m_downloading.count(item))
        state |= kItemStateDownloading;
    return state;
}

bool OfflineStoreBackend::DownloadItem(UserId user, ItemId item, bool highPriority)
{
    (void)highPriority;
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    const LocalItem* found = FindItem(all, item);
    if (!FindUser(user) || !found)
        return false;
    std::error_code code;
    ItemDownloaded answer;
    answer.appId = GetAppId();
    answer.item = item;
    answer.result = fs::is_directory(found->folder + found->manifest.content, code) ? kResultOk : kResultFileNotFound;
    if (answer.result == kResultOk)
        m_needsUpdate.erase(item);
    m_downloading.insert(item);
    if (m_downloadedHandle == 0 || !IsCallbackRegistered(m_downloadedHandle))
        m_downloadedHandle =
            RegisterCallback<ItemDownloaded>([this](const ItemDownloaded& done) { m_downloading.erase(done.item); });
    PostCallback(answer);
    return true;
}

bool OfflineStoreBackend::GetItemDownloadInfo(ItemId item, uint64_t& downloaded, uint64_t& total)
{
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    const LocalItem* found = FindItem(all, item);
    if (!found)
        return false;
    // Nothing travels: whatever is there counts as downloaded once the answer was delivered.
    total = TreeSize(found->folder + found->manifest.content);
    downloaded = m_downloading.count(item) ? 0 : total;
    return true;
}

bool OfflineStoreBackend::GetItemInstallInfo(ItemId item, uint64_t& sizeOnDisk, std::string& folder,
                                             uint32_t& timeStamp)
{
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    const LocalItem* found = FindItem(all, item);
    std::error_code code;
    if (!found || !fs::is_directory(found->folder + found->manifest.content, code))
        return false;
    folder = found->folder + found->manifest.content;
    sizeOnDisk = TreeSize(folder);
    const auto written = fs::last_write_time(found->folder + kManifestName, code);
    timeStamp = code ? 0u
                     : static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                                 std::chrono::file_clock::to_sys(written).time_since_epoch())
                                                 .count());
    return true;
}

ApiCall OfflineStoreBackend::CreateItem(UserId user, uint32_t appId, int32_t fileType)
{
    if (!FindUser(user))
        return 0;
    CreateItemResult answer;
    answer.call = NextCall();
    if (appId != GetAppId() || fileType != 0)
        answer.result = kResultInvalidParam;
    else if (m_workshopFolder.empty())
        answer.result = kResultFail;
    else
    {
        const std::map<ItemId, LocalItem> all = ScanWorkshop();
        LocalItem item;
        item.manifest.id = std::max(all.empty() ? ItemId(0) : all.rbegin()->first, kFirstItemId - 1) + 1;
        item.manifest.owner = static_cast<uint32_t>(user);
        item.folder = m_workshopFolder + std::to_string(item.manifest.id) + "/";
        std::error_code code;
        fs::create_directories(item.folder, code);
        if (!code && WriteManifest(item))
        {
            answer.result = kResultOk;
            answer.item = item.manifest.id;
        }
        else
        {
            LogInfo("Store: cannot create the workshop item folder '" + item.folder + "'");
            answer.result = kResultFail;
        }
    }
    PostCallback(answer);
    return answer.call;
}

UgcUpdateHandle OfflineStoreBackend::StartItemUpdate(UserId user, uint32_t appId, ItemId item)
{
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    if (!FindUser(user) || appId != GetAppId() || !FindItem(all, item))
        return 0;
    const UgcUpdateHandle handle = m_nextUpdate++;
    PendingUpdate& update = m_updates[handle];
    update.user = user;
    update.item = item;
    return handle;
}

bool OfflineStoreBackend::SetItemTitle(UgcUpdateHandle update, const std::string& title)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted || title.size() > WorkshopManifest::kMaxTitle)
        return false;
    found->second.hasTitle = true;
    found->second.title = title;
    return true;
}

bool OfflineStoreBackend::SetItemDescription(UgcUpdateHandle update, const std::string& description)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted || description.size() > WorkshopManifest::kMaxDescription)
        return false;
    found->second.hasDescription = true;
    found->second.description = description;
    return true;
}

bool OfflineStoreBackend::AddItemKeyValueTag(UgcUpdateHandle update, const std::string& key, const std::string& value)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted || key.empty() || key.find('=') != std::string::npos ||
        key.size() > WorkshopManifest::kMaxTagText || value.size() > WorkshopManifest::kMaxTagText)
        return false;
    found->second.tagAdds.emplace_back(key, value);
    return true;
}

bool OfflineStoreBackend::RemoveItemKeyValueTags(UgcUpdateHandle update, const std::string& key)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted || key.empty())
        return false;
    found->second.tagRemovals.push_back(key);
    return true;
}

bool OfflineStoreBackend::SetItemPreview(UgcUpdateHandle update, const std::string& path)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted)
        return false;
    found->second.preview = path;
    return true;
}

bool OfflineStoreBackend::SetItemContent(UgcUpdateHandle update, const std::string& folder)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted)
        return false;
    found->second.content = folder;
    return true;
}

ApiCall OfflineStoreBackend::SubmitItemUpdate(UgcUpdateHandle update, const std::string& changeNote)
{
    (void)changeNote;
    const auto found = m_updates.find(update);
    if (found == m_updates.end() || found->second.submitted)
        return 0;
    PendingUpdate& pending = found->second;
    pending.submitted = true;
    SubmitItemUpdateResult answer;
    answer.call = NextCall();
    answer.item = pending.item;
    answer.result = kResultOk;
    const std::map<ItemId, LocalItem> all = ScanWorkshop();
    const LocalItem* existing = FindItem(all, pending.item);
    std::error_code code;
    if (!existing)
        answer.result = kResultFileNotFound;
    else if (!pending.content.empty() && !fs::is_directory(pending.content, code))
        answer.result = kResultFileNotFound;
    else if (!pending.preview.empty() && !fs::is_regular_file(pending.preview, code))
        answer.result = kResultFileNotFound;
    else if (!pending.preview.empty() && fs::file_size(pending.preview, code) > kMaxPreviewBytes)
        answer.result = kResultLimitExceeded;
    if (answer.result == kResultOk)
    {
        LocalItem item = *existing;
        std::string error;
        if (!pending.content.empty())
        {
            // The content folder of the item, whatever its manifest named, becomes "content".
            item.manifest.content = "content";
            if (!CopyTreeReplacing(pending.content, item.folder + "content", error, &pending.bytes))
            {
                LogInfo("Store: the workshop item's content was not copied: " + error);
                answer.result = kResultFileNotFound;
            }
        }
        if (answer.result == kResultOk && !pending.preview.empty())
        {
            const std::string name = "preview" + fs::path(pending.preview).extension().string();
            const std::string temp = item.folder + name + ".tmp";
            if (fs::copy_file(pending.preview, temp, fs::copy_options::overwrite_existing, code) &&
                std::rename(temp.c_str(), (item.folder + name).c_str()) == 0)
            {
                item.manifest.preview = name;
                pending.bytes += fs::file_size(item.folder + name, code);
            }
            else
            {
                std::remove(temp.c_str());
                answer.result = kResultFileNotFound;
            }
        }
        if (answer.result == kResultOk)
        {
            if (pending.hasTitle)
                item.manifest.title = pending.title;
            if (pending.hasDescription)
                item.manifest.description = pending.description;
            auto& tags = item.manifest.tags;
            for (const std::string& key : pending.tagRemovals)
                std::erase_if(tags, [&key](const auto& tag) { return tag.first == key; });
            for (const auto& tag : pending.tagAdds)
                if (tags.size() < WorkshopManifest::kMaxTags)
                    tags.push_back(tag);
            if (WriteManifest(item))
            {
                // Machines holding the item's earlier content see that it changed.
                if (!pending.content.empty())
                    m_needsUpdate.insert(item.manifest.id);
            }
            else
                answer.result = kResultFail;
        }
    }
    PostCallback(answer);
    return answer.call;
}

bool OfflineStoreBackend::GetItemUpdateProgress(UgcUpdateHandle update, uint64_t& processed, uint64_t& total)
{
    const auto found = m_updates.find(update);
    if (found == m_updates.end())
        return false;
    // The copy is made when the update is submitted.
    processed = found->second.submitted ? found->second.bytes : 0;
    total = found->second.bytes;
    return true;
}
} // namespace Store
