// The collection editor's own files read and written (short rows, empty lines, elements of other
// names, empty lists), "Save" touching only the changed collections, and the window driven
// headless: its tabs, "has changes!" gone after "Save" also when a write fails, and "Close".
#include "Source/Game/tools/CollectionEditor.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/tools/TabBar.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
// The full twelve-column heading. Saving writes it whatever heading the file had before, so the
// tests compare whole files against it.
const std::string kTechHeader =
    "key;russian;english;polish;german;french;italian;spanish;japanese;korean;chinese;chinese_t";

// Kept apart from the host because the editor takes ownership of its host; the tests read the
// counts here, from the fixture.
struct CollectionHostCalls
{
    int animationsSaved = 0;
    int soundsSaved = 0;
    int titlesReloaded = 0;
    int animationsReread = 0;
};

// Stands in for the game around the editor. Only the folders are really made on disk; saving
// animations or sounds, reloading titles and rereading animations just raise a counter.
class FakeCollectionHost : public ICollectionEditorHost
{
public:
    FakeCollectionHost(CollectionHostCalls& calls, std::string mod) : m_calls(calls), m_mod(std::move(mod))
    {
        m_sources.FindPackages(String(m_mod), false);
    }
    std::string OpenModName() const override { return m_mod; }
    const ModDataSources& PackageSources() const override { return m_sources; }
    // Makes the parent folders only, never the file itself, so whether the file appears depends on
    // the editor's own write.
    void PrepareFolders(const std::string& file) override
    {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    }
    void SaveAnimations() override { ++m_calls.animationsSaved; }
    void SaveSounds() override { ++m_calls.soundsSaved; }
    void ReloadTechnologyTitles() override { ++m_calls.titlesReloaded; }
    void RereadChangedAnimations() override { ++m_calls.animationsReread; }

private:
    // A reference into the fixture, so the counters must outlive the editor that owns this host.
    // They do: each editor is a local of a test body and is gone before the fixture's members.
    CollectionHostCalls& m_calls;
    std::string m_mod;
    ModDataSources m_sources;
};

class CollectionEditorTest : public ::testing::Test
{
protected:
    // The editor's paths, such as "mods/lamps/data/remove_items.txt", are relative, so the
    // temporary folder has to be the current one before a test makes an editor. The previous
    // folder is remembered first, as it can't be asked for after the change.
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
    }
    // Runs after the test body's locals are destroyed, so no editor is left when the GUI and the
    // engine go. The GUI is shut down only for the tests that set it up. Leaving the temporary
    // folder here comes before its removal with the fixture's members; some platforms refuse to
    // delete a current directory.
    void TearDown() override
    {
        if (ImmediateGui::IsReady())
            ImmediateGui::Shutdown();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    std::unique_ptr<CollectionEditor> Make(const std::string& mod = "lamps")
    {
        return std::make_unique<CollectionEditor>(std::make_unique<FakeCollectionHost>(calls, mod));
    }
    // Ends each line with CR LF, the last one too. An empty string becomes an empty line: {"a",
    // ""} gives "a\r\n\r\n".
    static std::string Crlf(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text;
    }

    // Registered by address in SetUp, which is why TearDown sets the engine back to null before
    // this member dies.
    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    CollectionHostCalls calls;

private:
    std::filesystem::path m_previous;
};

TEST_F(CollectionEditorTest, ANewEditorStartsEmptyWithTheBeltAtFifty)
{
    const auto editor = Make();
    EXPECT_FALSE(editor->HasChanges());
    EXPECT_EQ(editor->SelectedAnimation, -1);
    EXPECT_TRUE(editor->SelectedBone.empty() && editor->EventLog.empty());
    EXPECT_TRUE(editor->TechnologyRows.empty() && editor->RemovedItems.empty() && editor->InitialEquipment.empty());
    EXPECT_FALSE(editor->ShowBelt);
    EXPECT_EQ(editor->BeltOffset, 0.0f);
    EXPECT_EQ(editor->BeltSpeed, 50.0f);
    EXPECT_EQ(editor->PackageFile(CollectionEditor::kRemovedItemsKind), "mods/lamps/data/remove_items.txt");
    EXPECT_EQ(editor->PackageFile(CollectionEditor::kInitialEquipmentKind), "mods/lamps/data/initial_equipment.xml");
    EXPECT_EQ(editor->TechnologyTextsPath(), "mods/lamps/lang/tech_locale.csv");
}

TEST_F(CollectionEditorTest, TechnologyRowsKeepTheirColumnCountsAndEmptyLines)
{
    // Covers a short heading, an empty line, rows of different lengths and a last line ended by a
    // bare LF. The axe row has five semicolons and gives five cells, since nothing after the last
    // semicolon makes no sixth.
    dir.Write("mods/lamps/lang/tech_locale.csv", "key;russian;english\r\naxe;Topor;Axe;;;\r\n\r\nsaw;Pila\r\nbow\n");
    const auto editor = Make();
    editor->TechnologiesChanged = true;
    editor->LoadTechnologyTexts();
    // Loading clears the flag, because the rows now match the file and there is nothing to save.
    EXPECT_FALSE(editor->TechnologiesChanged);
    using Rows = std::vector<std::vector<std::string>>;
    EXPECT_EQ(editor->TechnologyRows, (Rows{{"axe", "Topor", "Axe", "", ""}, {}, {"saw", "Pila"}, {"bow"}}));
    ASSERT_TRUE(editor->SaveTechnologyTexts());
    EXPECT_EQ(dir.Read("mods/lamps/lang/tech_locale.csv"),
              Crlf({kTechHeader, "axe;Topor;Axe;;", "", "saw;Pila", "bow"}))
        << "the header is the full one; each row keeps its own columns";

    // A row that is not in the file shows that loading replaces the list: four rows afterwards,
    // not five.
    editor->TechnologyRows = {{"x"}};
    editor->LoadTechnologyTexts();
    EXPECT_EQ(editor->TechnologyRows.size(), 4u) << "read back as written";
    const auto other = Make("bells");
    other->LoadTechnologyTexts();
    EXPECT_TRUE(other->TechnologyRows.empty()) << "a missing file leaves the list empty";
}

TEST_F(CollectionEditorTest, RemovedItemsKeepEmptyLinesAndAnEmptyListWritesNothing)
{
    // The empty line in the middle is an entry of its own, while the final line break adds none:
    // three entries.
    dir.Write("mods/lamps/data/remove_items.txt", "stone\r\n\r\nwood\n");
    const auto editor = Make();
    editor->LoadRemovedItems();
    EXPECT_EQ(editor->RemovedItems, (std::vector<std::string>{"stone", "", "wood"}));
    editor->RemovedItems.push_back("iron");
    editor->RemovedItemsChanged = true;
    editor->Save();
    EXPECT_EQ(dir.Read("mods/lamps/data/remove_items.txt"), Crlf({"stone", "", "wood", "iron"}));
    EXPECT_FALSE(editor->RemovedItemsChanged);

    // Saving an empty list skips the write but still clears the flag, so the old four lines stay
    // on disk and the editor reports no changes.
    editor->RemovedItems.clear();
    editor->RemovedItemsChanged = true;
    editor->Save();
    EXPECT_EQ(dir.Read("mods/lamps/data/remove_items.txt"), Crlf({"stone", "", "wood", "iron"}))
        << "an emptied list leaves the file";
    EXPECT_FALSE(editor->HasChanges());
}

TEST_F(CollectionEditorTest, InitialEquipmentReadsEveryElementFromTheFirstEquipAndWritesItsAttributesInOrder)
{
    // The note before the first equip is passed over, while the gift after it counts. The levels
    // text "1, 2,,3" has a space and an empty piece: the space is trimmed and the empty piece
    // dropped, leaving 1, 2 and 3.
    dir.Write("mods/lamps/data/initial_equipment.xml",
              "<root><note/><equip name=\"axe\" levels=\"1, 2,,3\" include=\"all\" slot=\"4\" count=\"2\" "
              "enable_recipe=\"true\"/><gift name=\"bread\"/></root>");
    const auto editor = Make();
    editor->LoadInitialEquipment();
    ASSERT_EQ(editor->InitialEquipment.size(), 2u) << "the element of another name is an entry too";
    const CollectionEditor::InitialEquipEntry& axe = editor->InitialEquipment[0];
    EXPECT_EQ(axe.name, "axe");
    EXPECT_EQ(axe.levels, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(axe.include, (std::vector<std::string>{"all"}));
    EXPECT_TRUE(axe.exclude.empty());
    EXPECT_EQ(axe.slot, 4);
    EXPECT_EQ(axe.count, 2);
    EXPECT_TRUE(axe.enableRecipe);
    const CollectionEditor::InitialEquipEntry& bread = editor->InitialEquipment[1];
    EXPECT_EQ(bread.name, "bread");
    // The gift has only a name, so these are the defaults for absent attributes: slot -1, count 1,
    // no recipe.
    EXPECT_EQ(bread.slot, -1);
    EXPECT_EQ(bread.count, 1);
    EXPECT_FALSE(bread.enableRecipe);

    editor->InitialEquipmentChanged = true;
    editor->Save();
    const std::string written = dir.Read("mods/lamps/data/initial_equipment.xml");
    EXPECT_NE(written.find("standalone=\"yes\""), std::string::npos) << written;
    EXPECT_NE(written.find("<equip name=\"axe\" levels=\"1,2,3\" include=\"all\" exclude=\"\" slot=\"4\" count=\"2\" "
                           "enable_recipe=\"true\""),
              std::string::npos)
        << written;
    // The defaults are written out in full, and the former gift becomes an equip: an entry doesn't
    // keep the element name it was read from.
    EXPECT_NE(written.find("<equip name=\"bread\" levels=\"\" include=\"\" exclude=\"\" slot=\"-1\" count=\"1\" "
                           "enable_recipe=\"false\""),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("gift"), std::string::npos);

    // Unlike the removed items, an emptied equipment list is written, replacing the old entries
    // with a bare root.
    editor->InitialEquipment.clear();
    editor->InitialEquipmentChanged = true;
    editor->Save();
    editor->LoadInitialEquipment();
    EXPECT_TRUE(editor->InitialEquipment.empty()) << "an empty list gives a root without children";
    EXPECT_NE(dir.Read("mods/lamps/data/initial_equipment.xml").find("<root"), std::string::npos);
}

TEST_F(CollectionEditorTest, SaveTouchesOnlyTheChangedCollections)
{
    // The one-column heading is a marker: a rewrite would replace it with the full heading, so
    // finding it unchanged proves the file was left alone.
    dir.Write("mods/lamps/lang/tech_locale.csv", "key\r\naxe;;Axe\r\n");
    const auto editor = Make();
    editor->Save();
    // The counters only go up, so a sum of zero means each of them is zero.
    EXPECT_EQ(calls.animationsSaved + calls.soundsSaved + calls.titlesReloaded, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/lamps/data/initial_equipment.xml"));
    EXPECT_EQ(dir.Read("mods/lamps/lang/tech_locale.csv"), "key\r\naxe;;Axe\r\n") << "nothing set, nothing written";

    editor->AnimationsChanged = true;
    editor->Save();
    EXPECT_EQ(calls.animationsSaved, 1);
    EXPECT_EQ(calls.soundsSaved, 0);
    editor->SoundsChanged = true;
    editor->TechnologiesChanged = true;
    editor->Save();
    EXPECT_EQ(calls.soundsSaved, 1);
    EXPECT_EQ(calls.titlesReloaded, 1);
    // This editor never loaded the file, so its list is empty and saving leaves just the heading;
    // the axe row is gone. An empty technology list is written, unlike an empty list of removed
    // items.
    EXPECT_EQ(dir.Read("mods/lamps/lang/tech_locale.csv"), kTechHeader + "\r\n") << "the rows of the editor, none read";
    EXPECT_FALSE(editor->HasChanges());
}

TEST_F(CollectionEditorTest, TheWindowShowsItsTabsAndHasChangesUntilSavedAlsoWhenAWriteFails)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    const auto editor = Make();
    // A folder where the file should be: the write fails.
    std::filesystem::create_directories(dir / "mods/lamps/data/initial_equipment.xml");
    bool closed = false;
    bool open = false;
    // Runs one whole GUI frame. The button state is set before the frame starts so that this frame
    // sees it, and the popup is opened inside the frame, just before the editor draws it.
    const auto frame = [&](ImVec2 pointer, bool down, bool open) {
        ImmediateGui::SetMouseButton(0, down);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, vec2i(1600, 1000));
        if (open)
            ImGui::OpenPopup(CollectionEditor::kPopupName);
        closed = editor->Draw();
        open = ImGui::IsPopupOpen(CollectionEditor::kPopupName);
        ImmediateGui::EndFrame();
    };
    // Hover, press and release take a frame each, as a button normally fires on release over it.
    // Afterwards "closed" holds what the release frame returned.
    const auto click = [&](ImVec2 at) {
        frame(at, false, false);
        frame(at, true, false);
        frame(at, false, false);
    };
    // The first frame opens the popup and the second lets it settle. The pointer at (1, 1) lies
    // outside the window, so it touches no button.
    frame(ImVec2(1, 1), false, true);
    frame(ImVec2(1, 1), false, false);
    const ImGuiWindow* window = ImGui::FindWindowByName(CollectionEditor::kPopupName);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Size.x, 1300.0f);
    EXPECT_EQ(window->Size.y, 800.0f);
    // (1600 - 1300) / 2 = 150.
    EXPECT_EQ(window->Pos.x, 150.0f) << "centred";
    TabBar* bar = getCurrentTabBar();
    ASSERT_NE(bar, nullptr);

    editor->InitialEquipmentChanged = true;
    frame(ImVec2(1, 1), false, false);
    // The buttons are found from the layout of the last frame: the top of its last line plus half
    // a frame height is the middle of the button row. Save is aimed at 50 pixels from the left,
    // Close 100 pixels and one spacing further.
    const float y = window->DC.CursorPosPrevLine.y + ImGui::GetFrameHeight() / 2;
    const ImVec2 save(window->DC.CursorStartPos.x + 50.0f, y);
    const ImVec2 close(save.x + 100.0f + ImGui::GetStyle().ItemSpacing.x, y);
    EXPECT_GT(window->DC.CursorPosPrevLine.x, close.x + 50.0f) << "\"has changes!\" follows the buttons";
    click(save);
    EXPECT_FALSE(editor->HasChanges()) << "the failed write is not kept as unsaved";
    // The cursor position belongs to the last frame drawn, so one more frame is needed to measure
    // the row without the label.
    frame(ImVec2(1, 1), false, false);
    EXPECT_LT(window->DC.CursorPosPrevLine.x, close.x + 60.0f) << "no more \"has changes!\"";
    // Saving doesn't reread the animations; closing does, once.
    EXPECT_EQ(calls.animationsReread, 0);
    click(close);
    EXPECT_TRUE(closed);
    EXPECT_EQ(calls.animationsReread, 1);
    EXPECT_FALSE(open);
    // Closing is reported for its own frame only; the next one returns false.
    frame(ImVec2(1, 1), false, false);
    EXPECT_FALSE(closed) << "a closed window draws nothing";
}
} // namespace

namespace
{
TEST_F(CollectionEditorTest, OnASmallScreenTheWindowFitsTheScreen)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    const auto editor = Make();
    // One frame opens the popup, the next lays it out at its final size.
    for (int frame = 0; frame < 2; ++frame)
    {
        ImmediateGui::NewFrame(0.016f, vec2i(1, 1), false, false, false, vec2i(800, 600));
        if (frame == 0)
            ImGui::OpenPopup(CollectionEditor::kPopupName);
        editor->Draw();
        ImmediateGui::EndFrame();
    }
    const ImGuiWindow* window = ImGui::FindWindowByName(CollectionEditor::kPopupName);
    ASSERT_NE(window, nullptr);
    // The screen is smaller than the usual 1300 by 800 both ways, so both sides shrink to it.
    EXPECT_EQ(window->Size.x, 800.0f);
    EXPECT_EQ(window->Size.y, 600.0f);
    EXPECT_LT(window->DC.CursorPosPrevLine.y, 600.0f) << "\"Save\" and \"Close\" stay on the screen";
}
} // namespace
