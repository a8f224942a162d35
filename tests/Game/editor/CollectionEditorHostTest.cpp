// The collection editor over the world editor: opened by the menu's command with a fresh editor,
// "Close" reading every changed animation entry (a new one and a renamed one included) back from
// its element, and "Save" of the animations writing the package's file and reading the lists again.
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

#include <filesystem>
#include <string>

namespace
{
// Runs a WorldEditor over a temporary directory holding one mod, "lamps", whose single animation
// is "dwarf". SetUp makes that directory the current one, so relative paths such as
// mods/lamps/data resolve inside it. The engine pointer, the current directory, the mod list and
// the open mod are process-wide, so TearDown puts them back for the next test. The tests alter the
// editor's animation entries or their XML document, then let a CollectionEditor open, close or
// save, and compare the entries with the document again.
class CollectionEditorHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        dir.Write("mods/lamps/info.xml", "<mod/>");
        dir.Write("mods/lamps/data/voduv_resources.xml", "<resources/>");
        dir.Write("mods/lamps/data/SpineAnimations.xml",
                  R"(<root><animations><dwarf path="%mod%/gfx" json="dwarf.json" scale="0.5" mirror="true" )"
                  R"(offset="1,2"/></animations></root>)");
        ModSystem::ClearModList();
        WorldEditor::SetOpenMod("");
        editor = new WorldEditor();
        editor->SelectMod("lamps");
    }
    void TearDown() override
    {
        // The editor goes first, while the engine it was made under is still installed; the engine
        // pointer is cleared last.
        editor = nullptr;
        // Only the popup test sets the GUI up, so the shutdown depends on whether it is ready.
        if (ImmediateGui::IsReady())
            ImmediateGui::Shutdown();
        WorldEditor::SetOpenMod("");
        ModSystem::ClearModList();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }

    FileLayerEngineOver<FakeImageEngine> engine;
    testsupport::TempDir dir;
    Ref<WorldEditor> editor;

private:
    std::filesystem::path m_previous;
};

TEST_F(CollectionEditorHostTest, TheMenuCommandOpensAFreshEditorInItsPopup)
{
    ASSERT_TRUE(ImmediateGui::Setup());
    ImmediateGui::NewFrame(0.016f, vec2i(1, 1), false, false, false, vec2i(1600, 1000));
    editor->OpenCollectionEditor();
    ASSERT_NE(editor->collectionEditor, nullptr);
    // The list serves as a mark on this instance: if the second opening kept the same editor,
    // "stone" would still be in it.
    editor->collectionEditor->RemovedItems = {"stone"};
    EXPECT_FALSE(editor->collectionEditor->Draw());
    EXPECT_TRUE(ImGui::IsPopupOpen(CollectionEditor::kPopupName));
    ImmediateGui::EndFrame();
    // The second opening gets a frame of its own, as the first one's popup belongs to the frame
    // just ended.
    ImmediateGui::NewFrame(0.016f, vec2i(1, 1), false, false, false, vec2i(1600, 1000));
    editor->OpenCollectionEditor();
    EXPECT_TRUE(editor->collectionEditor->RemovedItems.empty()) << "every opening makes a new editor";
    ImmediateGui::EndFrame();
    EXPECT_EQ(editor->collectionEditor->PackageFile(CollectionEditor::kRemovedItemsKind),
              "mods/lamps/data/remove_items.txt");
}

TEST_F(CollectionEditorHostTest, CloseReadsEveryChangedAnimationEntryBackFromItsElement)
{
    ASSERT_EQ(editor->modAnimations.size(), 1u);
    // This reference holds only until push_back below, which may move the vector's elements; the
    // checks after Close index the vector again.
    EditorAnimationSpine& dwarf = editor->modAnimations[0];
    EXPECT_EQ(dwarf.json, "dwarf.json");
    // An edited entry, and one made new whose element is bare but for its mixing child.
    dwarf.json = "other.json";
    dwarf.scale = 3.0f;
    dwarf.firstFlag = true;
    engXmlNode list = editor->modAnimationsXml.GetRoot().GetChild("animations");
    engXmlNode made = list.AddChild("new_animation");
    // Only the child has an attribute. The element itself has none, so each setting read back from
    // it must be empty, zero or false.
    made.AddChild("mixing").SetAttribute("all", "true");
    EditorAnimationSpine added;
    added.name = "renamed";
    added.json = "typed.json";
    added.scale = 2.0f;
    // The node ties the entry to its element. Close takes the name from the element's tag, so
    // "renamed" turns back into "new_animation".
    added.node = made;
    added.firstFlag = true;
    editor->modAnimations.push_back(added);

    CollectionEditor collections(std::make_unique<WorldEditorCollectionHost>(*editor));
    collections.Close();
    ASSERT_EQ(editor->modAnimations.size(), 2u) << "added entries stay";
    EXPECT_EQ(editor->modAnimations[0].json, "dwarf.json");
    EXPECT_FLOAT_EQ(editor->modAnimations[0].scale, 0.5f);
    EXPECT_FALSE(editor->modAnimations[0].firstFlag);
    const EditorAnimationSpine& bare = editor->modAnimations[1];
    EXPECT_EQ(bare.name, "new_animation") << "a new name is dropped with the other settings";
    EXPECT_EQ(bare.json, "");
    EXPECT_EQ(bare.path, "");
    EXPECT_EQ(bare.mod, "");
    EXPECT_FLOAT_EQ(bare.scale, 0.0f);
    EXPECT_FALSE(bare.mirror);
    EXPECT_FLOAT_EQ(bare.offsetX, 0.0f);
    EXPECT_FLOAT_EQ(bare.offsetY, 0.0f);
}

TEST_F(CollectionEditorHostTest, SavingTheAnimationsWritesThePackagesFileAndReadsTheListsAgain)
{
    engXmlNode list = editor->modAnimationsXml.GetRoot().GetChild("animations");
    // The element goes into the document alone, not into modAnimations, so the two entries found
    // after Save show that the list was read again.
    list.AddChild("axe_swing").SetAttribute("json", "axe.json");
    // The flag is set on "dwarf", which moves to index 1 once "axe_swing" sorts before it; the
    // last check finds it clear there.
    editor->modAnimations[0].firstFlag = true;
    CollectionEditor collections(std::make_unique<WorldEditorCollectionHost>(*editor));
    // No tab is drawn here to note the change, so the test sets the flag itself before Save.
    collections.AnimationsChanged = true;
    collections.Save();
    EXPECT_FALSE(collections.HasChanges());
    EXPECT_NE(dir.Read("mods/lamps/data/SpineAnimations.xml").find("axe_swing"), std::string::npos);
    ASSERT_EQ(editor->modAnimations.size(), 2u);
    EXPECT_EQ(editor->modAnimations[0].name, "axe_swing") << "read again in name order";
    EXPECT_FALSE(editor->modAnimations[1].firstFlag);
}
} // namespace
