// The collection editor's "Animations" tab over the world editor driven headless: "New" twice,
// rename with Enter and Escape, the filter's letter case, deletes of another line and of the only
// entry with the next entry marked, revert, the file field's splits, and the preview's grid, belt
// and event log geometry.
#include "Source/Game/editor/EditorFileDialog.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/editor/WorldEditorCollectionHost.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "framework/engBaseObject.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/FileLayerEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace
{
using Names = std::vector<std::string>;

// Takes the place of the file dialog: it answers at once with a prepared choice and keeps the
// request, so a test can check what was asked without a user present.
class AnsweringDialog : public IFileDialog
{
public:
    bool Choose(const FileDialogRequest& request, FileDialogChoice& choice) override
    {
        asked = request;
        choice = answer;
        // True reports that a file was chosen, as opposed to a cancelled dialog.
        return true;
    }
    FileDialogRequest asked;
    FileDialogChoice answer;
};

// Draws the animations tab alone in a plain ImGui window, through the host, without the rest of
// the editor's frame. Tests find items by hovering and comparing ImGui IDs, so they hold no
// coordinates of buttons.
class CollectionAnimationsTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        // The mod folder has to exist before SelectMod("lamps") further down; its resources start
        // empty, so each test creates its own animations.
        dir.Write("mods/lamps/info.xml", "<mod/>");
        dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
        // The mod list, the open mod, the tab's state and the file dialog are shared by the whole
        // process and are reset here, so nothing of an earlier test shows through.
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
        editor->SelectMod("lamps");
        host = std::make_unique<WorldEditorCollectionHost>(*editor);
        collection = std::make_unique<CollectionEditor>(nullptr);
        WorldEditorCollectionHost::AnimationsTab() = WorldEditorCollectionHost::AnimationsTabState();
        // Only the address of a member is handed over, which is why TearDown takes it back before
        // the fixture goes.
        FileDialogs::SetDialog(&dialog);
        ASSERT_TRUE(ImmediateGui::Setup());
    }
    // Released in the order of dependence: the collection and the host first, as the host was
    // built on a reference to the editor, then the editor, and the GUI and the engine after them.
    void TearDown() override
    {
        FileDialogs::SetDialog(nullptr);
        collection.reset();
        host.reset();
        editor = nullptr;
        ImmediateGui::Shutdown();
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // The host window covers the screen.
    vec2i screen{1600, 1000};
    void Frame(ImVec2 pointer = ImVec2(1, 1), bool down = false, bool right = false)
    {
        // The last argument only selects which button "down" presses; at most one of the two is
        // held in a frame.
        ImmediateGui::SetMouseButton(0, down && !right);
        ImmediateGui::SetMouseButton(1, down && right);
        ImmediateGui::NewFrame(0.016f, vec2i(static_cast<int32_t>(pointer.x), static_cast<int32_t>(pointer.y)), false,
                               false, false, screen);
        // Position and size are set anew for each frame, so a test may change "screen" halfway and
        // the window follows.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(static_cast<float>(screen.x), static_cast<float>(screen.y)));
        ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoTitleBar);
        host->DrawAnimationsTab(*collection);
        ImGui::End();
        ImmediateGui::EndFrame();
    }
    // Clicks the item of that label in whichever window it is hovered, searched by hovering.
    bool Click(const std::function<ImGuiID(ImGuiWindow*)>& id, bool right = false)
    {
        // Tries a grid of points 10 apart across and 6 apart down, with a full frame for each. An
        // item smaller than that could be missed, and a search that finds nothing costs 100 * 90 =
        // 9000 frames.
        for (float y = 4.0f; y < 600.0f; y += 6.0f)
            for (float x = 4.0f; x < 900.0f; x += 10.0f)
            {
                Frame(ImVec2(x, y));
                ImGuiContext& g = *ImGui::GetCurrentContext();
                // The ID is worked out from the hovered window, because ImGui seeds a label's hash
                // with its window. The same label is therefore found in the host window, in a
                // child region or in an open menu.
                if (g.HoveredWindow && g.HoveredId != 0 && g.HoveredId == id(g.HoveredWindow))
                {
                    // The search frame has already hovered the item, so a press and a release
                    // complete the click.
                    Frame(ImVec2(x, y), true, right);
                    Frame(ImVec2(x, y));
                    return true;
                }
            }
        // Not a failure in itself: the filter test expects it for a hidden line.
        return false;
    }
    static std::function<ImGuiID(ImGuiWindow*)> Label(const char* label)
    {
        return [label](ImGuiWindow* window) { return window->GetID(label); };
    }
    static std::function<ImGuiID(ImGuiWindow*)> RowLabel(int i, const char* label)
    {
        return [i, label](ImGuiWindow* window) { return ImHashStr(label, 0, ImHashData(&i, sizeof(i), window->ID)); };
    }
    // Enters text in the field that has the focus and ends with a key: 13 is Enter and the
    // default, 27 is Escape. The tests call it straight after "New" or "Rename...", which open the
    // name for editing.
    void Type(const std::string& text, int key = 13)
    {
        // One frame first, so the field just opened can take the focus before the characters
        // arrive.
        Frame();
        for (char c : text)
            ImmediateGui::AddCharacter(c);
        // The text is taken in by its own frame, ahead of the closing key.
        Frame();
        ImmediateGui::SetKey(key, true);
        Frame();
        // The key is released and a frame drawn, so that the next Type() is seen as a new press.
        ImmediateGui::SetKey(key, false);
        Frame();
    }
    void New() { EXPECT_TRUE(Click(Label("New"))); }
    // Counts the elements in the XML document and not the entries in memory, so a test can tell
    // whether both were changed together.
    int Elements()
    {
        int count = 0;
        engXmlNode animations = editor->modAnimationsXml.GetRoot().GetChild("animations");
        for (engXmlNode e = animations.GetFirstChild(); e.IsValid(); e = e.GetNext())
            ++count;
        return count;
    }
    Names EntryNames() const
    {
        Names names;
        // A marked entry gets a leading "*", the same form the tab shows in its list;
        // Click(Label("*Bat")) depends on that.
        for (const EditorAnimationSpine& entry : editor->modAnimations)
            names.push_back((entry.firstFlag ? "*" : "") + entry.name);
        return names;
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;
    std::unique_ptr<WorldEditorCollectionHost> host;
    std::unique_ptr<CollectionEditor> collection;
    AnsweringDialog dialog;

private:
    std::filesystem::path m_previous;
};

TEST(CollectionAnimationRules, FileFieldSplitsAtTheLastSlash)
{
    // Backslashes become slashes, and everything after the last one is the file: "gfx/spine\"
    // gives the folder "gfx/spine" and no file, while a bare "bat.json" gives no folder.
    const struct
    {
        const char* typed;
        const char* folder;
        const char* file;
    } cases[] = {
        {"%mod%/gfx/spine/bat.json", "%mod%/gfx/spine", "bat.json"},
        {"bat.json", "", "bat.json"},
        {"gfx\\spine\\bat.json", "gfx/spine", "bat.json"},
        {"gfx/spine\\", "gfx/spine", ""},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        // Both start as "old", so an empty result must really be written and not merely left
        // untouched.
        std::string folder = "old", file = "old";
        WorldEditorCollectionHost::SplitSpineFile(c.typed, folder, file);
        EXPECT_EQ(folder, c.folder) << c.typed;
        EXPECT_EQ(file, c.file) << c.typed;
    }
}

TEST(CollectionAnimationRules, GridBeltAndEventLogGeometry)
{
    // The preview begins at 100 and is 360 wide, so its ground point is at 280. Cells are 60 wide
    // and the ground lies midway between two lines, 250 and 310; going back by whole cells gives
    // 190, 130 and 70.
    const std::vector<float> columns = CollectionEditor::GridColumns(100.0f, 1.0f);
    ASSERT_GE(columns.size(), 2u);
    EXPECT_FLOAT_EQ(columns[0], 70.0f) << "half a cell beside the ground point at 280";
    EXPECT_FLOAT_EQ(columns[1] - columns[0], 60.0f);
    EXPECT_LT(columns.back(), 460.0f);
    // The ground is 350 down from the top of the area, and here a line passes through it, unlike
    // with the columns.
    const std::vector<float> rows = CollectionEditor::GridRows(0.0f, 1.0f);
    EXPECT_NE(std::find(rows.begin(), rows.end(), 350.0f), rows.end()) << "a line through the ground";
    // At a zoom of 0.1 a cell shrinks to 60 * 0.1 = 6. The positions are sums of floats, so their
    // difference is compared with a tolerance.
    const std::vector<float> fine = CollectionEditor::GridColumns(0.0f, 0.1f);
    ASSERT_GE(fine.size(), 2u);
    EXPECT_NEAR(fine[1] - fine[0], 6.0f, 1e-4f);

    const struct
    {
        float offset;
        float zoom;
        float first;
        size_t count;
    } belts[] = {
        {0.0f, 1.0f, 0.0f, 36u}, {-25.0f, 1.0f, -5.0f, 36u}, {25.0f, 1.0f, 5.0f, 36u}, {7.0f, 2.0f, 14.0f, 18u}};
    // Ticks stand 10 apart, times the zoom, over a width of 360: 36 at zoom 1 and 18 at zoom 2.
    // The first is the offset's remainder by 10 with its sign kept, times the zoom: -25 gives -5,
    // and 7 at zoom 2 gives 14.
    for (const auto& b : belts)
    {
        const std::vector<float> ticks = CollectionEditor::BeltTicks(0.0f, b.offset, b.zoom);
        ASSERT_EQ(ticks.size(), b.count) << b.offset;
        EXPECT_FLOAT_EQ(ticks[0], b.first) << b.offset;
        EXPECT_FLOAT_EQ(ticks[1] - ticks[0], b.zoom * 10.0f);
    }

    // At 10000 the ages are 10000, 900, 400 and 1000 milliseconds. An entry exactly one second old
    // already goes, so only the two hits stay.
    std::vector<std::pair<int64_t, std::string>> log = {{0, "old"}, {9100, "hit"}, {9600, "hit"}, {9000, "gone"}};
    const auto live = CollectionEditor::AgeEventLog(log, 10000);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].first, "hit");
    // The second value is the age in seconds: 900 milliseconds give 0.9.
    EXPECT_NEAR(live[0].second, 0.9f, 1e-5f);
    EXPECT_GT(live[0].second, live[1].second) << "the older of two rises higher";
    EXPECT_EQ(log.size(), 2u) << "entries a second old removed";
    // 400 milliseconds later the entry from 9100 is 1300 old and is removed; the one from 9600 is
    // 800 old and stays.
    CollectionEditor::AgeEventLog(log, 10400);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(CollectionAnimationsTabTest, NewTwiceRenamesAndTheFilterLowersOnlyTheName)
{
    New();
    New();
    ASSERT_EQ(editor->modAnimations.size(), 2u);
    // The entry added last becomes the selected one. Both have the same name, so only the index
    // tells them apart.
    EXPECT_EQ(collection->SelectedAnimation, 1);
    EXPECT_EQ(Elements(), 2);
    EXPECT_EQ(EntryNames(), (Names{"*new_animation", "*new_animation"}));
    EXPECT_TRUE(collection->AnimationsChanged);
    // A new animation's element comes with a "mixing" child whose "all" is already switched on.
    const engXmlNode mixing = editor->modAnimations[1].node.GetChild("mixing");
    ASSERT_TRUE(mixing.IsValid());
    EXPECT_STREQ(mixing.Element()->Attribute("all"), "true");
    Type("Bat");
    EXPECT_EQ(editor->modAnimations[1].name, "Bat");

    // The label carries the star because the entry is still marked; a right click opens its menu.
    ASSERT_TRUE(Click(Label("*Bat"), true));
    ASSERT_TRUE(Click(Label("Rename...")));
    Type("Owl", 27);
    EXPECT_EQ(editor->modAnimations[1].name, "Bat") << "Escape keeps the name";

    // The entry's name is lowered before the comparison and the filter is taken as typed, so "bat"
    // finds Bat, while a filter with a capital letter cannot match.
    std::strcpy(WorldEditorCollectionHost::AnimationsTab().filter.data(), "bat");
    EXPECT_TRUE(Click(Label("*Bat"))) << "the lowered name holds the filter";
    std::strcpy(WorldEditorCollectionHost::AnimationsTab().filter.data(), "Bat");
    EXPECT_FALSE(Click(Label("*Bat"))) << "the filter is not lowered";
}

TEST_F(CollectionAnimationsTabTest, DeletesMarkTheNextEntryAndMoveTheSelectionAndRevertClearsTheFlag)
{
    New();
    Type("a");
    New();
    Type("b");
    New();
    Type("c");
    // New entries come marked. With the marks cleared, a star seen later must come from the
    // delete.
    for (EditorAnimationSpine& entry : editor->modAnimations)
        entry.firstFlag = false;
    // Selects c, while the menu is opened on a, to show that the two are independent.
    collection->SelectedAnimation = 2;
    ASSERT_TRUE(Click(Label("a"), true));
    EXPECT_EQ(collection->SelectedAnimation, 2) << "the menu does not select";
    ASSERT_TRUE(Click(Label("Delete...")));
    EXPECT_EQ(EntryNames(), (Names{"*b", "c"})) << "the entry that moved up is marked";
    // The selection goes to the place of the deleted line, 0, and does not follow c from 2 to 1.
    EXPECT_EQ(collection->SelectedAnimation, 0);
    EXPECT_EQ(Elements(), 2);

    // Set by hand, together with the mark on c, to show how far a revert reaches: the flag is
    // cleared for all, but c keeps its star.
    collection->AnimationsChanged = true;
    editor->modAnimations[1].firstFlag = true;
    ASSERT_TRUE(Click(Label("*b"), true));
    ASSERT_TRUE(Click(Label("Revert changes")));
    EXPECT_FALSE(collection->AnimationsChanged) << "for the whole collection";
    // Renaming changed only the entry; its element still has the name given by "New", and that is
    // what the revert reads back.
    EXPECT_EQ(EntryNames(), (Names{"new_animation", "*c"})) << "read again from its element, other marks kept";

    // c is the last line, so no entry moves up into its place and the remaining one gets no mark:
    // the next search is for the name without a star.
    ASSERT_TRUE(Click(Label("*c"), true));
    ASSERT_TRUE(Click(Label("Delete...")));
    ASSERT_TRUE(Click(Label("new_animation"), true));
    ASSERT_TRUE(Click(Label("Delete...")));
    EXPECT_TRUE(editor->modAnimations.empty());
    // With the list empty there is no valid index, and -1 stands for no selection.
    EXPECT_EQ(collection->SelectedAnimation, -1);
    EXPECT_EQ(Elements(), 0);
}

TEST_F(CollectionAnimationsTabTest, NewInADocumentWhoseRootIsTheListAddsToIt)
{
    // Here the list is the root itself and not a child of it, so "New" must recognise the root as
    // the list.
    ASSERT_TRUE(editor->modAnimationsXml.Parse("<animations><bat path=\"gfx\" json=\"bat.json\"/></animations>"));
    // Each entry keeps a node of the document, so none from before the parse may stay in the list.
    editor->modAnimations.clear();
    New();
    const engXmlNode root = editor->modAnimationsXml.GetRoot();
    EXPECT_FALSE(root.GetChild("animations").IsValid()) << "no list inside the list";
    EXPECT_TRUE(root.GetChild("new_animation").IsValid());
    EXPECT_TRUE(root.GetChild("bat").IsValid());
}

TEST_F(CollectionAnimationsTabTest, TheFileFieldAndOpenSplitTheFileAndOpenReplacesThePreview)
{
    New();
    Type("bat");
    Frame();
    // The entry names no file yet, but a preview is made all the same.
    ASSERT_NE(collection->PreviewEntity, nullptr) << "a preview skeleton, of no file";
    SpineAnimationEntity* first = collection->PreviewEntity.Get();
    dir.Write("mods/lamps/gfx/spine/bat.json", "{}");
    // The dialog returns a full path on disk; since it lies inside the open mod, the entry must
    // store it with %mod% in place of the mod's folder.
    dialog.answer.folder = (std::filesystem::path(dir.Path()) / "mods/lamps/gfx/spine").string();
    dialog.answer.names = {"bat.json"};
    ASSERT_TRUE(Click(Label("Open...")));
    const EditorAnimationSpine& bat = editor->modAnimations[0];
    EXPECT_EQ(bat.path, "%mod%/gfx/spine");
    EXPECT_EQ(bat.json, "bat.json");
    EXPECT_EQ(dialog.asked.patterns, (Names{"*.json"}));
    ASSERT_NE(collection->PreviewEntity, nullptr);
    EXPECT_NE(collection->PreviewEntity.Get(), first) << "made again for the new file";
}

// The event clock is a plain function pointer, which cannot carry a value of its own, so the
// test's time is kept in a variable at namespace level.
int64_t g_now = 0;
int64_t TestClock() { return g_now; }

// Whether the window's draw list holds a vertex of that colour within half a pixel of the point.
bool HasVertex(const ImDrawList& list, ImVec2 at, ImU32 colour)
{
    // Colours must match exactly, positions within 0.6 of a pixel on each axis: a vertex half a
    // pixel off still counts, one a whole pixel off does not.
    for (const ImDrawVert& v : list.VtxBuffer)
        if (v.col == colour && std::abs(v.pos.x - at.x) <= 0.6f && std::abs(v.pos.y - at.y) <= 0.6f)
            return true;
    return false;
}

// On the default 800 x 600 window the collection window is cut to the screen: the preview ends
// above the window's last row, and the ground line the skeleton stands on stays in view.
TEST_F(CollectionAnimationsTabTest, OnAShortWindowThePreviewEndsAboveTheButtonsWithItsGroundInView)
{
    New();
    Type("bat");
    // Shrunk only after the animation was made and named at the larger size; the two frames after
    // it let the layout follow.
    screen = vec2i(800, 600);
    Frame();
    Frame();
    ImGuiWindow* window = ImGui::FindWindowByName("host");
    ASSERT_NE(window, nullptr);
    const ImDrawCmd* callback = nullptr;
    // The preview is recognised by its callback in the window's draw commands, and that command's
    // clip rectangle gives the area really used.
    for (const ImDrawCmd& cmd : window->DrawList->CmdBuffer)
        if (cmd.UserCallback == &CollectionEditor::DrawPreviewCallback)
            callback = &cmd;
    ASSERT_NE(callback, nullptr);
    // ImGui stores a clip rectangle as left, top, right and bottom in x, y, z and w.
    const float height = callback->ClipRect.w - callback->ClipRect.y;
    EXPECT_LT(height, 500.0f);
    // The space of one row of widgets, with its spacing, must remain free below the preview.
    EXPECT_LE(callback->ClipRect.w, 600.0f - ImGui::GetFrameHeightWithSpacing());
    const CollectionEditor::PreviewDraw& draw = CollectionEditor::PreviewDrawState();
    // The ground stays at seven tenths of whatever height is left, as 350 is of the full 500, so
    // it moves up with the cut.
    EXPECT_FLOAT_EQ(draw.position.y, callback->ClipRect.y + height * 0.7f);
    EXPECT_LT(draw.position.y, callback->ClipRect.w);
}

TEST_F(CollectionAnimationsTabTest, ThePreviewClipsItsAreaCrossesAMissingBoneAtTheGroundAndAgesEvents)
{
    New();
    Type("bat");
    // No skeleton has this bone, so the cross has no position of its own and falls back to the
    // ground point.
    collection->SelectedBone = "no_such_bone";
    int64_t (*previous)() = CollectionEditor::EventClock();
    CollectionEditor::EventClock() = &TestClock;
    g_now = 5000;
    // At 5000 the first entry is 10 milliseconds old and stays, the second is 2000 old and goes.
    collection->EventLog = {{4990, "creak"}, {3000, "stale"}};
    Frame();
    // Put back right after the one frame that needs it, before any ASSERT could end the test with
    // the test's clock still in place.
    CollectionEditor::EventClock() = previous;

    ImGuiWindow* window = ImGui::FindWindowByName("host");
    ASSERT_NE(window, nullptr);
    const ImDrawList& list = *window->DrawList;
    const ImDrawCmd* callback = nullptr;
    for (const ImDrawCmd& cmd : list.CmdBuffer)
        if (cmd.UserCallback == &CollectionEditor::DrawPreviewCallback)
            callback = &cmd;
    ASSERT_NE(callback, nullptr) << "the skeleton is drawn by the draw-list callback";
    EXPECT_FLOAT_EQ(callback->ClipRect.z - callback->ClipRect.x, 360.0f);
    EXPECT_FLOAT_EQ(callback->ClipRect.w - callback->ClipRect.y, 500.0f);
    const CollectionEditor::PreviewDraw& draw = CollectionEditor::PreviewDrawState();
    // The draw list holds only a pointer to this shared state, so the state must stay valid until
    // the list is rendered, after the tab's own code has returned.
    EXPECT_EQ(callback->UserCallbackData, &draw);
    // The full area is 360 by 500: the skeleton stands at half the width, 180, and at seven tenths
    // of the height, 350.
    EXPECT_FLOAT_EQ(draw.position.x, callback->ClipRect.x + 180.0f);
    EXPECT_FLOAT_EQ(draw.position.y, callback->ClipRect.y + 350.0f);

    const ImU32 red = ImGui::GetColorU32(ImVec4(1.0f, 0.2f, 0.2f, 1.0f));
    // The arms reach 10 pixels from the centre; the left end and the lower end are checked, one
    // for each line of the cross.
    EXPECT_TRUE(HasVertex(list, ImVec2(draw.position.x - 10.0f, draw.position.y - 0.5f), red))
        << "the cross stands on the ground point";
    EXPECT_TRUE(HasVertex(list, ImVec2(draw.position.x - 0.5f, draw.position.y + 10.0f), red));
    ASSERT_EQ(collection->EventLog.size(), 1u) << "the entry older than a second is gone";
    EXPECT_EQ(collection->EventLog[0].second, "creak");
    // Destroyed here on purpose, with the draw state still filled by the last frame. The reset in
    // TearDown then finds an empty pointer and does nothing.
    collection.reset();
    EXPECT_EQ(CollectionEditor::PreviewDrawState().entity, nullptr) << "no draw data names a freed skeleton";
}
} // namespace
