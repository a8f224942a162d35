// The shipped tutorials and technology tree: every tutorial has a text and a panel that the
// tutorial layout holds with its children, the pointers and the voice files exist, the names the
// running game starts are listed, and the tree's layout holds the elements its window uses.
#include "Source/Game/menus/TutorialDialog.h"
#include "framework/engFileSys.h"
#include "framework/layout/engLayout.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{
// Fixture for checks on the shipped tutorial data. It works in the content folder like the menu
// tests, and it empties the static tutorial list before and after each test, so that a test sees
// only what it has loaded itself.
class ShippedTutorialTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        // Must stop here when the variable is not set, as a path cannot be built from a null
        // pointer.
        ASSERT_NE(source, nullptr);
        std::filesystem::current_path(std::filesystem::path(source) / "content");
        TutorialDialog::Clear();
    }
    void TearDown() override
    {
        // The list belongs to the class and not to an object, so it would otherwise outlive this
        // test.
        TutorialDialog::Clear();
        MenuTest::TearDown();
    }
};

// The checks build on each other: the layout holds every panel of kPanels with its children, and
// each tutorial names one of those panels, so each tutorial has a complete panel to appear in.
TEST_F(ShippedTutorialTest, EveryTutorialHasItsTextPanelAndVoice)
{
    TutorialDialog::LoadTutorials();
    // A reference to the static list, usable until TearDown clears it.
    const std::vector<TutorialInfo>& list = TutorialDialog::List();
    // Without this an empty list would pass the loop over the tutorials, which would then have
    // nothing to check.
    ASSERT_FALSE(list.empty());
    // The layout is loaded by itself, without a tutorial window around it, so the names are
    // searched in the file's objects directly.
    engLayout layout(TutorialDialog::kLayoutName);
    for (const char* pointer : TutorialDialog::kPointers)
        EXPECT_NE(layout.FindObject(pointer), nullptr) << pointer;
    for (const char* panel : TutorialDialog::kPanels)
    {
        engLayoutObject* object = layout.FindObject(panel);
        ASSERT_NE(object, nullptr) << panel;
        // Each panel needs its own four children, so the search starts at the panel; the same
        // names occur in the others.
        for (const char* child : {"spine", "text", "skip", "close_tut"})
            EXPECT_NE(object->FindByVar(child), nullptr) << panel << "/" << child;
    }
    for (const TutorialInfo& info : list)
    {
        EXPECT_FALSE(info.text.empty()) << info.name;
        // A panel outside the table would not have been checked by the loop above.
        EXPECT_NE(std::find(TutorialDialog::kPanels.begin(), TutorialDialog::kPanels.end(), info.panel),
                  TutorialDialog::kPanels.end())
            << info.name;
        // A voice is optional. Only a tutorial that names a sound must have the file, at the path
        // the dialog itself would build.
        if (!info.sound.empty())
        {
            EXPECT_TRUE(std::filesystem::exists(TutorialDialog::VoicePath(info.sound))) << info.name;
        }
    }
    // The names the running game starts, the followers and the built-in trigger.
    for (const char* name : {"start",
                             "first_tool",
                             "first_task",
                             "voduv_open",
                             "club_voduv",
                             "drag_res",
                             "weapon_res",
                             "go_equip",
                             "now_voduv",
                             "exchange_hlk",
                             "level_up",
                             "wave",
                             "wave_comming",
                             "first_house",
                             "first_temple",
                             "sphinx",
                             "activate_biome_portal",
                             "expedition_begin_1",
                             "how_to_play_multiplayer",
                             "pvp_or_coop",
                             "first_goblin_warning"})
        EXPECT_GE(TutorialDialog::FindTutorial(name), 0) << name;
    // These three ask only that the data uses each feature at least once: a tutorial that follows
    // the closing of "start", one started by a completed task, and an important one.
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const TutorialInfo& i) { return i.startOnClose == "start"; }));
    EXPECT_TRUE(
        std::any_of(list.begin(), list.end(), [](const TutorialInfo& i) { return !i.startOnTaskCompleted.empty(); }));
    EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const TutorialInfo& i) { return i.important; }));
}

// Checks the technology tree's layout in three steps: the named parts, the children shared by both
// kinds of tile, and the extra children of the library tile.
TEST_F(ShippedTutorialTest, TheTreeLayoutHoldsTheElementsItsWindowUses)
{
    engLayout layout("tech_tree");
    for (const char* name : {"container", "template", "item", "item_library", "right", "up", "down", "pos", "cut",
                             "hit", "prev", "next", "hittest"})
        EXPECT_NE(layout.FindObject(name), nullptr) << name;
    // Both tiles need the same eight children, so one list serves for both and the message names
    // the tile.
    for (const char* tile : {"item", "item_library"})
    {
        engLayoutObject* object = layout.FindObject(tile);
        ASSERT_NE(object, nullptr);
        for (const char* child : {"t", "bs", "b", "p", "lk", "icn", "previ", "nexti"})
            EXPECT_NE(object->FindByVar(child), nullptr) << tile << "/" << child;
        engLayoutObject* icons = object->FindByVar("icn");
        ASSERT_NE(icons, nullptr);
        // An empty group would pass the loop below without a single check.
        ASSERT_GT(icons->GetChildCount(), 0);
        // All icon children carry the same var, so they are told apart by index. A child with
        // another var in this group would fail.
        for (int i = 0; i < icons->GetChildCount(); ++i)
            EXPECT_EQ(icons->GetChild(i)->GetVar(), "panel") << tile;
    }
    // No null check is needed: the loop above has already ended the test if item_library is
    // missing.
    engLayoutObject* library = layout.FindObject("item_library");
    for (const char* child : {"procent", "level", "info", "panel_completed", "types"})
        EXPECT_NE(library->FindByVar(child), nullptr) << child;
}
} // namespace
