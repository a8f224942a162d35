// The workshop over the offline store's local workshop: list queries, the download decisions and
// the installation into the mods folder (with its folder-name checks), uploads, details and pages.
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/WorkshopManifest.h"
#include "tests/framework/EngineFixture.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{
// The smallest info.xml these tests need. The id is 0, which lets the upload test see that the
// real id is written in later.
std::string ModInfo(const std::string& version)
{
    return "<?xml version=\"1.0\"?><root><mod name=\"x\"><id>0</id><title><english>Local</english></title>"
           "<version>" +
           version + "</version></mod></root>";
}

// Runs in its own folder, which holds "mods" and "workshop".
class WorkshopTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The current folder belongs to the whole process, so it is kept here and put back in
        // TearDown. The tests depend on the change: relative paths such as "mods/alpha" and paths
        // written through dir must lead to the same place.
        m_previous = fs::current_path();
        fs::current_path(dir.Path());
        ModSystem::ClearModList();
        auto backend = std::make_unique<Store::OfflineStoreBackend>("");
        backend->SetWorkshopFolder((fs::path(dir.Path()) / "workshop").string());
        // Taken before the move; the store owns the backend afterwards, so the pointer is good
        // until Store::Shutdown.
        offline = backend.get();
        Store::Init(std::move(backend));
        // Drops an instance left from before, with its download list, so that the test gets a new
        // one on this store.
        DRM_Workshop::ReleaseInstance();
    }
    void TearDown() override
    {
        // The workshop goes before the store it uses, and the current folder is left before the
        // base fixture tears down.
        DRM_Workshop::ReleaseInstance();
        Store::Shutdown();
        ModSystem::ClearModList();
        fs::current_path(m_previous);
        EngineFixture::TearDown();
    }
    // The two items of the test workshop: 1001 "sample_mod" at version 1.002, 1002 "../escape".
    void CopyFixture()
    {
        // The environment variable must name the root of the source tree, where the two items are
        // kept.
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        fs::copy(fs::path(source) / "tests/Game/saves/workshop", dir / "workshop", fs::copy_options::recursive);
    }
    // Writes an item as the local workshop keeps it, already subscribed so that Subscribed() lists
    // it. With content false there is a manifest but nothing to copy, which makes the download
    // fail.
    void Item(uint64_t id, const std::string& nameDir, const std::string& version, bool content = true)
    {
        Store::WorkshopManifest manifest;
        manifest.id = id;
        manifest.title = "Item " + std::to_string(id);
        manifest.tags = {{"name_dir", nameDir}, {"version", version}};
        manifest.subscribed = true;
        dir.Write("workshop/" + std::to_string(id) + "/manifest.txt", Store::FormatWorkshopManifest(manifest));
        if (content)
            dir.Write("workshop/" + std::to_string(id) + "/content/info.xml", ModInfo(version));
    }
    // Runs the query and the pump together. The callback writes to locals of this function, so it
    // has to be answered before the return; the count checks that this happened exactly once.
    DRM_Workshop::Items Subscribed()
    {
        DRM_Workshop::Items items;
        int answers = 0;
        DRM_Workshop::QuerySubscribedItems([&](const DRM_Workshop::Items& list) {
            items = list;
            ++answers;
        });
        Store::RunCallbacks();
        EXPECT_EQ(answers, 1);
        return items;
    }
    // Download steps with a pump after each, until the progress reaches 1 (at most ten).
    int DownloadSteps(const DRM_Workshop::Items& items)
    {
        for (int step = 1; step <= 10; ++step)
        {
            // The first call decides what to download and starts it, later ones follow the
            // progress. So 1 means there was nothing to wait for, and -1 that ten steps were not
            // enough.
            if (DRM_Workshop::UpdateDownloads(items) >= 1.0f)
                return step;
            Store::RunCallbacks();
        }
        return -1;
    }
    static std::string Manifest(uint64_t id)
    {
        std::ifstream in("workshop/" + std::to_string(id) + "/manifest.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    Store::OfflineStoreBackend* offline = nullptr;
    fs::path m_previous;
};
} // namespace

TEST_F(WorkshopTest, WithNothingSubscribedTheListIsEmptyAndTheFirstStepIsComplete)
{
    const DRM_Workshop::Items items = Subscribed();
    EXPECT_TRUE(items.empty());
    // With no entries there is nothing to divide the progress by, and the answer must be 1, or the
    // loading would wait for ever.
    EXPECT_FLOAT_EQ(DRM_Workshop::UpdateDownloads(items), 1.0f);
    EXPECT_FALSE(DRM_Workshop::Instance()->IsBusy());
}

TEST_F(WorkshopTest, TheFixtureInstallsTheOutdatedItemAndRefusesTheEscapingName)
{
    CopyFixture();
    // Older than the 1.002 of the item, which is what makes the item due for download.
    dir.Write("mods/sample_mod/info.xml", ModInfo("1.001"));
    dir.Write("mods/sample_mod/stale.txt", "from the old version");
    testsupport::CoreLogCapture log;
    const DRM_Workshop::Items items = Subscribed();
    // Must hold before the items are indexed below.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 1001u);
    EXPECT_EQ(items[0].title, "Sample mod");
    EXPECT_EQ(items[0].name_dir, "sample_mod");
    EXPECT_EQ(items[0].version, "1.002") << "a later value of a tag replaces an earlier one";
    EXPECT_EQ(items[1].name_dir, "../escape");

    EXPECT_GT(DownloadSteps(items), 1) << "the loading waits for the download";
    // Two items were listed but one entry was made: the escaping name is refused before it gets
    // one.
    ASSERT_EQ(DRM_Workshop::Instance()->GetDownloads().size(), 1u);
    EXPECT_TRUE(fs::exists("mods/sample_mod/data/voduv_resources.xml"));
    EXPECT_FALSE(fs::exists("mods/sample_mod/stale.txt")) << "the folder is replaced whole";
    // "mods/../escape" would end up here, beside the mods folder, so both places are checked.
    EXPECT_FALSE(fs::exists("escape"));
    EXPECT_FALSE(fs::exists("mods/escape"));
    EXPECT_FALSE(log.Containing("'../escape' is not a plain folder name").empty());
    EXPECT_FALSE(log.Containing("Dowloading mod 'sample_mod'").empty());
    EXPECT_FALSE(log.Containing("downloading mod finished with .success").empty());
    // The list is not built again while it holds entries.
    EXPECT_FLOAT_EQ(DRM_Workshop::UpdateDownloads(items), 1.0f);
}

TEST_F(WorkshopTest, DownloadsAreDecidedByTheRegistryTheStateBitsAndTheVersionText)
{
    struct Case
    {
        const char* local; // the installed mod's version, "" for none
        const char* tag;   // the item's version tag
        bool needsUpdate;  // the item was updated since this machine's copy
        bool downloaded;
    };
    // In order: not installed, same version, another version, and same version with the store's
    // outdated mark, which is enough by itself.
    const Case cases[] = {
        {"", "1.000", false, true},
        {"1.000", "1.000", false, false},
        {"1.000", "1.001", false, true},
        {"1.000", "1.000", true, true},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(index++);
        // Each round starts from nothing: files, registry and instance. The instance matters
        // because its download list is not built again while it holds entries.
        fs::remove_all("mods");
        fs::remove_all("workshop");
        ModSystem::ClearModList();
        DRM_Workshop::ReleaseInstance();
        Item(1001, "alpha", c.tag);
        if (*c.local)
            dir.Write("mods/alpha/info.xml", ModInfo(c.local));
        if (c.needsUpdate)
        {
            // Submitting new content marks the item outdated on this machine.
            dir.Write("newer/info.xml", ModInfo(c.tag));
            const Store::UgcUpdateHandle update =
                offline->StartItemUpdate(Store::GetCurrentUser(), Store::GetAppId(), 1001);
            // The submitted content has the same version text as the installed mod, so only the
            // state bit can cause the download.
            offline->SetItemContent(update, (fs::path(dir.Path()) / "newer").string());
            offline->SubmitItemUpdate(update, "ver. 1");
            Store::RunCallbacks();
        }
        const DRM_Workshop::Items items = Subscribed();
        // One step is enough, since the entries are made in the first call; the download need not
        // finish.
        DRM_Workshop::UpdateDownloads(items);
        EXPECT_EQ(DRM_Workshop::Instance()->GetDownloads().size(), c.downloaded ? 1u : 0u);
    }
}

TEST_F(WorkshopTest, BlanksAroundTheFolderNameAreTrimmedOnlyForTheCopy)
{
    // The registry holds "beta" already; the tag with blanks is not found there, so it downloads.
    dir.Write("mods/beta/info.xml", ModInfo("1.000"));
    // The version equals the installed one, so with a trimmed name the item would count as up to
    // date and not be downloaded.
    Item(1001, "  beta ", "1.000");
    const DRM_Workshop::Items items = Subscribed();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name_dir, "  beta ");
    EXPECT_GT(DownloadSteps(items), 0);
    ASSERT_EQ(DRM_Workshop::Instance()->GetDownloads().size(), 1u);
    // The copy goes to the trimmed name, while the listed item keeps its blanks.
    EXPECT_TRUE(fs::exists("mods/beta/info.xml"));
    EXPECT_FALSE(fs::exists("mods/  beta "));

    // An empty folder means the name is refused: no name at all, the dot names, separators, a
    // drive colon and control characters. Only blanks at the ends are repaired.
    const struct
    {
        const char* tag;
        const char* folder;
    } names[] = {{" beta ", "beta"}, {"", ""},        {".", ""},
                 {"..", ""},         {"a/b", ""},     {"/abs", ""},
                 {"c:x", ""},        {"tab\tin", ""}, {"ok_name", "ok_name"}};
    for (const auto& n : names)
        EXPECT_EQ(DRM_Workshop::InstallFolderName(n.tag), n.folder) << n.tag;
    // Harmless characters, but too long for a folder name.
    EXPECT_EQ(DRM_Workshop::InstallFolderName(std::string(300, 'a')), "");
}

TEST_F(WorkshopTest, AFailedDownloadCountsAsFinishedAndCopiesNothing)
{
    Item(1001, "gamma", "1.000", false);
    testsupport::CoreLogCapture log;
    const DRM_Workshop::Items items = Subscribed();
    // The first step starts the download, the pump brings the failure, and the second step finds
    // it finished. A failure must count as done, or one broken item would hold up the loading.
    EXPECT_EQ(DownloadSteps(items), 2);
    EXPECT_FALSE(fs::exists("mods/gamma"));
    EXPECT_FALSE(log.Containing("downloading mod finished with .fail").empty());
    // An item the store does not know fails at once.
    DRM_Workshop::ReleaseInstance();
    DRM_Workshop::Items unknown = items;
    // Here the download cannot even be started, so the first step is complete without a pump.
    unknown[0].id = 4242;
    EXPECT_FLOAT_EQ(DRM_Workshop::UpdateDownloads(unknown), 1.0f);
    EXPECT_FALSE(log.Containing("Error dowloading mod 'gamma'").empty());
}

TEST_F(WorkshopTest, AQueryWhileBusyNeverCallsBackAndListsAndDetailsDoNotDropEachOther)
{
    Item(1001, "alpha", "1.000");
    int first = 0;
    int second = 0;
    DRM_Workshop::QuerySubscribedItems([&](const DRM_Workshop::Items&) { ++first; });
    // Details are taken while a list query is running, as the two wait for their answers
    // separately.
    auto details = DRM_Workshop::Instance()->RequestDetails({1001});
    // A second list query in that time is dropped and not queued, so a caller must not wait for
    // its callback.
    DRM_Workshop::QueryPublishedItems([&](const DRM_Workshop::Items&) { ++second; });
    EXPECT_TRUE(DRM_Workshop::Instance()->IsBusy());
    Store::RunCallbacks();
    // The second pump would give a queued query its chance to answer, so a count of 0 means it was
    // really dropped.
    Store::RunCallbacks();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details[0]->ready);
    EXPECT_FALSE(DRM_Workshop::Instance()->IsBusy());
}

TEST_F(WorkshopTest, DetailsAnswerEveryIdAndTrimTheFolderName)
{
    Item(1001, " alpha ", "1.004");
    DRM_Workshop* workshop = DRM_Workshop::Instance();
    // One record comes back for each id asked, in the same order and with repeats kept. An id with
    // no item still becomes ready, with empty texts, so that nobody waits on it.
    auto details = workshop->RequestDetails({0, 1001, 0});
    ASSERT_EQ(details.size(), 3u);
    EXPECT_EQ(workshop->GetPendingDetailsCount(), 3u);
    Store::RunCallbacks();
    EXPECT_EQ(workshop->GetPendingDetailsCount(), 0u);
    for (const auto& record : details)
        EXPECT_TRUE(record->ready) << record->id;
    EXPECT_EQ(details[1]->title, "Item 1001");
    // Trimmed here, unlike in the subscribed list, where the tag stays as written.
    EXPECT_EQ(details[1]->name_dir, "alpha");
    EXPECT_EQ(details[1]->version, "1.004");
    EXPECT_EQ(details[0]->title, "");
}

TEST_F(WorkshopTest, ANewItemIsCreatedWithTheFullSetAndAnUpdateSendsOnlyTheVersion)
{
    dir.Write("mods/delta/info.xml", ModInfo("1.000"));
    // Only an icon and no preview yet, so the upload has to find its picture under the other name.
    dir.Write("mods/delta/icon.png", "icon");
    dir.Write("mods/delta/data/a.xml", "<a/>");
    DRM_Workshop* workshop = DRM_Workshop::Instance();
    // Id 0 asks for a new item; any other id updates that item.
    std::shared_ptr<DRM_Workshop::UploadMod> upload = workshop->StartUpload(0, "delta", "Delta", "Desc", "1.000");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(workshop->StartUpload(0, "delta", "Again", "", "1.000"), nullptr) << "refused while busy";
    EXPECT_FLOAT_EQ(upload->GetProgress(), 0.0f);
    // A new item takes two pumps: the first brings the id and starts the submission, the second
    // confirms it.
    Store::RunCallbacks(); // created
    EXPECT_EQ(upload->id, Store::OfflineStoreBackend::kFirstItemId);
    EXPECT_EQ(upload->status, DRM_Workshop::kStatusRunning);
    Store::RunCallbacks(); // submitted
    EXPECT_EQ(upload->status, DRM_Workshop::kStatusSuccess);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 1.0f);
    EXPECT_FALSE(workshop->IsBusy());
    // The workshop has let go of the finished upload; the shared pointer held here keeps its
    // result readable.
    EXPECT_EQ(workshop->GetUploadCount(), 0u);
    const uint64_t id = upload->id;
    const std::string item = "workshop/" + std::to_string(id) + "/";
    EXPECT_EQ(dir.Read(item + "preview.png"), "icon") << "icon.png stands in for a missing preview.png";
    EXPECT_EQ(dir.Read(item + "content/data/a.xml"), "<a/>");
    Store::WorkshopManifest manifest;
    std::string error;
    ASSERT_TRUE(Store::ParseWorkshopManifest(Manifest(id), manifest, error)) << error;
    EXPECT_EQ(manifest.title, "Delta");
    EXPECT_EQ(manifest.description, "Desc");
    EXPECT_EQ(manifest.tags,
              (std::vector<std::pair<std::string, std::string>>{{"name_dir", "delta"}, {"version", "1.000"}}));
    // The registry is emptied so that the scan reads the file again, with the id the upload wrote
    // into it in place of 0.
    ModSystem::ClearModList();
    ASSERT_EQ(ModSystem::ScanMods().size(), 1u);
    EXPECT_EQ(ModSystem::ScanMods()[0].id, id) << "the mod's info.xml keeps its item id";

    // The update of the existing item: new version, the title and folder tag stay.
    dir.Write("mods/delta/preview.png", "preview");
    upload = workshop->StartUpload(id, "delta", "Other title", "Other", "1.001");
    ASSERT_NE(upload, nullptr);
    // One pump is enough this time, as the item exists and only the submission has to be answered.
    Store::RunCallbacks();
    EXPECT_EQ(upload->status, DRM_Workshop::kStatusSuccess);
    ASSERT_TRUE(Store::ParseWorkshopManifest(Manifest(id), manifest, error)) << error;
    EXPECT_EQ(manifest.title, "Delta");
    EXPECT_EQ(manifest.description, "Desc");
    // Only the version tag changed. It replaced the old value and was not added as a second one.
    EXPECT_EQ(manifest.tags,
              (std::vector<std::pair<std::string, std::string>>{{"name_dir", "delta"}, {"version", "1.001"}}));
    EXPECT_EQ(dir.Read(item + "preview.png"), "preview");
}

TEST_F(WorkshopTest, ARefusedCreationOrABadFolderEndsTheUploadWithAnUnknownError)
{
    dir.Write("mods/delta/info.xml", ModInfo("1.000"));
    DRM_Workshop* workshop = DRM_Workshop::Instance();
    offline->SetWorkshopFolder("");
    auto refused = workshop->StartUpload(0, "delta", "Delta", "", "1.000");
    // The refusal is not known yet at this point: the upload is returned as usual and its status
    // changes at the pump.
    ASSERT_NE(refused, nullptr);
    Store::RunCallbacks();
    EXPECT_EQ(refused->status, DRM_Workshop::kStatusUnknownError);
    EXPECT_FALSE(workshop->IsBusy()) << "later queries are not blocked";
    EXPECT_EQ(workshop->GetUploadCount(), 0u);
    EXPECT_STREQ(DRM_Workshop::StatusText(refused->status), "Unknown error. Try later.");

    // The folder is set again, because the next cases need an item that exists.
    offline->SetWorkshopFolder((fs::path(dir.Path()) / "workshop").string());
    Item(1001, "x", "1.000");
    auto escaping = workshop->StartUpload(1001, "..", "", "", "1.000");
    ASSERT_NE(escaping, nullptr);
    // A bad folder name ends the upload inside StartUpload, without a pump. The caller still gets
    // a record to read the status from; null is the answer only while another upload is running.
    EXPECT_EQ(escaping->status, DRM_Workshop::kStatusUnknownError);
    EXPECT_FALSE(workshop->IsBusy());
    auto unknown = workshop->StartUpload(77, "delta", "", "", "1.000");
    EXPECT_EQ(unknown->status, DRM_Workshop::kStatusUnknownError) << "no update handle for an unknown item";
    // Had the failed start left the workshop busy, every later upload would be refused.
    EXPECT_FALSE(workshop->IsBusy());
}

TEST_F(WorkshopTest, PagesAreLoggedWithTheirAddresses)
{
    testsupport::CoreLogCapture log;
    // The id goes into the address unchecked, so even 0 gives a page.
    DRM_Workshop::OpenItemPage(0);
    DRM_Workshop::OpenWorkshopPage();
    EXPECT_FALSE(log.Containing("/sharedfiles/filedetails/?id=0").empty());
    EXPECT_FALSE(log.Containing("/app/" + std::to_string(Store::GetAppId()) + "/workshop/").empty());
}
