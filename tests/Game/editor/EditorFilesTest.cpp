// The editors' files: picked files turned into stored paths (inside the mod in any letter case,
// the game's own pictures and sounds, another mod's and an outside file copied in), stored paths
// opened only inside the mod and the game's folders, the file dialog's result through a fake and
// the editor's own dialog driven headless, and the small widgets (the integer attribute field,
// the trimmed text field, the resource picker's list, keys and buttons).
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/EditorWidgets.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "framework/engXml.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs the editor's file helpers against real files. Each test works in a temporary directory laid
// out like the program's folder, with the mod lamps open and a second temporary directory for
// files elsewhere on the disk. The engine, the working directory, the open mod, the installed
// dialog and the frame pump are shared by the whole process, so SetUp and TearDown set and restore
// them around each test. Tests that draw start and shut down ImmediateGui themselves and feed it
// one frame at a time through GuiFrame.
class EditorFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = fs::current_path();
        // Relative paths such as "gfx/blocks/c.png" are resolved against the working directory, so
        // it must be the temporary one before a test asks for a path.
        fs::current_path(dir.Path());
        dir.Write("mods/lamps/gfx/blocks/a.png", "A");
        dir.Write("mods/other/gfx/b.png", "B");
        dir.Write("gfx/blocks/c.png", "C");
        dir.Write("sfx/s.ogg", "S");
        dir.Write("data/d.xml", "D");
        // Lies in the second directory, so it can only be reached by a path that leaves the data
        // root.
        outside.Write("far.png", "F");
        WorldEditor::SetOpenMod("lamps");
    }
    void TearDown() override
    {
        // A test may have installed the address of a local fake, so the pointer must be gone
        // before a later test asks for a dialog.
        FileDialogs::SetDialog(nullptr);
        // The pumps are lambdas that can hold references to a test's locals, so none may stay for
        // the next test.
        EditorFileDialog::SetFramePump(nullptr);
        WorldEditor::SetOpenMod("");
        // Leaves the temporary directory while the fixture's members still exist; they are
        // destroyed after TearDown.
        fs::current_path(m_previous);
        // The engine is a member of the fixture, so the global pointer must not outlive it.
        engSetEngine(nullptr);
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    testsupport::TempDir outside;

private:
    fs::path m_previous;
};
} // namespace

TEST_F(EditorFilesTest, PickedFilesBecomeStoredPathsAndForeignFilesAreCopiedIn)
{
    // The root comes without a trailing slash; the cases add their own.
    const std::string root = EditorModPaths::DataRoot();
    struct Case
    {
        const char* what;
        std::string picked;
        const char* subFolder;
        std::string stored;
        // The file the copy made, relative to the data root; none when empty.
        const char* copied;
    };
    // A path is judged by where it leads, not by how it begins: "mods/lamps/../other/gfx/b.png"
    // starts with the open mod's folder but names a file of the mod other, so it is copied. The
    // copied cases all have different targets, so a file left by an earlier case cannot satisfy
    // the check of a later one.
    const Case cases[] = {
        {"the mod's own file", "mods/lamps/gfx/blocks/a.png", "gfx/blocks", "%mod%/gfx/blocks/a.png", ""},
        {"other letter case", "MODS/Lamps/gfx/blocks/a.png", "gfx/blocks", "%mod%/gfx/blocks/a.png", ""},
        {"absolute inside", root + "/mods/lamps/gfx/blocks/a.png", "gfx/blocks", "%mod%/gfx/blocks/a.png", ""},
        {"the game's picture", "gfx/blocks/c.png", "gfx/blocks", "gfx/blocks/c.png", ""},
        {"the game's sound", root + "/sfx/s.ogg", "sfx", "sfx/s.ogg", ""},
        {"another mod's file", "mods/other/gfx/b.png", "gfx/blocks", "%mod%/gfx/blocks/b.png",
         "mods/lamps/gfx/blocks/b.png"},
        {"climbing out of the mod", "mods/lamps/../other/gfx/b.png", "gfx/item_icons", "%mod%/gfx/item_icons/b.png",
         "mods/lamps/gfx/item_icons/b.png"},
        {"a file outside the game", outside / "far.png", "gfx/item_icons", "%mod%/gfx/item_icons/far.png",
         "mods/lamps/gfx/item_icons/far.png"},
        {"the game's data folder is not a picture folder", "data/d.xml", "sfx", "%mod%/sfx/d.xml",
         "mods/lamps/sfx/d.xml"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToModFilePath(c.picked, c.subFolder), c.stored) << c.what;
        if (*c.copied)
        {
            EXPECT_TRUE(fs::is_regular_file(dir / c.copied)) << c.what;
        }
    }
    // Nothing but the foreign files was copied into the mod.
    EXPECT_FALSE(fs::exists(dir / "mods/lamps/gfx/blocks/c.png"));
    // The loop has already put b.png in this place, so the call meets an existing target and must
    // still answer the plain name. The same holds for far.png on the next line.
    EXPECT_EQ(WorldEditor::ToModBlockImagePath("mods/other/gfx/b.png"), "%mod%/gfx/blocks/b.png");
    EXPECT_EQ(ToModItemIconPath(outside / "far.png"), "%mod%/gfx/item_icons/far.png");
    // The game's own data edited: the copy lands in the data root's sub-folder.
    WorldEditor::SetOpenMod("");
    // The stored text is the same as with a mod open; only the folder that %mod% stands for has
    // changed, which is why the file itself is checked too.
    EXPECT_EQ(ToModFilePath(outside / "far.png", "gfx/item_icons"), "%mod%/gfx/item_icons/far.png");
    EXPECT_TRUE(fs::is_regular_file(dir / "gfx/item_icons/far.png"));
}

TEST_F(EditorFilesTest, StoredPathsOpenOnlyInsideTheModAndTheGamesFolders)
{
    fs::create_directories(dir / "mods/lamps/gfx");
    // Makes far.png reachable by a path that looks as if it stays inside the mod; only following
    // the link shows that it leads out.
    fs::create_directory_symlink(outside.Path(), dir / "mods/lamps/gfx/link");
    struct Case
    {
        const char* what;
        const char* mod;
        const char* stored;
        const char* opened;
    };
    // An empty result means refused. The place is checked, not the existence: gfx/none.png is
    // missing and still resolves. The letter case of the stored text is kept. In
    // "gfx/../../far.png" the first ".." returns to the root and the second leaves it, so an
    // allowed first folder is not enough, and a file directly in the root, like readme.txt, lies
    // in none of the allowed folders.
    const Case cases[] = {
        {"the mod's picture", "lamps", "%mod%/gfx/blocks/a.png", "mods/lamps/gfx/blocks/a.png"},
        {"the mod's folder in other letters", "lamps", "MODS/Lamps/gfx/blocks/a.png", "MODS/Lamps/gfx/blocks/a.png"},
        {"a missing file of the mod", "lamps", "%mod%/gfx/none.png", "mods/lamps/gfx/none.png"},
        {"the game's picture", "lamps", "gfx/blocks/c.png", "gfx/blocks/c.png"},
        {"the game's sound", "lamps", "sfx/s.ogg", "sfx/s.ogg"},
        {"the game's data", "lamps", "data/d.xml", "data/d.xml"},
        {"the game's data edited", "", "%mod%/gfx/blocks/c.png", "gfx/blocks/c.png"},
        {"nothing", "lamps", "", ""},
        {"absolute", "lamps", "/etc/passwd", ""},
        {"climbing out of the mod", "lamps", "%mod%/../other/gfx/b.png", ""},
        {"climbing out of the game", "lamps", "gfx/../../far.png", ""},
        {"another mod", "lamps", "mods/other/gfx/b.png", ""},
        {"the root of the game", "lamps", "readme.txt", ""},
        {"through a link that leads out", "lamps", "%mod%/gfx/link/far.png", ""},
        {"a mod's folder while the game is edited", "", "mods/lamps/gfx/blocks/a.png", ""},
    };
    for (const Case& c : cases)
    {
        // The open mod and the argument of the call below are kept equal, so a case means the same
        // whichever of the two is read.
        WorldEditor::SetOpenMod(c.mod);
        EXPECT_EQ(EditorModPaths::ResolveStoredPath(c.stored, c.mod), c.opened) << c.what;
    }
}

namespace
{
// Answers with a set choice and remembers what it was asked.
class FakeDialog : public IFileDialog
{
public:
    // The choice is filled in even for a cancel, so the cancel case proves that the caller goes by
    // the return value and not by the names it finds.
    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override
    {
        asked = request;
        choice = answer;
        return !cancel;
    }
    FileDialogRequest asked;
    FileDialogChoice answer;
    bool cancel = false;
};

// Pairs of a label and a pattern list, each ended by a null, with one more null after the last
// pair. The length must be given, since a string built from the pointer alone would stop at the
// first null. It counts 17+1, 5+1, 9+1 and 11+1 characters, the extra null and the literal's own
// terminator: 48.
const std::u16string kCsvFilter(u"CSV Files (*.csv)\0*.csv\0All (*.*)\0*.txt;*.log\0\0", 48);
} // namespace

TEST_F(EditorFilesTest, TheDialogsAnswerHasTheCallersForm)
{
    FakeDialog fake;
    FileDialogs::SetDialog(&fake);
    struct Case
    {
        const char* what;
        bool cancel;
        std::vector<std::string> names;
        bool multiSelect;
        bool save;
        std::string result;
    };
    // Several files come back as full paths joined by ";". The default extension is added only
    // when saving and only to a name that has none: "texts" becomes "texts.csv" and "texts.txt"
    // stays. The dot that starts ".csv" does not count as the start of an extension, so that name
    // becomes ".csv.csv".
    const Case cases[] = {
        {"a cancel", true, {"a.csv"}, false, false, ""},
        {"one file", false, {"a.csv"}, false, false, "/f/a.csv"},
        {"one file of a multi-select", false, {"a.ogg"}, true, false, "/f/a.ogg"},
        {"two files", false, {"a.ogg", "b.ogg"}, true, false, "/f/a.ogg;/f/b.ogg"},
        {"a save without extension", false, {"texts"}, false, true, "/f/texts.csv"},
        {"a save with one", false, {"texts.txt"}, false, true, "/f/texts.txt"},
        {"a save of a dot name", false, {".csv"}, false, true, "/f/.csv.csv"},
        {"no names", false, {}, false, false, ""},
    };
    for (const Case& c : cases)
    {
        fake.cancel = c.cancel;
        fake.answer = FileDialogChoice{"/f", c.names};
        EXPECT_EQ(WorldEditor::ShowFileDialog("/start", kCsvFilter, u"csv", c.multiSelect, c.save), c.result) << c.what;
        EXPECT_EQ(fake.asked.multiSelect, c.multiSelect);
        EXPECT_EQ(fake.asked.save, c.save);
    }
    // The fake keeps only its last request; the folder, filter and extension are the same for all
    // cases, so one check after the loop is enough.
    EXPECT_EQ(fake.asked.initialFolder, "/start");
    // The patterns of both filter entries end up in one list: the labels are dropped and
    // "*.txt;*.log" is split at the semicolon.
    EXPECT_EQ(fake.asked.patterns, (std::vector<std::string>{"*.csv", "*.txt", "*.log"}));
    EXPECT_EQ(fake.asked.defaultExtension, "csv");
    EXPECT_TRUE(FileDialogs::Matches("Lang.CSV", "*.csv"));
    // The "?" takes the 1 and the "*" takes ogg.
    EXPECT_TRUE(FileDialogs::Matches("a1.ogg", "a?.*"));
    // The pattern must cover the whole name; ".csv" in the middle is not enough.
    EXPECT_FALSE(FileDialogs::Matches("a.csv.bak", "*.csv"));
}

TEST_F(EditorFilesTest, TheOwnDialogListsPicksAndConfirms)
{
    // B.OGG differs from the pattern only in letter case and is listed. notes.txt does not match,
    // .hidden.ogg matches but is left out for its leading dot, and c.ogg shows only once its
    // folder is entered.
    outside.Write("a.ogg", "");
    outside.Write("B.OGG", "");
    outside.Write("notes.txt", "");
    outside.Write(".hidden.ogg", "");
    outside.Write("sub/c.ogg", "");
    EditorFileDialog dialog;
    FileDialogRequest request;
    request.initialFolder = outside.Path();
    request.patterns = {"*.ogg"};
    request.multiSelect = true;
    dialog.Open(request);
    EXPECT_EQ(dialog.Folders(), std::vector<std::string>{"sub"});
    // Upper-case letters sort before lower-case ones here, so B.OGG comes before a.ogg.
    EXPECT_EQ(dialog.Files(), (std::vector<std::string>{"B.OGG", "a.ogg"}));
    // Nothing picked: nothing to confirm.
    EXPECT_FALSE(dialog.Confirm());
    dialog.Pick("a.ogg", false);
    // With true the file joins the one picked before, so both are confirmed.
    dialog.Pick("B.OGG", true);
    ASSERT_TRUE(dialog.Confirm());
    // The names come in the order of the list, B.OGG first, although a.ogg was picked first.
    EXPECT_EQ(FileDialogs::Result(request, dialog.Choice()), outside.Path() + "/B.OGG;" + outside.Path() + "/a.ogg");

    // A picked file taken away again; a single pick comes back as the file, not the folder.
    dialog.Open(request);
    dialog.Pick("a.ogg", false);
    dialog.Pick("B.OGG", true);
    dialog.Pick("B.OGG", true);
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(FileDialogs::Result(request, dialog.Choice()), outside.Path() + "/a.ogg");

    // Opening: a typed name must be an existing file of the folder.
    request.multiSelect = false;
    dialog.Open(request);
    dialog.SetTypedName("missing.ogg");
    // A refused confirm leaves the dialog usable; the steps below go on with the same opening.
    EXPECT_FALSE(dialog.Confirm());
    // c.ogg exists only in sub, so the confirm below shows that a typed name is looked up in the
    // folder entered last, not in the one the dialog started in.
    dialog.EnterFolder(outside / "sub");
    EXPECT_EQ(dialog.Files(), std::vector<std::string>{"c.ogg"});
    dialog.SetTypedName("c.ogg");
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(FileDialogs::Result(request, dialog.Choice()), outside.Path() + "/sub/c.ogg");

    // Saving: a new name, never one that leaves the folder; the start folder falls back to the
    // working folder when it is none.
    request.save = true;
    // The patterns still say *.ogg, so the ".csv" expected at the end can only come from this
    // extension.
    request.defaultExtension = "csv";
    request.initialFolder = outside / "no such folder";
    dialog.Open(request);
    EXPECT_EQ(dialog.Folder(), EditorModPaths::DataRoot());
    // The first name would climb out of the folder, the second would go into another one and the
    // last names no file at all.
    for (const char* refused : {"../up", "a/b", ""})
    {
        dialog.SetTypedName(refused);
        EXPECT_FALSE(dialog.Confirm()) << refused;
    }
    dialog.SetTypedName("texts");
    ASSERT_TRUE(dialog.Confirm());
    EXPECT_EQ(FileDialogs::Result(request, dialog.Choice()), EditorModPaths::DataRoot() + "/texts.csv");
}

namespace
{
// Key codes in the form ImmediateGui::SetKey takes.
constexpr int32_t kEnter = 0x0D;
constexpr int32_t kEscape = 0x1B;

// A headless GUI frame with the given keys held.
void GuiFrame(const std::function<void()>& draw, std::vector<int32_t> keys = {}, ImVec2 pointer = ImVec2(1, 1),
              bool down = false)
{
    // The keys go down before NewFrame, so this frame sees them, and up after EndFrame, so the
    // next one sees the release: one call makes a whole key press. The mouse button instead stays
    // as set until the next call, so a click takes one call with down true and another with false.
    for (int32_t key : keys)
        ImmediateGui::SetKey(key, true);
    ImmediateGui::SetMouseButton(0, down);
    // The fixed step of 0.016 seconds is the only clock the GUI gets, so the time between two
    // clicks is counted in frames.
    ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                           false, false, vec2i(800, 600));
    draw();
    ImmediateGui::EndFrame();
    for (int32_t key : keys)
        ImmediateGui::SetKey(key, false);
}
} // namespace

TEST_F(EditorFilesTest, TheOwnDialogRunsItsFramesUntilConfirmedOrCancelled)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    outside.Write("a.csv", "");
    // No test leaves a dialog installed, so this is the editor's own. The cast to a reference
    // throws if it is another type, which fails the test at once.
    auto& own = dynamic_cast<EditorFileDialog&>(FileDialogs::Dialog());
    // Each case scripts the frames: what happens in frame n, by the keys pressed and a name typed.
    struct Case
    {
        const char* what;
        bool save;
        // Called as an argument of GuiFrame, so it runs before the frame is drawn. A name can only
        // be typed from here, because ShowFileDialog does not return until the dialog has ended.
        std::function<std::vector<int32_t>(int32_t frame)> keys;
        std::string result;
    };
    int32_t frames = 0;
    const Case cases[] = {
        {"Escape cancels", false,
         [](int32_t f) { return f == 2 ? std::vector<int32_t>{kEscape} : std::vector<int32_t>{}; }, ""},
        {"Enter opens the typed file", false,
         [&](int32_t f) {
             if (f == 1)
                 own.SetTypedName("a.csv");
             return f == 2 ? std::vector<int32_t>{kEnter} : std::vector<int32_t>{};
         },
         outside.Path() + "/a.csv"},
        {"Enter saves with the extension", true,
         [&](int32_t f) {
             if (f == 1)
                 own.SetTypedName("new");
             return f == 3 ? std::vector<int32_t>{kEnter} : std::vector<int32_t>{};
         },
         outside.Path() + "/new.csv"},
    };
    for (const Case& c : cases)
    {
        // Both the pump's limit and the check after the call go by this count, so each case starts
        // from zero.
        frames = 0;
        EditorFileDialog::SetFramePump([&](const std::function<void()>& draw) {
            ++frames;
            GuiFrame(draw, c.keys(frames));
            // The limit ends a dialog that ignores its key, which would otherwise loop forever.
            // The check below for fewer than 10 frames then tells an end by the key, in frame 2 or
            // 3, from an end by this limit.
            return frames < 50;
        });
        EXPECT_EQ(WorldEditor::ShowFileDialog(outside.Path(), kCsvFilter, u"csv", false, c.save), c.result) << c.what;
        EXPECT_LT(frames, 10) << c.what;
    }
    // A program that can run no frame cancels the dialog; without a pump there is no dialog.
    EditorFileDialog::SetFramePump([](const std::function<void()>&) { return false; });
    EXPECT_EQ(WorldEditor::ShowFileDialog(outside.Path(), kCsvFilter, u"csv", false, false), "");
    EditorFileDialog::SetFramePump(nullptr);
    EXPECT_EQ(WorldEditor::ShowFileDialog(outside.Path(), kCsvFilter, u"csv", false, false), "");
    ImmediateGui::Shutdown();
}

TEST_F(EditorFilesTest, TheIntegerAttributeFieldReadsLeadingDigitsAndWritesTheNewNumber)
{
    engXml document;
    document.AddDeclaration("root");
    engXmlNode element = document.GetRoot().AddChild("resource");
    struct Case
    {
        const char* text;
        int32_t shown;
    };
    // Leading blanks are skipped, a sign is accepted and reading stops at the first character that
    // is no digit: "12abc" gives 12. Text without leading digits gives 0, and a number too large
    // for 32 bits gives the largest one, 2147483647.
    for (const Case& c : {Case{"12abc", 12}, Case{"-7", -7}, Case{"abc", 0}, Case{"", 0}, Case{" 40", 40},
                          Case{"99999999999", 2147483647}})
    {
        element.SetAttribute("shop_count", c.text);
        EXPECT_EQ(LeadingAttributeInt(element, "shop_count"), c.shown) << c.text;
    }
    // A missing attribute reads like an empty one.
    EXPECT_EQ(LeadingAttributeInt(element, "absent"), 0);

    // The field's "+" button writes the integer text of the new value.
    ASSERT_TRUE(ImmediateGui::Setup());
    // Shown as 12, so one press of "+" must store "13"; the letters are lost because the number
    // replaces the whole text.
    element.SetAttribute("shop_count", "12abc");
    bool changed = false;
    ImVec2 plus;
    const auto draw = [&]() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        const ImVec2 start = ImGui::GetCursorScreenPos();
        // Collected over all frames, since the change is reported only in the frame where it
        // happens.
        changed |= IntAttributeField("Count", element, "shop_count", 200);
        const float button = ImGui::GetFrameHeight();
        // The "+" button is a square as high as the frame, at the right end of the 200 pixel wide
        // field. With a frame height of 20 its middle would lie 190 pixels right of the start and
        // 10 below it.
        plus = ImVec2(start.x + 200.0f - button / 2.0f, start.y + button / 2.0f);
        ImGui::End();
    };
    // The first frame only finds out where the button is. The pointer then moves onto it, presses
    // and releases, each in its own frame.
    GuiFrame(draw);
    GuiFrame(draw, {}, plus);
    GuiFrame(draw, {}, plus, true);
    GuiFrame(draw, {}, plus);
    EXPECT_TRUE(changed);
    std::string text;
    element.GetAttribute("shop_count", text);
    EXPECT_EQ(text, "13");
    ImmediateGui::Shutdown();
}

TEST_F(EditorFilesTest, TheTrimmedTextFieldStoresTheTextTrimmedBeforeItIsDrawn)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    std::string text = " \tstone lamp\r\n";
    // Starts as true, so false afterwards must come from EditText: the trimming alone is not
    // reported as an edit.
    bool edited = true;
    GuiFrame([&]() { edited = WorldEditor::EditText("desc", text, 100.0f, true); });
    EXPECT_FALSE(edited);
    EXPECT_EQ(text, "stone lamp");
    // Text made only of line breaks leaves nothing after the trimming.
    std::string blank = "\n\n";
    GuiFrame([&]() { WorldEditor::EditText("blank", blank, 0.0f, false); });
    EXPECT_EQ(blank, "");
    ImmediateGui::Shutdown();
}

namespace
{
// An empty mod marks an entry of the base game.
Editor::SimpleResourceData PickerEntry(const char* name, const char* title, const char* mod)
{
    Editor::SimpleResourceData entry;
    entry.name = name;
    entry.title = title;
    entry.mod = mod;
    return entry;
}
} // namespace

TEST_F(EditorFilesTest, ThePickerListsTheBaseGameAndTheOpenModByAFilterOnIdAndTitle)
{
    struct Case
    {
        const char* what;
        Editor::SimpleResourceData entry;
        const char* filter;
        bool listed;
    };
    // The mod is checked besides the filter, so an entry of the mod other stays hidden even when
    // "iron" matches it. The two cases in other letters match by one field each: "iron_ore" titled
    // "Ore" only by its id, "ore_1" titled "Iron Ore" only by its title.
    const Case cases[] = {
        {"base game, no filter", PickerEntry("iron_ore", "Iron Ore", ""), "", true},
        {"the open mod", PickerEntry("lamp", "Lamp", "lamps"), "", true},
        {"another mod", PickerEntry("lamp", "Lamp", "other"), "", false},
        {"another mod matching", PickerEntry("iron", "Iron", "other"), "iron", false},
        {"id in other letters", PickerEntry("iron_ore", "Ore", ""), "IRON", true},
        {"title in other letters", PickerEntry("ore_1", "Iron Ore", ""), "iRoN", true},
        {"neither", PickerEntry("coal", "Coal", ""), "iron", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorldEditor::PickerListsEntry(c.entry, c.filter), c.listed) << c.what;
}

TEST_F(EditorFilesTest, ThePickerAcceptsWithEnterAndDoubleClickAndCancelsWithEscape)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    Ref<WorldEditor> editor(new WorldEditor());
    // The group of the open mod comes first, so the lamp is the top row; the search by clicks
    // further down relies on it.
    editor->resourceGroups = {{"lamps", {PickerEntry("lamp", "Lamp", "lamps")}},
                              {"", {PickerEntry("iron", "Iron", ""), PickerEntry("coal", "Coal", "")}}};
    WorldEditor::ResourcePickerState& picker = WorldEditor::GetResourcePicker();
    // The state belongs to no single editor object and could still hold a selection from earlier
    // use, so it is reset here.
    picker = WorldEditor::ResourcePickerState();
    std::string accepted;
    bool open = false;
    const auto draw = [&](bool openNow) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        // Dear ImGui builds a popup's id from the window it is opened in, so this must be called
        // inside the same window that draws the picker.
        if (openNow)
            ImGui::OpenPopup("Select resource");
        // The id is answered only when one is accepted and is empty otherwise; it is kept in
        // accepted so that later frames do not wipe it.
        const std::string id = editor->ResourcePicker("Select resource");
        if (!id.empty())
            accepted = id;
        open = ImGui::IsPopupOpen("Select resource");
        ImGui::End();
    };
    // No selection: Enter accepts nothing.
    GuiFrame([&]() { draw(true); });
    GuiFrame([&]() { draw(false); }, {kEnter});
    EXPECT_TRUE(open);
    EXPECT_EQ(accepted, "");
    // A selection (a reopened picker keeps it): Enter accepts it and closes.
    picker.selected = "coal";
    GuiFrame([&]() { draw(false); });
    GuiFrame([&]() { draw(false); }, {kEnter});
    EXPECT_EQ(accepted, "coal");
    GuiFrame([&]() { draw(false); });
    EXPECT_FALSE(open);
    // Escape closes without a result; the selection stays for the next opening.
    accepted.clear();
    GuiFrame([&]() { draw(true); });
    GuiFrame([&]() { draw(false); }, {kEscape});
    GuiFrame([&]() { draw(false); });
    EXPECT_FALSE(open);
    EXPECT_EQ(accepted, "");
    EXPECT_EQ(picker.selected, "coal");
    // A double click on the first row (the open mod's lamp) selects it and accepts it.
    GuiFrame([&]() { draw(true); });
    // Gives the popup a frame to lay out its list before the list's window is looked up and
    // measured.
    GuiFrame([&]() { draw(false); });
    // Dear ImGui names a child window after its parent, a slash and its own name, so this prefix
    // finds the list and not the popup around it.
    ImGuiWindow* list = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (std::string(window->Name).find("Select resource/") == 0)
            list = window;
    ASSERT_NE(list, nullptr);
    // The first row lies below its group's header: found by clicking down the list until the
    // lamp is selected; a second click there makes the double click.
    picker.selected.clear();
    ImVec2 row(list->Pos.x + 20.0f, list->DC.CursorStartPos.y);
    // Tries a point every 4 pixels over 120 pixels, so at most 30 of them. The 30 idle frames
    // after each click last 0.48 seconds, longer than Dear ImGui's default double click time of
    // 0.3 seconds.
    for (; picker.selected != "lamp" && row.y < list->DC.CursorStartPos.y + 120.0f; row.y += 4.0f)
    {
        GuiFrame([&]() { draw(false); }, {}, row, true);
        GuiFrame([&]() { draw(false); }, {}, row, false);
        // Far enough apart in time not to count as a double click.
        for (int i = 0; i < 30; ++i)
            GuiFrame([&]() { draw(false); }, {}, row, false);
    }
    ASSERT_EQ(picker.selected, "lamp");
    // A single click selects but does not accept.
    EXPECT_EQ(accepted, "");
    // The loop still adds its step after the click that selected the lamp, so the point that hit
    // the row lies 4 pixels higher.
    row.y -= 4.0f;
    // The two presses are only two frames, 0.032 seconds, apart and count as a double click. The
    // id arrives with the second press, without a release.
    GuiFrame([&]() { draw(false); }, {}, row, true);
    GuiFrame([&]() { draw(false); }, {}, row, false);
    GuiFrame([&]() { draw(false); }, {}, row, true);
    EXPECT_EQ(accepted, "lamp");
    EXPECT_EQ(picker.selected, "lamp");
    ImmediateGui::Shutdown();
}

TEST_F(EditorFilesTest, TheRefreshButtonTellsItsClickAndExplainsItselfWhileHovered)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    bool clicked = false;
    ImVec2 middle;
    const auto draw = [&]() {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        const ImVec2 start = ImGui::GetCursorScreenPos();
        clicked |= RefreshListButton("sounds");
        // Only the left edge of the button is known here, not its width, so the point stays 5
        // pixels inside that edge.
        middle = ImVec2(start.x + 5.0f, start.y + ImGui::GetFrameHeight() / 2.0f);
        ImGui::End();
    };
    // The first frame only finds the button; the next two rest the pointer on it without a press,
    // which must bring up the tooltip but no click.
    GuiFrame(draw);
    GuiFrame(draw, {}, middle);
    GuiFrame(draw, {}, middle);
    bool tooltip = false;
    // Dear ImGui keeps windows in this list after they stop being drawn, so the name alone is not
    // enough and the window must also be active.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        tooltip |= std::string(window->Name).find("##Tooltip") == 0 && window->Active;
    EXPECT_TRUE(tooltip);
    EXPECT_FALSE(clicked);
    // Press and release come in two frames with the pointer left on the button, to make one full
    // click.
    GuiFrame(draw, {}, middle, true);
    GuiFrame(draw, {}, middle, false);
    EXPECT_TRUE(clicked);
    ImmediateGui::Shutdown();
}
