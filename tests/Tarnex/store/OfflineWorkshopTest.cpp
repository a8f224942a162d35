// The offline backend's local workshop: manifests, list and details queries, item states,
// downloads, creations and submissions, and the tree copy that replaces a folder whole.
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "Tarnex/libs/store/WorkshopFiles.h"
#include "Tarnex/libs/store/WorkshopManifest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Makes the folders that are missing and replaces a file that is already there. The stream closes
// at the end of its statement, so the store can read the file directly afterwards.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that is missing reads as an empty text, so a comparison with the expected content fails
// without a separate check that the file exists.
std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a workshop folder of its own and a backend that works on it. The four callbacks
// only append their answers to the vectors, so a test makes a call, pumps, and then looks at the
// vector of that kind. A test that repeats a call clears the vector first.
class OfflineWorkshopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the name in place and therefore needs a writable array.
        char name[] = "/tmp/offline_workshop_XXXXXX";
        root = ::mkdtemp(name);
        auto backend = std::make_unique<Store::OfflineStoreBackend>("");
        backend->SetWorkshopFolder((root / "workshop").string());
        // Taken before the move below hands the backend to the store. The pointer is good until
        // Shutdown.
        offline = backend.get();
        Store::Init(std::move(backend));
        user = Store::GetCurrentUser();
        m_handles.push_back(Store::RegisterCallback<Store::UgcQueryCompleted>(
            [this](const Store::UgcQueryCompleted& a) { queries.push_back(a); }));
        m_handles.push_back(Store::RegisterCallback<Store::ItemDownloaded>(
            [this](const Store::ItemDownloaded& a) { downloads.push_back(a); }));
        m_handles.push_back(Store::RegisterCallback<Store::CreateItemResult>(
            [this](const Store::CreateItemResult& a) { created.push_back(a); }));
        m_handles.push_back(Store::RegisterCallback<Store::SubmitItemUpdateResult>(
            [this](const Store::SubmitItemUpdateResult& a) { submitted.push_back(a); }));
    }
    void TearDown() override
    {
        // The store ends before its folder is removed and before the vectors that the callbacks
        // write to are destroyed.
        Store::Shutdown();
        fs::remove_all(root);
    }
    // Writes an item straight into the workshop folder without going through the store. Its
    // content is one file of five bytes, the size the download test expects, and without content
    // the item has a manifest alone.
    void Item(const std::string& folder, const std::string& manifest, bool content = true)
    {
        Write(root / "workshop" / folder / "manifest.txt", manifest);
        if (content)
            Write(root / "workshop" / folder / "content" / "data.txt", "12345");
    }

    fs::path root;
    Store::OfflineStoreBackend* offline = nullptr;
    Store::UserId user = 0;
    std::vector<Store::UgcQueryCompleted> queries;
    std::vector<Store::ItemDownloaded> downloads;
    std::vector<Store::CreateItemResult> created;
    std::vector<Store::SubmitItemUpdateResult> submitted;

private:
    std::vector<Store::CallbackHandle> m_handles;
};
} // namespace

TEST(WorkshopManifestTest, ReadsWhatItWritesAndRefusesWhatIsNotAManifest)
{
    Store::WorkshopManifest manifest;
    manifest.id = 77;
    manifest.title = "Title";
    // A manifest has one entry per line, so a line break in a value has to be escaped, and so does
    // the backslash itself. Both have to come back unchanged.
    manifest.description = "Two\nlines with a \\ backslash";
    // Tags form a list and not a map: the key "version" appears twice, the order counts, and the
    // spaces around a value are part of it.
    manifest.tags = {{"name_dir", " spaced "}, {"version", "1.000"}, {"version", "1.001"}};
    manifest.preview = "pictures/preview.png";
    manifest.subscribed = true;
    manifest.owner = 3;
    Store::WorkshopManifest back;
    std::string error;
    ASSERT_TRUE(Store::ParseWorkshopManifest(Store::FormatWorkshopManifest(manifest), back, error)) << error;
    EXPECT_EQ(back.id, 77u);
    EXPECT_EQ(back.description, manifest.description);
    EXPECT_EQ(back.tags, manifest.tags);
    EXPECT_EQ(back.preview, manifest.preview);
    // The test did not set this field, so it is the default that comes back.
    EXPECT_EQ(back.content, "content");
    EXPECT_TRUE(back.subscribed);
    EXPECT_EQ(back.owner, 3u);

    // Each text breaks one rule: an id that is missing, zero or followed by other characters, a
    // line without an equals sign, a path that leaves the item's folder, a flag that is not a
    // number, and a tag without a value. "a/../../b.png" starts inside the folder but ends above
    // it.
    const char* refused[] = {
        "title=no id\n",
        "id=0\n",
        "id=12x\n",
        "id=5\nno equals sign\n",
        "id=5\ncontent=../outside\n",
        "id=5\ncontent=/etc\n",
        "id=5\npreview=a/../../b.png\n",
        "id=5\nsubscribed=yes\n",
        "id=5\ntag=novalue\n",
    };
    for (const char* text : refused)
        EXPECT_FALSE(Store::ParseWorkshopManifest(text, back, error)) << text;
    EXPECT_FALSE(Store::ParseWorkshopManifest("id=5\ntitle=" + std::string(200, 'x') + "\n", back, error));
}

TEST_F(OfflineWorkshopTest, ListsAnswerWithTheSubscribedOrPublishedItemsAndTheirTagsInFileOrder)
{
    Item("a", "id=1001\ntitle=First\ntag=name_dir=first\ntag=version=1.000\ntag=version=1.001\nsubscribed=1\n");
    // The owner is written as the low 32 bits of the user id, and the published list has to find
    // the item by that.
    Item("b", "id=1002\ntitle=Mine\nowner=" + std::to_string(static_cast<uint32_t>(user)) + "\n");
    Item("bad", "this is not a manifest\n");
    // Has the same id as folder "a". The list must still hold 1001 once, and the three tags found
    // below show that it is the item of folder "a".
    Item("twin", "id=1001\ntitle=Same id\nsubscribed=1\n");

    struct Case
    {
        int32_t list;
        std::vector<Store::ItemId> ids;
    };
    for (const Case& c : {Case{Store::kUserListSubscribed, {1001}}, Case{Store::kUserListPublished, {1002}}})
    {
        queries.clear();
        const Store::UgcQueryHandle query = offline->CreateQueryUserItems(user, c.list, 1);
        ASSERT_NE(query, 0u);
        EXPECT_TRUE(offline->SetReturnKeyValueTags(query, true));
        const Store::ApiCall call = offline->SendQuery(query);
        ASSERT_NE(call, 0u);
        // A second send gives no call, so the pump below delivers one answer and not two.
        EXPECT_EQ(offline->SendQuery(query), 0u) << "a query is sent once";
        EXPECT_TRUE(queries.empty());
        Store::RunCallbacks();
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(queries[0].call, call);
        ASSERT_EQ(queries[0].numResults, c.ids.size());
        Store::UgcDetails details;
        ASSERT_TRUE(offline->GetQueryResult(query, 0, details));
        EXPECT_EQ(details.item, c.ids[0]);
        EXPECT_TRUE(offline->ReleaseQuery(query));
    }
    const Store::UgcQueryHandle query = offline->CreateQueryUserItems(user, Store::kUserListSubscribed, 1);
    offline->SetReturnKeyValueTags(query, true);
    // This query is not sent, and its tags can be read all the same once they have been asked for.
    ASSERT_EQ(offline->GetQueryNumKeyValueTags(query, 0), 3u);
    std::string key;
    std::string value;
    // Index 2 is the second "version" tag, so repeated keys stay separate entries in file order.
    // Index 3 is one past the end and is refused.
    ASSERT_TRUE(offline->GetQueryKeyValueTag(query, 0, 2, key, value));
    EXPECT_EQ(key + "=" + value, "version=1.001");
    EXPECT_FALSE(offline->GetQueryKeyValueTag(query, 0, 3, key, value));
}

TEST_F(OfflineWorkshopTest, DetailsAnswerEveryAskedIdAndUnknownOnesWithEmptyTexts)
{
    Item("a", "id=1001\ntitle=First\ndescription=Desc\n");
    // The answer has one result for each id in the order asked. Ids without an item keep their
    // place with an empty title, so a caller can match results to ids by index.
    const Store::UgcQueryHandle query = offline->CreateQueryDetails({0, 1001, 5});
    offline->SendQuery(query);
    Store::RunCallbacks();
    ASSERT_EQ(queries.size(), 1u);
    ASSERT_EQ(queries[0].numResults, 3u);
    const std::vector<std::pair<Store::ItemId, std::string>> expected = {{0, ""}, {1001, "First"}, {5, ""}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        Store::UgcDetails details;
        ASSERT_TRUE(offline->GetQueryResult(query, i, details));
        EXPECT_EQ(details.item, expected[i].first);
        EXPECT_EQ(details.title, expected[i].second);
    }
}

TEST_F(OfflineWorkshopTest, StatesDownloadsAndInstallInfo)
{
    Item("a", "id=1001\nsubscribed=1\n");
    Item("b", "id=1002\nsubscribed=1\n", false);
    // This item has content on the disk but no subscription. Its state is still 0, so content
    // alone does not count as installed.
    Item("c", "id=1003\n");
    EXPECT_EQ(offline->GetItemState(user, 1001), Store::kItemStateSubscribed | Store::kItemStateInstalled);
    EXPECT_EQ(offline->GetItemState(user, 1002), Store::kItemStateSubscribed) << "no content: not installed";
    EXPECT_EQ(offline->GetItemState(user, 1003), 0u);
    EXPECT_EQ(offline->GetItemState(user, 9), 0u);

    // An unknown item is refused at once and gets no answer later, which is why two downloads are
    // answered below and not three.
    EXPECT_FALSE(offline->DownloadItem(user, 9, true));
    EXPECT_TRUE(offline->DownloadItem(user, 1001, true));
    // This request is accepted because the item exists. That its content is missing is told by the
    // answer, as a file that was not found.
    EXPECT_TRUE(offline->DownloadItem(user, 1002, true));
    uint64_t done = 0;
    uint64_t total = 0;
    ASSERT_TRUE(offline->GetItemDownloadInfo(1001, done, total));
    EXPECT_EQ(done, 0u) << "nothing counts as downloaded before the answer";
    // The item counts as downloading from the request until the pump delivers the answer.
    EXPECT_NE(offline->GetItemState(user, 1001) & Store::kItemStateDownloading, 0u);
    Store::RunCallbacks();
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].result, Store::kResultOk);
    EXPECT_EQ(downloads[0].appId, Store::GetAppId());
    EXPECT_EQ(downloads[1].result, Store::kResultFileNotFound);
    ASSERT_TRUE(offline->GetItemDownloadInfo(1001, done, total));
    EXPECT_EQ(total, 5u);
    EXPECT_EQ(done, 5u);
    uint64_t size = 0;
    std::string folder;
    uint32_t stamp = 0;
    ASSERT_TRUE(offline->GetItemInstallInfo(1001, size, folder, stamp));
    EXPECT_EQ(fs::path(folder), root / "workshop" / "a" / "content");
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(offline->GetItemInstallInfo(1002, size, folder, stamp));
}

// Follows one item all the way: created, updated from a mod folder, published, then seen by a
// subscriber before and after the download.
TEST_F(OfflineWorkshopTest, ACreatedItemTakesASubmittedUpdateAndSubscribersSeeItNeedsUpdating)
{
    Write(root / "mod" / "info.xml", "<root/>");
    Write(root / "mod" / "data" / "a.xml", "<a/>");
    Write(root / "mod" / "preview.png", "png");
    const Store::ApiCall call = offline->CreateItem(user, Store::GetAppId(), 0);
    ASSERT_NE(call, 0u);
    Store::RunCallbacks();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].result, Store::kResultOk);
    const Store::ItemId id = created[0].item;
    // The workshop folder holds no items yet, so numbering begins at the first id.
    EXPECT_EQ(id, Store::OfflineStoreBackend::kFirstItemId);

    // The handle gathers the changes made below. Submitting it starts the work, and the result
    // comes with the pump.
    const Store::UgcUpdateHandle update = offline->StartItemUpdate(user, Store::GetAppId(), id);
    ASSERT_NE(update, 0u);
    EXPECT_TRUE(offline->SetItemTitle(update, "My mod"));
    EXPECT_TRUE(offline->AddItemKeyValueTag(update, "name_dir", "my_mod"));
    // A manifest line has the form tag=key=value, so a key with an equals sign in it would be read
    // back split at the wrong place.
    EXPECT_FALSE(offline->AddItemKeyValueTag(update, "a=b", "x")) << "a key never holds the separator";
    // Removing before adding makes the version replace an older one, since adding keeps the tags
    // that are there. It succeeds although the new item has no such tag.
    EXPECT_TRUE(offline->RemoveItemKeyValueTags(update, "version"));
    EXPECT_TRUE(offline->AddItemKeyValueTag(update, "version", "1.000"));
    EXPECT_TRUE(offline->SetItemPreview(update, (root / "mod" / "preview.png").string()));
    EXPECT_TRUE(offline->SetItemContent(update, (root / "mod").string()));
    const Store::ApiCall submit = offline->SubmitItemUpdate(update, "ver. 1.000");
    ASSERT_NE(submit, 0u);
    Store::RunCallbacks();
    ASSERT_EQ(submitted.size(), 1u);
    EXPECT_EQ(submitted[0].result, Store::kResultOk);
    // A created item's folder is named after its id. The source folder's own name does not appear
    // in the path.
    const fs::path item = root / "workshop" / std::to_string(id);
    EXPECT_EQ(Read(item / "content" / "data" / "a.xml"), "<a/>");
    EXPECT_EQ(Read(item / "preview.png"), "png");
    uint64_t processed = 0;
    uint64_t total = 0;
    ASSERT_TRUE(offline->GetItemUpdateProgress(update, processed, total));
    EXPECT_EQ(processed, total);
    EXPECT_GT(total, 0u);

    // The published list holds it with the submitted tags; a subscriber's copy is outdated.
    Store::WorkshopManifest manifest;
    std::string error;
    ASSERT_TRUE(Store::ParseWorkshopManifest(Read(item / "manifest.txt"), manifest, error)) << error;
    EXPECT_EQ(manifest.title, "My mod");
    EXPECT_EQ(manifest.tags,
              (std::vector<std::pair<std::string, std::string>>{{"name_dir", "my_mod"}, {"version", "1.000"}}));
    // The subscription is set by rewriting the manifest in the folder. The store reads the change
    // without a restart.
    manifest.subscribed = true;
    Write(item / "manifest.txt", Store::FormatWorkshopManifest(manifest));
    // The update was submitted but not downloaded since, so the item is installed and outdated at
    // once. The download below clears that flag and leaves the other two.
    EXPECT_EQ(offline->GetItemState(user, id),
              Store::kItemStateSubscribed | Store::kItemStateInstalled | Store::kItemStateNeedsUpdate);
    offline->DownloadItem(user, id, true);
    Store::RunCallbacks();
    EXPECT_EQ(offline->GetItemState(user, id), Store::kItemStateSubscribed | Store::kItemStateInstalled);
}

TEST_F(OfflineWorkshopTest, RefusedCreationsAndSubmissionsAnswerWithTheirResults)
{
    // Refused for the wrong application. The second creation has the right one but no workshop
    // folder, and the two reasons give different results. Both calls are answered at the pump and
    // in order.
    offline->CreateItem(user, Store::GetAppId() + 1, 0);
    offline->SetWorkshopFolder("");
    offline->CreateItem(user, Store::GetAppId(), 0);
    Store::RunCallbacks();
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].result, Store::kResultInvalidParam);
    EXPECT_EQ(created[1].result, Store::kResultFail);

    offline->SetWorkshopFolder((root / "workshop").string());
    Item("a", "id=1001\n");
    // One byte over the limit, so the size is the only thing wrong with this preview.
    Write(root / "big.png", std::string(Store::kMaxPreviewBytes + 1, 'x'));
    struct Case
    {
        std::string content;
        std::string preview;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {(root / "missing").string(), "", Store::kResultFileNotFound},
        {"", (root / "missing.png").string(), Store::kResultFileNotFound},
        {"", (root / "big.png").string(), Store::kResultLimitExceeded},
    };
    // Each case submits a new update of the same item with one bad path or file. The check after
    // the loop shows that none of them touched the item's content.
    for (const Case& c : cases)
    {
        submitted.clear();
        const Store::UgcUpdateHandle update = offline->StartItemUpdate(user, Store::GetAppId(), 1001);
        ASSERT_NE(update, 0u);
        offline->SetItemContent(update, c.content);
        offline->SetItemPreview(update, c.preview);
        offline->SubmitItemUpdate(update, "ver. 1");
        Store::RunCallbacks();
        ASSERT_EQ(submitted.size(), 1u);
        EXPECT_EQ(submitted[0].result, c.result) << c.content << c.preview;
    }
    // An unknown item is refused here at the start with handle 0. The cases above get a handle and
    // fail only in the answer.
    EXPECT_EQ(offline->StartItemUpdate(user, Store::GetAppId(), 4242), 0u) << "an unknown item";
    EXPECT_EQ(Read(root / "workshop" / "a" / "content" / "data.txt"), "12345") << "nothing was replaced";
}

TEST(WorkshopFilesTest, ATreeCopyReplacesTheTargetWholeAndSkipsSymbolicLinks)
{
    char name[] = "/tmp/workshop_files_XXXXXX";
    const fs::path root = ::mkdtemp(name);
    Write(root / "from" / "a.txt", "a");
    Write(root / "from" / "sub" / "b.txt", "bb");
    Write(root / "secret" / "s.txt", "secret");
    // One link leads to a folder and one to a file, both outside the tree. Following either would
    // copy what lies outside it into the target.
    fs::create_directory_symlink(root / "secret", root / "from" / "link");
    fs::create_symlink(root / "secret" / "s.txt", root / "from" / "file_link");
    Write(root / "to" / "old.txt", "old");
    std::string error;
    uint64_t bytes = 0;
    ASSERT_TRUE(Store::CopyTreeReplacing(root / "from", root / "to", error, &bytes)) << error;
    // One byte of "a" and two of "bb". The six bytes behind the links are not counted.
    EXPECT_EQ(bytes, 3u);
    EXPECT_EQ(Read(root / "to" / "sub" / "b.txt"), "bb");
    EXPECT_FALSE(fs::exists(root / "to" / "old.txt")) << "the old tree is replaced whole";
    // symlink_status looks at the link itself. A plain exists follows it and would not notice a
    // copied link whose target is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "to" / "link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "to" / "file_link")));
    // A source that is not a folder leaves the target as it is.
    EXPECT_FALSE(Store::CopyTreeReplacing(root / "none", root / "to", error));
    EXPECT_TRUE(fs::exists(root / "to" / "a.txt"));
    // Neither the finished copy nor the refused one leaves a half-made folder next to the target.
    EXPECT_FALSE(fs::exists(root / "to.copying"));
    fs::remove_all(root);
}
