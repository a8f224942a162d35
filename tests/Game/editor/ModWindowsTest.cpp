// The mod info window and the workshop upload window driven headless: names as a table (blanks,
// case, existing, refused folders), a new mod made from the form, only the English texts of an
// edited mod changed and its pictures copied only when picked; the upload through the local
// workshop (the first query, the preselection, a new item and an update with its version raised),
// the version rule as a table, every job state, "Cancel" during an upload and the reopening.
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace
{
// Answers at once in place of the system's file window. A test sets the answer beforehand and
// afterwards reads how often it was asked and with which patterns.
class PictureDialog : public IFileDialog
{
public:
    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override
    {
        ++asked;
        patterns = request.patterns;
        choice = answer;
        // No names means that the user cancelled, and this is also the default, so a test that
        // sets no answer picks nothing.
        return !answer.names.empty();
    }
    FileDialogChoice answer;
    // Holds the patterns of the latest request only.
    std::vector<std::string> patterns;
    int asked = 0;
};

// The texts go in as they are, so they must not hold "<" or "&". The name "x" differs from the
// folder on purpose: the tests find the mod as "lamps", the name of its folder.
std::string ModInfoXml(const char* russian, const char* english, const char* version)
{
    return std::string("<?xml version=\"1.0\"?><root><mod name=\"x\"><id>0</id><title><russian>") + russian +
           "</russian><english>" + english + "</english></title><version>" + version + "</version></mod></root>";
}

// The windows are driven as a user would do it: Frame passes a menu command and draws, Click and
// TypeKeys send input, and the tests look at the window states, the disk and the workshop. The
// file window and the store are replaced by local ones, so neither a screen nor a network is
// needed.
class ModWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // Kept before the first ASSERT, since TearDown goes back to this folder even when SetUp
        // fails.
        m_previous = std::filesystem::current_path();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::create_directories(dir / "data");
        std::filesystem::copy(std::filesystem::path(source) / "content/data/editor", dir / "data/editor",
                              std::filesystem::copy_options::recursive);
        std::filesystem::current_path(dir.Path());
        dir.Write("mods/lamps/info.xml", ModInfoXml("Lampy", "lamps", "1.000"));
        dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("lamps");
        // These states are static and outlive the editor, so defaults are assigned through the
        // returned references; otherwise a test would begin with the form or the upload of the one
        // before.
        WorldEditor::GetUploadWindow() = WorldEditor::UploadWindowState();
        WorldEditor::GetMenuModState() = WorldEditor::MenuModState();
        FileDialogs::SetDialog(&dialog);
        auto backend = std::make_unique<Store::OfflineStoreBackend>("");
        // The workshop folder is set while the backend is still ours: Store::Init takes it over.
        // It lies in the temporary folder, so each test begins without items.
        backend->SetWorkshopFolder((std::filesystem::path(dir.Path()) / "workshop").string());
        Store::Init(std::move(backend));
        // Released after the new store is in place, so that the next Instance() call does not
        // return an object from the time of an earlier store.
        DRM_Workshop::ReleaseInstance();
        ASSERT_TRUE(ImmediateGui::Setup());
        editor = new WorldEditor();
    }
    void TearDown() override
    {
        editor = nullptr;
        // The reset lets go of a job still held by the window before the workshop and the store
        // are taken down, in that order.
        WorldEditor::GetUploadWindow() = WorldEditor::UploadWindowState();
        DRM_Workshop::ReleaseInstance();
        Store::Shutdown();
        ImmediateGui::Shutdown();
        FileDialogs::SetDialog(nullptr);
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    // One GUI frame of the menu's mod windows with the pending command.
    void Frame(const std::string& pending = std::string(), ImVec2 pointer = ImVec2(1, 1), bool down = false)
    {
        // The button's state is set before NewFrame so that it counts for this very frame. By
        // default the pointer rests at (1, 1) with the button up.
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1280, 900));
        editor->DrawModWindows(pending);
        // ImGui can be asked about popups only between the start and the end of a frame, so the
        // answers are kept here for Open. The names must be spelled as the editor spells them,
        // because ImGui makes its ids from them: "##" and what follows counts, and with "###" only
        // that last part does.
        for (const char* popup :
             {"New Mod", "Edit Mod", "###upload_mod", "Export Localization", "Error!!!##mod_name_doest_match"})
            m_open[popup] = ImGui::IsPopupOpen(popup);
        ImmediateGui::EndFrame();
    }
    void Click(ImVec2 at)
    {
        // Three frames, because ImGui needs to see the pointer over the button, then the press,
        // and takes the click when the button is released over the same item.
        Frame(std::string(), at, false);
        Frame(std::string(), at, true);
        Frame(std::string(), at, false);
    }
    // The middle of the n-th 120-wide button of the window's last line.
    static ImVec2 LastLineButton(const char* window, int n)
    {
        const ImGuiWindow* w = ImGui::FindWindowByName(window);
        EXPECT_NE(w, nullptr) << window;
        // A value has to be returned, so ASSERT cannot be used here. The corner (0, 0) lets the
        // click miss, and the test goes on to fail without a crash.
        if (!w)
            return ImVec2(0, 0);
        // Half of 120 leads to the middle of the first button, and each further one adds 120 and
        // the spacing: with a spacing of 8, button 1 is hit 188 from the left start. The positions
        // come from the last drawn frame, so after a change that swaps the buttons a frame must be
        // drawn before this is called.
        return ImVec2(w->DC.CursorStartPos.x + 60.0f + n * (120.0f + ImGui::GetStyle().ItemSpacing.x),
                      w->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() / 2);
    }
    // Whether the popup was open at the end of the last frame.
    bool Open(const char* popup) { return m_open[popup]; }
    // Typed into the field that has the keyboard focus, one character a frame.
    void TypeKeys(const char* text)
    {
        for (const char* c = text; *c; ++c)
        {
            ImmediateGui::AddCharacter(*c);
            Frame();
        }
    }
    static void Type(std::array<char, 1024>& buffer, const char* text)
    {
        // Writes straight into the form, for fields without the focus. The buffer is cleared and
        // at most 1023 characters are copied, so a zero always ends the text.
        buffer.fill('\0');
        std::strncpy(buffer.data(), text, buffer.size() - 1);
    }
    // The mod must exist, since the index is used unchecked. The reference leads into the shared
    // list, so it is fetched anew for each use and not kept over a rescan.
    ModSystem::ModInfo& Lamps()
    {
        std::vector<ModSystem::ModInfo>& mods = ModSystem::ScanMods();
        return mods[static_cast<size_t>(ModSystem::FindMod(String("lamps")))];
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    PictureDialog dialog;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
    std::map<std::string, bool> m_open;
};

TEST_F(ModWindowsTest, NewModNamesAreLowerCasedTrimmedAndMustNotExist)
{
    // Something named like the folder is there already, though no mod (the engine keeps the
    // listings it read, so it is made before the first look).
    dir.Write("mods/ghost", "not a mod");
    // Only "lamps" counts as a mod; the plain file "ghost" does not, yet its name is refused
    // below.
    ASSERT_EQ(ModSystem::ScanMods().size(), 1u);
    const struct
    {
        const char* typed;
        // True stands for the form of a new mod. For an existing one the name is not judged, so
        // even "" and "lamps" are valid.
        bool isNew;
        bool valid;
        // The cleaned name comes back for refused input too: " LAMPS " is invalid but still gives
        // "lamps".
        const char* name;
    } cases[] = {
        {"Bells", true, true, "bells"},
        {"  Bells \t", true, true, "bells"},
        {"Big Bells", true, true, "big bells"},
        {"", true, false, ""},
        {"   ", true, false, ""},
        {"lamps", true, false, "lamps"},
        {" LAMPS ", true, false, "lamps"},
        {"ghost", true, false, "ghost"},
        {"default", true, false, "default"},
        {"a/b", true, false, "a/b"},
        {"..", true, false, ".."},
        {"a\\b", true, false, "a\\b"},
        {"", false, true, ""},
        {"lamps", false, true, "lamps"},
    };
    for (const auto& c : cases)
    {
        std::string name;
        EXPECT_EQ(WorldEditor::ValidateModName(c.typed, c.isNew, name), c.valid) << '"' << c.typed << '"';
        EXPECT_EQ(name, c.name) << '"' << c.typed << '"';
    }
}

TEST_F(ModWindowsTest, ANewModIsMadeFromTheFormAndAnInvalidNameHasNoOk)
{
    // The first frame carries the command and the second lets the window settle, so that the name
    // field has the focus and the last line has its place. The other openings in these tests
    // follow the same pattern.
    Frame("new_mod");
    Frame();
    ASSERT_TRUE(Open("New Mod"));
    WorldEditor::ModInfoWindowState& window = WorldEditor::GetModInfoWindow();
    EXPECT_STREQ(window.name.data(), "") << "the form was emptied";
    EXPECT_EQ(window.version, (std::array<int32_t, 2>{1, 0}));
    // "lamps" exists: the first button of the last line is "Cancel". The name field has the focus.
    TypeKeys("Lamps");
    EXPECT_STREQ(window.name.data(), "Lamps");
    Click(LastLineButton("New Mod", 0));
    EXPECT_FALSE(Open("New Mod"));
    EXPECT_EQ(ModSystem::ScanMods().size(), 1u) << "nothing made";

    Frame("new_mod");
    Frame();
    // Typed after what the field already holds: "bells" can only come out if the second opening
    // emptied the "Lamps" of the first.
    TypeKeys(" Bells ");
    Type(window.title, "Bells of the deep");
    Type(window.author, "Smith");
    window.version = {2, 3};
    // Draws the form with its valid name before the click, so that the first button of the last
    // line is now OK.
    Frame();
    Click(LastLineButton("New Mod", 0));
    EXPECT_FALSE(Open("New Mod"));
    EXPECT_EQ(WorldEditor::GetOpenMod(), "bells") << "the new mod is opened";
    ModSystem::ScanMods();
    const int at = ModSystem::FindMod(String("bells"));
    ASSERT_GE(at, 0);
    const ModSystem::ModInfo& bells = ModSystem::ScanMods()[static_cast<size_t>(at)];
    // Index 1 holds the English texts and index 0 the Russian ones; the form fills the English.
    EXPECT_EQ(bells.titles[1], String("Bells of the deep"));
    EXPECT_EQ(bells.authors[1], String("Smith"));
    EXPECT_EQ(bells.versionMajor, 2);
    EXPECT_EQ(bells.versionMinor, 3);
    EXPECT_TRUE(std::filesystem::exists(dir / "mods/bells/data/items.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/bells/levels/my_planet.xml")) << "templates were not asked for";
}

TEST_F(ModWindowsTest, EditingChangesOnlyTheEnglishTextsAndCopiesOnlyPickedPictures)
{
    dir.Write("mods/lamps/icon.png", "old icon");
    Frame("edit_mods");
    Frame();
    ASSERT_TRUE(Open("Edit Mod"));
    WorldEditor::ModInfoWindowState& window = WorldEditor::GetModInfoWindow();
    EXPECT_STREQ(window.name.data(), "lamps");
    // The form shows the English title "lamps", not the Russian "Lampy".
    EXPECT_STREQ(window.title.data(), "lamps");
    Type(window.title, "Bright lamps");
    window.version = {1, 7};
    // The new values are drawn once before OK is clicked.
    Frame();
    Click(LastLineButton("Edit Mod", 0));
    EXPECT_FALSE(Open("Edit Mod"));
    EXPECT_EQ(Lamps().name, String("lamps")) << "an edited mod keeps its name";
    EXPECT_EQ(Lamps().titles[1], String("Bright lamps"));
    EXPECT_EQ(Lamps().titles[0], String("Lampy")) << "other languages stay";
    EXPECT_EQ(Lamps().versionMinor, 7);
    EXPECT_NE(dir.Read("mods/lamps/info.xml").find("Bright lamps"), std::string::npos);
    EXPECT_EQ(dir.Read("mods/lamps/icon.png"), "old icon") << "nothing picked, nothing copied";
    EXPECT_EQ(dialog.asked, 0);

    // The icon picked: its picture button is under the text "Icon".
    dir.Write("pictures/new.png", "new icon");
    dialog.answer.folder = dir / "pictures";
    dialog.answer.names = {"new.png"};
    Frame("edit_mods");
    Frame();
    const ImGuiWindow* popup = ImGui::FindWindowByName("Edit Mod");
    ASSERT_NE(popup, nullptr);
    // One line of text down lies the top of the picture button, and 30 further in each direction
    // is a point inside it.
    const ImVec2 icon(popup->DC.CursorStartPos.x + 30.0f,
                      popup->DC.CursorStartPos.y + ImGui::GetTextLineHeightWithSpacing() + 30.0f);
    Click(icon);
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_EQ(dialog.patterns, (std::vector<std::string>{"*.png"}));
    // The picked path, folder and name joined, is kept in the form; after OK the picture is found
    // under the fixed name "icon.png".
    EXPECT_EQ(WorldEditor::GetMenuModState().form.iconPath, String(dir / "pictures/new.png"));
    Click(LastLineButton("Edit Mod", 0));
    EXPECT_EQ(dir.Read("mods/lamps/icon.png"), "new icon");
    // Only the icon was picked, so no preview may turn up beside it.
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/lamps/preview.png"));
}

TEST_F(ModWindowsTest, TheVersionIsRaisedOnlyWhenTheModsMajorIsNotAboveTheItems)
{
    // While the mod's major is not above the item's, the new minor is one more than the greater of
    // both minors: "1.003" over 1.2 gives 4, over 1.9 gives 10. At 2.0 the mod is ahead and stays.
    // The digits are read as decimal, so "0.010" gives 11. An item version without a dot only
    // raises the mod's own minor: "7" over 1.5 gives 6. "abc.def" counts as 0.0 and changes
    // nothing.
    const struct
    {
        const char* item;
        int32_t major;
        int32_t minor;
        int32_t newMinor;
    } cases[] = {
        {"1.003", 1, 2, 4}, {"1.003", 2, 0, 0}, {"1.003", 1, 9, 10},  {"2.001", 1, 5, 6},
        {"", 1, 0, 1},      {"7", 1, 5, 6},     {"abc.def", 1, 0, 0}, {"0.010", 0, 2, 11},
    };
    for (const auto& c : cases)
    {
        ModSystem::ModInfo mod;
        mod.versionMajor = c.major;
        mod.versionMinor = c.minor;
        WorldEditor::RaiseUploadVersion(mod, c.item);
        // The major stays even when the item's is higher: "2.001" over 1.5 gives 1.6.
        EXPECT_EQ(mod.versionMajor, c.major) << c.item;
        EXPECT_EQ(mod.versionMinor, c.newMinor) << c.item << " over " << c.major << "." << c.minor;
    }
}

TEST_F(ModWindowsTest, EveryEndedJobStateEndsTheUploadWithItsText)
{
    const struct
    {
        int32_t state;
        const char* text;
        // False for the failures, which have to put the progress back to 0.
        bool keepsProgress;
    } cases[] = {
        {0, "success.", true},
        {1, "Unknown error. Try later.", false},
        {2, "new version value must not equal to the last version.", false},
        {4,
         "The provided content folder is not valid \nor failed to get the workshop info for the item \nor failed to "
         "read the preview file.",
         false},
        {5,
         "The preview image is too large, it must be less than 1 Megabyte; \nor there is not enough space available "
         "on the user's cloud storage.",
         false},
        {6, "Either the provided app ID is invalid or doesn't match the consumer app ID of the item.", false},
    };
    WorldEditor::UploadWindowState& window = WorldEditor::GetUploadWindow();
    for (const auto& c : cases)
    {
        // A fresh state for each case, or the finished flag of the one before would still be set.
        window = WorldEditor::UploadWindowState();
        window.status = "uploading...";
        window.progress = 0.5f;
        window.job = std::make_shared<DRM_Workshop::UploadMod>();
        // The same job is polled twice: while it runs the poll must leave text, flag and job
        // alone, and only an ended state may change them. The job is made by hand, so no store
        // takes part.
        window.job->status = DRM_Workshop::kStatusRunning;
        editor->PollModUpload();
        EXPECT_EQ(window.status, "uploading...") << "running";
        EXPECT_FALSE(window.finished);
        ASSERT_NE(window.job, nullptr);
        window.job->status = c.state;
        editor->PollModUpload();
        EXPECT_EQ(window.status, c.text) << c.state;
        EXPECT_TRUE(window.finished) << c.state;
        EXPECT_EQ(window.job, nullptr) << "an ended job is let go";
        if (!c.keepsProgress)
        {
            EXPECT_EQ(window.progress, 0.0f) << c.state;
        }
    }
}

TEST_F(ModWindowsTest, UploadsGoThroughTheLocalWorkshopAsNewItemsAndUpdates)
{
    dir.Write("mods/lamps/icon.png", "icon");
    // The item's title is the mod's in the user's language: here its English one, "lamps".
    Lamps().titles[0].clear();
    const char* popup = "###upload_mod";
    // The reference can be kept for the whole test: each opening resets the same static state in
    // place.
    WorldEditor::UploadWindowState& window = WorldEditor::GetUploadWindow();
    Frame("upload_mod");
    Frame();
    ASSERT_TRUE(Open(popup));
    EXPECT_EQ(window.status, "querying mods...") << "the first frame asks at once";
    EXPECT_TRUE(DRM_Workshop::Instance()->IsBusy());
    // The store's answers arrive only in this call. Until then the query stays open, which is why
    // the checks above can still see it as busy.
    Store::RunCallbacks();
    EXPECT_EQ(window.status, "Success. Received 0 mods");
    // With no item chosen, the upload makes a new one.
    EXPECT_EQ(window.selected, -1);
    Frame();
    Click(LastLineButton(popup, 0));
    EXPECT_EQ(window.status, "uploading...");
    ASSERT_NE(window.job, nullptr);
    // The new item is given two rounds of callbacks, the update further down only one.
    Store::RunCallbacks();
    Store::RunCallbacks();
    // The job's end is noticed while a frame is drawn, not in the callback, so the text changes
    // only after this.
    Frame();
    EXPECT_EQ(window.status, "success.");
    EXPECT_TRUE(window.finished);
    // One more frame lets the last line be drawn in its finished form before the click takes its
    // position from it.
    Frame();
    // Finished: "Close" is the only button of the last line.
    Click(LastLineButton(popup, 0));
    EXPECT_FALSE(Open(popup));

    // Reopened: the item titled like the mod is preselected and updated with a raised version.
    Frame("upload_mod");
    Frame();
    EXPECT_FALSE(window.finished) << "each opening starts again";
    Store::RunCallbacks();
    ASSERT_EQ(editor->workshopMods.size(), 1u);
    EXPECT_EQ(editor->workshopMods[0].title, "lamps");
    EXPECT_EQ(window.selected, 0);
    Frame();
    Click(LastLineButton(popup, 0));
    ASSERT_NE(window.job, nullptr);
    // The mod stood at 1.0, so the minor goes to 1; it is written with three digits, hence
    // "1.001". The raised number is also in the mod list, as the next line shows.
    EXPECT_EQ(window.job->version, "1.001");
    EXPECT_EQ(Lamps().versionMinor, 1);
    Store::RunCallbacks();
    Frame();
    EXPECT_EQ(window.status, "success.");

    // "Cancel" during an upload abandons it; the next opening shows the choice again.
    Frame();
    Click(LastLineButton(popup, 0));
    Frame("upload_mod");
    Frame();
    Store::RunCallbacks();
    Frame();
    Click(LastLineButton(popup, 0));
    ASSERT_NE(window.job, nullptr);
    // A weak pointer shows whether anyone still owns the job without keeping it alive itself.
    const std::weak_ptr<DRM_Workshop::UploadMod> abandoned = window.job;
    Frame();
    Click(LastLineButton(popup, 0));
    EXPECT_FALSE(Open(popup)) << "\"Cancel\" is the only button while the upload runs";
    EXPECT_EQ(window.job, nullptr);
    // The store may still hold the job for an answer on its way, so the callbacks run once more
    // before it has to be gone.
    Store::RunCallbacks();
    EXPECT_TRUE(abandoned.expired());
    // Nothing of the abandoned upload may be seen in the next opening: it asks for the items again
    // and begins at progress 0.
    Frame("upload_mod");
    Frame();
    EXPECT_FALSE(window.finished);
    EXPECT_EQ(window.status, "querying mods...");
    EXPECT_EQ(window.progress, 0.0f);
}
TEST_F(ModWindowsTest, TheLocalisationCommandsAskForTheirFilesAndAnotherModsFileIsRefused)
{
    const std::string header =
        "key;russian;english;polish;german;french;italian;spanish;japanese;korean;chinese;chinese_t";
    dir.Write("mods/lamps/lang/local.csv", header + "\r\nlampT;Lampa;Lamp\r\n");
    // Section and key fit the mod "lamps", so the row "X;Y" would be taken over if the mod line
    // were ignored.
    dir.Write("bells.csv", header + "\r\nmod: bells\r\nlocal.csv\r\nlampT;X;Y\r\n");
    // Export: the first file is chosen when nothing is; OK asks where to save.
    Frame("export_locale");
    Frame();
    ASSERT_TRUE(Open("Export Localization"));
    EXPECT_EQ(WorldEditor::GetMenuModState().exportSelection, (std::vector<int32_t>{0}));
    WorldEditor::GetMenuModState().exportSelection = {1}; // "tech_locale.csv", "local.csv", ...
    dialog.answer.folder = dir.Path();
    // Given without an extension, and read back as "out.csv" below.
    dialog.answer.names = {"out"};
    Frame();
    Click(LastLineButton("Export Localization", 0));
    EXPECT_FALSE(Open("Export Localization"));
    EXPECT_EQ(dialog.patterns, (std::vector<std::string>{"*.csv"}));
    EXPECT_EQ(dir.Read("out.csv"), header + "\r\nmod: lamps\r\nlocal.csv\r\nlampT;Lampa;Lamp\r\n")
        << "the default extension is added";

    // Import: a file naming another mod opens the mismatch popup and changes nothing.
    dialog.answer.names = {"bells.csv"};
    // The dialog's folder is still the one set for the export; only the name is new.
    Frame("import_locale");
    Frame();
    EXPECT_TRUE(Open("Error!!!##mod_name_doest_match"));
    EXPECT_EQ(dir.Read("mods/lamps/lang/local.csv"), header + "\r\nlampT;Lampa;Lamp\r\n");
    // The popup's one button closes it, and the refused file has left no trace in the mod's table.
    Click(LastLineButton("Error!!!##mod_name_doest_match", 0));
    EXPECT_FALSE(Open("Error!!!##mod_name_doest_match"));
}
} // namespace
