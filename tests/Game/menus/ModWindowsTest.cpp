// The mod windows: the mod list beside a save's mods (rows from two lists, marks, the workshop's
// answers, scrolling, clipping and clicks) and the mod manager (rows, selection, details, the
// checkbox, order, deletion and the rescan).
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/ModsDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModSystem.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "framework/layout/engLayoutButton.h"
#include "tests/Game/menus/MenuTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Builds a mod record in memory only, as a save would list it; nothing is written to the mods
// folder. Just the first language slot gets a title, so Mod("beta") has titles[0] "Title beta",
// which differs from the plain "beta" that Install writes to disk. Tests use that difference to
// tell which record a row came from.
ModSystem::ModInfo Mod(const char* name, uint64_t id = 0)
{
    ModSystem::ModInfo mod;
    mod.id = id;
    mod.name = String(name);
    mod.titles[0] = String((std::string("Title ") + name).c_str());
    return mod;
}

// Adds what the mod list window needs to the menu fixture: an offline store, a workshop object
// that starts afresh, and a "mods_list" layout. The sizes in that layout are the basis of the
// scroll and clip numbers in the tests below, so a change to them changes those expectations.
class ModWindowsTest : public menutest::MenuTest
{
protected:
    // The base goes first, because Layout writes into the folder that it prepares and the engine
    // is set there. The workshop object is released after the store is set up, so that one left by
    // an earlier test is not carried over to this store.
    void SetUp() override
    {
        MenuTest::SetUp();
        Store::Init(std::make_unique<Store::OfflineStoreBackend>(""));
        DRM_Workshop::ReleaseInstance();
        // The list is 100 high and a row is 40 high, so three rows already overflow it. The list
        // alone has a scale, 2 across and 1 down, which makes its width on screen differ from its
        // size. The "item" button stands outside "container": it is the template for the rows, and
        // the container starts empty. "wait", "scroll" and "black_screen" start hidden, so seeing
        // one of them visible means that the window has shown it.
        Layout("mods_list",
               "<obj class=\"image\" name=\"black_screen\" var=\"black_screen\" size=\"10|10\" visible=\"0\" />"
               "<obj class=\"group\" name=\"panel\" var=\"panel\" center=\"512|384\" size=\"300|300\">"
               "<obj class=\"image\" name=\"window\" var=\"window\" size=\"300|300\" />"
               "<obj class=\"object\" name=\"mods_list\" var=\"mods_list\" size=\"280|100\" scale=\"2|1\">"
               "<obj class=\"group\" name=\"container\" var=\"container\" size=\"280|100\" /></obj>"
               "<obj class=\"button\" name=\"item\" var=\"item\" size=\"280|40\">"
               "<obj class=\"text\" name=\"item_ok\" var=\"item_ok\" size=\"10|10\" string=\"0\" />"
               "<obj class=\"text\" name=\"item_fail\" var=\"item_fail\" size=\"10|10\" string=\"0\" />"
               "<obj class=\"text\" name=\"item_save\" var=\"item_save\" size=\"10|10\" string=\"0\" /></obj>"
               "<obj class=\"slider\" name=\"scroll\" var=\"scroll\" size=\"200|10\" visible=\"0\" />"
               "<obj class=\"image\" name=\"wait\" var=\"wait\" size=\"10|10\" visible=\"0\" />"
               "<obj class=\"group\" name=\"close_group\" var=\"close_group\">"
               "<obj class=\"button\" name=\"close\" var=\"close\" size=\"10|10\" /></obj></obj>");
    }
    // Undoes SetUp in the opposite direction. The workshop object goes before the store, and the
    // base comes last, since it takes away the engine and the application.
    void TearDown() override
    {
        DRM_Workshop::ReleaseInstance();
        Store::Shutdown();
        MenuTest::TearDown();
    }
    // Writes an info.xml with id 0 and version 1.002; without a title the folder's name serves as
    // one. No line goes into mods/mods.txt, and the tests show that such a mod counts as enabled.
    // The mod list is cleared so that the next scan reads the folder with the new mod in it.
    void Install(const std::string& name, const char* title = nullptr)
    {
        dir.Write("mods/" + name + "/info.xml",
                  std::string("<?xml version=\"1.0\"?><root><mod name=\"x\"><id>0</id><title><english>") +
                      (title ? title : name.c_str()) + "</english></title><version>1.002</version></mod></root>");
        ModSystem::ClearModList();
    }
    // The list shown, answered by the workshop and updated once.
    Ref<ModListDialog> ShownList(const std::vector<ModSystem::ModInfo>& mods)
    {
        // With these flags the panel stands beside a question and has no close button, as the
        // first test checks. The order of the next steps matters: Show starts the window,
        // RunCallbacks delivers the workshop's answers, and the Update after that finds nothing
        // outstanding and makes the rows.
        Ref<ModListDialog> list(new ModListDialog(mods, true, false));
        list->Show();
        Store::RunCallbacks();
        list->Update(0.0f);
        return list;
    }
    // Gives the visible marks of the rows from top to bottom as one string, so that a single
    // comparison checks both the order and the marks. A row with two visible marks would add two
    // words, and a row with none would add nothing. A missing container gives an empty string.
    static std::string Marks(ModListDialog& list)
    {
        std::string out;
        engLayoutObject* container = list.FindElement("container");
        for (int i = 0; container && i < container->GetChildCount(); ++i)
        {
            engLayoutObject* row = container->GetChild(i);
            // Adding 5 to the pointer skips the prefix "item_", so "item_save" is reported as
            // "save". A further mark needs the same prefix, and an element with that var in the
            // row template, because the result of FindByVar is used without a check.
            for (const char* mark : {"item_ok", "item_fail", "item_save"})
                if (row->FindByVar(mark)->IsVisible())
                    out += std::string(mark + 5) + " ";
        }
        return out;
    }
};
} // namespace

// Alpha is in the save's list alone and is marked "save", beta is in both lists and is marked
// "ok", and gamma is merely enabled and is marked "fail". The save's mods come first in their own
// order, and the enabled ones not yet listed follow.
TEST_F(ModWindowsTest, RowsMergeTheSavesModsWithTheEnabledOnesAndMarkEach)
{
    Install("beta");
    Install("gamma");
    Ref<ModListDialog> list = ShownList({Mod("alpha"), Mod("beta")});
    EXPECT_FALSE(list->IsWaiting());
    EXPECT_FALSE(list->FindElement("wait")->IsVisible());
    const std::vector<ModListDialog::ModStruct>& rows = list->GetRows();
    ASSERT_EQ(rows.size(), 3u) << "a name both lists hold gives one row";
    EXPECT_EQ(rows[0].name + rows[1].name + rows[2].name, "alphabetagamma");
    // The installed beta has the title "beta" and the one passed in has "Title beta", so this
    // tells which of the two records filled the shared row.
    EXPECT_EQ(rows[1].title, "Title beta") << "the game's record of a shared name gives the row";
    EXPECT_EQ(Marks(*list), "save ok fail ");
    // Argument answers "?" for an element that is missing or is not a text. The empty string
    // therefore also proves that the text was found.
    EXPECT_EQ(menutest::MenuTest::Argument(*list, "item_ok", 1), u"") << "the template keeps no text";
    engLayoutObject* first = list->FindElement("container")->GetChild(0);
    EXPECT_EQ(dynamic_cast<engLayoutText*>(first->FindByVar("item_save"))->GetArgument(1), u"Title alpha");
    // Beside the question, without a close button.
    EXPECT_EQ(list->FindElement("panel")->GetPosition(), vec2f(512 + 300, 384));
    EXPECT_FALSE(list->FindElement("close_group")->IsVisible());
    EXPECT_TRUE(list->FindElement("black_screen")->IsVisible());
}

// The window made without arguments stands in the middle and has its close button. There are no
// game mods to ask the workshop about, so the first Update makes the rows without a call to
// RunCallbacks. Beta is enabled but in no save list, hence "fail".
TEST_F(ModWindowsTest, AnEmptyGameListShowsTheEnabledModsAtTheFirstUpdate)
{
    Install("beta");
    Ref<ModListDialog> list(new ModListDialog());
    list->Show();
    EXPECT_TRUE(list->FindElement("close_group")->IsVisible());
    EXPECT_EQ(list->FindElement("panel")->GetPosition(), vec2f(512, 384));
    list->Update(0.0f);
    EXPECT_FALSE(list->IsWaiting());
    EXPECT_EQ(Marks(*list), "fail ");
}

TEST_F(ModWindowsTest, TheListWaitsForEveryWorkshopAnswerAndTakesItsNames)
{
    // Without a store no answer comes: "wait" stays.
    Store::Shutdown();
    {
        // The id 5 gives the window something to ask the workshop about, and with the store shut
        // down the answer does not come. The block ends this window's use before a new store is
        // set up below.
        Ref<ModListDialog> list(new ModListDialog({Mod("alpha", 5)}, false, true));
        list->Show();
        list->Update(0.0f);
        EXPECT_TRUE(list->IsWaiting());
        EXPECT_TRUE(list->FindElement("wait")->IsVisible());
        EXPECT_TRUE(list->GetRows().empty());
    }
    // A workshop item renames the entry and gives its title in every language.
    char name[] = "/tmp/mod_windows_XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why the name is a writable array
    // and not a pointer to a literal. The folder lies outside the fixture's own one, so the test
    // removes it itself at the end.
    const std::filesystem::path workshop = ::mkdtemp(name);
    auto backend = std::make_unique<Store::OfflineStoreBackend>("");
    // The folder has to be set while the test still owns the backend: the next line moves it into
    // the store and leaves this pointer null.
    backend->SetWorkshopFolder(workshop.string());
    Store::Init(std::move(backend));
    DRM_Workshop::ReleaseInstance();
    std::filesystem::create_directories(workshop / "a");
    {
        // The stream is a temporary that closes at the end of the statement, so the manifest is
        // complete on disk before the window asks for it. The directory name in the tag has a
        // space on both sides, and the row below is expected to hold "renamed" without them.
        std::ofstream(workshop / "a" / "manifest.txt") << "id=5\ntitle=Workshop title\ntag=name_dir= renamed \n";
    }
    // Alpha's id 5 matches the manifest, while zeta's id 0 matches no item there. One list thus
    // covers both an answer that changes its entry and one that leaves it as it was.
    Ref<ModListDialog> list = ShownList({Mod("alpha", 5), Mod("zeta", 0)});
    EXPECT_FALSE(list->IsWaiting());
    ASSERT_EQ(list->GetRows().size(), 2u);
    EXPECT_EQ(list->GetRows()[0].name, "renamed");
    EXPECT_EQ(list->GetRows()[0].title, "Workshop title");
    // Mod fills titles[0] alone, so a title in the last language slot can have come only from the
    // workshop's answer.
    EXPECT_EQ(list->GetGameMods()[0].titles[ModSystem::kLanguageCount - 1], String("Workshop title"));
    EXPECT_EQ(list->GetRows()[1].name, "zeta") << "an answer without texts keeps the entry";
    std::filesystem::remove_all(workshop);
}

// Row positions are measured from the middle of the container. The first row lies at -50 + 20 =
// -30, which is half the list up and half a row down, and each further row lies 40 lower. A row is
// shown while its position plus the container's offset lies in the band from -90 to 90, both ends
// included.
TEST_F(ModWindowsTest, TheScrollRangeTheReusedItemsAndTheClip)
{
    Ref<ModListDialog> list = ShownList({Mod("a"), Mod("b"), Mod("c"), Mod("d")});
    engLayoutObject* container = list->FindElement("container");
    ASSERT_EQ(container->GetChildCount(), 4);
    // The range is the height of the rows less the height of the list: 4 * 40 - 100 = 60. It is
    // also how far the container travels when the slider goes from 0 to 1.
    EXPECT_FLOAT_EQ(list->GetScrollExtent(), 60.0f) << "four rows of 40 in a list of 100";
    EXPECT_TRUE(list->FindElement("scroll")->IsVisible());
    // The band reaches 90 each way, which equals half the list, 50, plus one row of 40. A row
    // partly cut by the list's edge therefore still counts as visible.
    EXPECT_FLOAT_EQ(list->GetVisibleTop(), -90.0f);
    EXPECT_FLOAT_EQ(list->GetVisibleBottom(), 90.0f);
    EXPECT_EQ(container->GetChild(0)->GetPosition(), vec2f(0, -30));
    // The fourth row lies at -30 + 3 * 40 = 90, exactly on the lower end of the band, so the next
    // check covers the inclusive limit there.
    EXPECT_EQ(container->GetChild(3)->GetPosition(), vec2f(0, 90));
    EXPECT_TRUE(container->GetChild(3)->IsVisible());
    // The slider's value 1 moves the container up by the range.
    list->OnRequest(
        engRequest(list->FindElement("scroll"), engLayoutObject::kRequestCustom, "scroll", engRequestParam(1.0f)));
    EXPECT_EQ(container->GetPosition(), vec2f(0, -60));
    EXPECT_TRUE(container->GetChild(0)->IsVisible()) << "-30 - 60 lies on the band's edge, which counts";

    // As many rows as items: the items stay, only marks and texts change.
    engLayoutObject* kept = container->GetChild(2);
    // SetGameMods replaces the save's mods and Rebuild turns them into rows. The count stays at
    // four, so the comparison of pointers below shows that the row objects were kept and not made
    // again.
    list->SetGameMods({Mod("e"), Mod("f"), Mod("g"), Mod("h")});
    list->Rebuild();
    EXPECT_EQ(container->GetChild(2), kept);
    EXPECT_EQ(list->GetRows()[2].name, "g");
    // More rows: new items below the last, and only the rows within the band are shown.
    list->OnRequest(
        engRequest(list->FindElement("scroll"), engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.0f)));
    list->SetGameMods({Mod("e"), Mod("f"), Mod("g"), Mod("h"), Mod("i"), Mod("j")});
    list->Rebuild();
    ASSERT_EQ(container->GetChildCount(), 6);
    // Six rows give 6 * 40 - 100 = 140. With the slider back at 0 the container is not shifted, so
    // the fifth row at -30 + 4 * 40 = 130 is beyond the band and hidden.
    EXPECT_FLOAT_EQ(list->GetScrollExtent(), 140.0f);
    EXPECT_EQ(container->GetChild(5)->GetPosition(), vec2f(0, 170));
    EXPECT_FALSE(container->GetChild(4)->IsVisible());
    list->OnRequest(
        engRequest(list->FindElement("scroll"), engLayoutObject::kRequestCustom, "scroll", engRequestParam(1.0f)));
    // The container now stands at -140. The first row comes to -30 - 140 = -170 and is hidden,
    // while the last comes to 170 - 140 = 30 and is shown.
    EXPECT_FALSE(container->GetChild(0)->IsVisible());
    EXPECT_TRUE(container->GetChild(5)->IsVisible());
    // Fewer rows: the last items go and the range shrinks.
    list->SetGameMods({Mod("e")});
    list->Rebuild();
    EXPECT_EQ(container->GetChildCount(), 1);
    // The range is not cut off at zero: one row gives 40 - 100 = -60. A negative value means that
    // there is nothing to scroll, and the slider is hidden again.
    EXPECT_FLOAT_EQ(list->GetScrollExtent(), -60.0f);
    EXPECT_FALSE(list->FindElement("scroll")->IsVisible());

    // The clip is the list area on screen: its size times its scale and its parents'.
    int32_t rect[4];
    // The rectangle is left, top, width and height. The scale of 2 doubles the width of 280 to
    // 560, and the height stays 100. The left edge is the centre less half the scaled width, hence
    // 280 and not 140.
    ModListDialog::ScreenRect(*list->FindElement("mods_list"), rect);
    const vec2f centre = list->FindElement("mods_list")->GetWorldPosition();
    EXPECT_EQ(rect[2], 560);
    EXPECT_EQ(rect[3], 100);
    EXPECT_EQ(rect[0], static_cast<int32_t>(centre.x) - 280);
}

TEST_F(ModWindowsTest, AClickOnARowOpensItsWorkshopPageEvenForIdZero)
{
    // The capture has to exist before the clicks, because the pages that were opened are read from
    // the log.
    testsupport::CoreLogCapture log;
    Ref<ModListDialog> list = ShownList({Mod("a", 0), Mod("b", 42)});
    engLayoutObject* container = list->FindElement("container");
    Click(*list, container->GetChild(1));
    EXPECT_EQ(list->GetClickedIndex(), 1);
    Click(*list, container->GetChild(0));
    EXPECT_EQ(list->GetClickedIndex(), 0);
    // The pages come in the order of the clicks and not of the rows: row 1 with id 42 was clicked
    // first, then row 0 with id 0.
    const auto pages = log.Containing("/sharedfiles/filedetails/?id=");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(pages[0].second.find("?id=42"), std::string::npos);
    EXPECT_NE(pages[1].second.find("?id=0"), std::string::npos);
}

namespace
{
// Builds on the mod list's fixture for its store, its Install helper and its clean-up, and adds
// the layouts of the mod manager and of its deletion question.
class ModsDialogTest : public ModWindowsTest
{
protected:
    void SetUp() override
    {
        ModWindowsTest::SetUp();
        const std::string button = "class=\"button\" size=\"40|20\"";
        // A row is 50 high in a list of 100, so two mods fit exactly and a third overflows by 50.
        // The template has one state button for an enabled mod and one for a disabled mod, both
        // with an "item_version" text inside. The command buttons have centres 50 apart because
        // Click first moves the pointer to the element's position, and overlapping buttons would
        // be hovered together.
        Layout("mods",
               "<obj class=\"image\" name=\"black_screen\" var=\"black_screen\" size=\"10|10\" visible=\"0\" />"
               "<obj class=\"object\" name=\"mods_list\" var=\"mods_list\" center=\"300|300\" size=\"300|100\">"
               "<obj class=\"group\" name=\"container\" var=\"container\" size=\"300|100\" /></obj>"
               "<obj class=\"button\" name=\"item\" var=\"item\" size=\"300|50\">"
               "<obj class=\"image\" name=\"item_icon\" var=\"item_icon\" size=\"10|10\" />"
               "<obj class=\"checkbox\" name=\"check\" var=\"check\" size=\"10|10\" checkable=\"1\" />"
               "<obj class=\"text\" name=\"item_title\" var=\"item_title\" size=\"10|10\" string=\"0\" />"
               "<obj class=\"button\" name=\"active\" var=\"active\" size=\"10|10\" checkable=\"1\">"
               "<obj class=\"text\" name=\"item_version\" var=\"item_version\" size=\"10|10\" string=\"0\" /></obj>"
               "<obj class=\"button\" name=\"disabled\" var=\"disabled\" size=\"10|10\" checkable=\"1\">"
               "<obj class=\"text\" name=\"item_version\" var=\"item_version\" size=\"10|10\" string=\"0\" /></obj>"
               "</obj>"
               "<obj class=\"slider\" name=\"scroll\" var=\"scroll\" size=\"200|10\" visible=\"0\" />"
               "<obj class=\"group\" name=\"info\" var=\"info\">"
               "<obj class=\"image\" name=\"icon\" var=\"icon\" size=\"10|10\" />"
               "<obj class=\"text\" name=\"title\" var=\"title\" size=\"10|10\" string=\"0\" />"
               "<obj class=\"text\" name=\"author\" var=\"author\" size=\"10|10\" string=\"0\" />"
               "<obj class=\"text\" name=\"desc\" var=\"desc\" size=\"10|10\" string=\"0\" />"
               "<obj class=\"text\" name=\"version\" var=\"version\" size=\"10|10\" string=\"0\" /></obj>"
               "<obj class=\"group\" name=\"buttons\" var=\"buttons\">"
               "<obj name=\"setup\" var=\"setup\" center=\"700|100\" " +
                   button +
                   " />"
                   "<obj name=\"enable\" var=\"enable\" center=\"700|150\" " +
                   button +
                   " />"
                   "<obj name=\"disable\" var=\"disable\" center=\"700|200\" " +
                   button +
                   " />"
                   "<obj name=\"order_up\" var=\"order_up\" center=\"700|250\" " +
                   button +
                   " />"
                   "<obj name=\"order_down\" var=\"order_down\" center=\"700|300\" " +
                   button +
                   " />"
                   "<obj name=\"delete\" var=\"delete\" center=\"700|350\" " +
                   button +
                   " /></obj>"
                   "<obj name=\"browse_workshop\" var=\"browse_workshop\" center=\"700|450\" visible=\"0\" " +
                   button + " />");
        // The window that asks before a deletion is found by this layout name, so the file has to
        // exist before "delete" is clicked.
        Layout("mess_remove_mod", "<obj class=\"button\" name=\"yes\" var=\"yes\" center=\"100|100\" size=\"40|20\" />"
                                  "<obj class=\"button\" name=\"no\" var=\"no\" center=\"200|100\" size=\"40|20\" />");
    }
    // Installs the mods in this load order.
    void InstallInOrder(const std::vector<std::string>& names)
    {
        // The order comes from mods/mods.txt, one line for each mod with its place, name and
        // state. For alpha and beta it reads "0;alpha;enabled" and "1;beta;enabled". The mod list
        // is cleared once more after the file is written, so that the next scan takes the order
        // from it.
        std::string list;
        for (size_t i = 0; i < names.size(); ++i)
        {
            Install(names[i]);
            list += std::to_string(i) + ";" + names[i] + ";enabled\r\n";
        }
        dir.Write("mods/mods.txt", list);
        ModSystem::ClearModList();
    }
    bool Enabled(ModsDialog& mods, const char* name) { return mods.FindElement(name)->IsEnabled(); }
    engLayoutObject* Row(ModsDialog& mods, int i) { return mods.FindElement("container")->GetChild(i); }
    // Gives the mods in load order with "+" for enabled and "-" for disabled, such as "alpha+
    // beta- ". It asks ModSystem and not the window. After ClearModList it therefore shows what
    // was stored on disk.
    static std::string Names()
    {
        std::string out;
        for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
            out += std::string(mod.name.c_str()) + (mod.enabled ? "+ " : "- ");
        return out;
    }
};
} // namespace

TEST_F(ModsDialogTest, WithNoModTheDetailsTheButtonsAndTheSliderAreHidden)
{
    Ref<ModsDialog> mods(new ModsDialog());
    mods->Show();
    EXPECT_EQ(mods->FindElement("container")->GetChildCount(), 0);
    EXPECT_FALSE(mods->FindElement("buttons")->IsVisible());
    EXPECT_FALSE(mods->FindElement("info")->IsVisible());
    EXPECT_FALSE(mods->FindElement("scroll")->IsVisible());
    EXPECT_TRUE(mods->FindElement("browse_workshop")->IsVisible());
    EXPECT_TRUE(mods->FindElement("black_screen")->IsVisible());
    // The layout gives this image a size of 10 by 10, so the window has stretched it to the screen
    // of the engine double.
    EXPECT_EQ(mods->FindElement("black_screen")->GetSize(), vec2f(1024, 768));
    EXPECT_FALSE(mods->IsChanged());
}

TEST_F(ModsDialogTest, TheFirstAndLastSelectionsDisableTheirOrderButtons)
{
    InstallInOrder({"alpha", "beta", "gamma"});
    Ref<ModsDialog> mods(new ModsDialog());
    mods->Show();
    ASSERT_EQ(mods->FindElement("container")->GetChildCount(), 3);
    // Three rows of 50 in a list of 100 leave 3 * 50 - 100 = 50 to scroll.
    EXPECT_FLOAT_EQ(mods->GetOverflow(), 50.0f);
    EXPECT_TRUE(mods->FindElement("scroll")->IsVisible());
    EXPECT_EQ(mods->GetSelection(), 0);
    EXPECT_TRUE(mods->FindElement("info")->IsVisible());
    EXPECT_FALSE(Enabled(*mods, "order_up"));
    EXPECT_TRUE(Enabled(*mods, "order_down"));
    EXPECT_FALSE(Enabled(*mods, "enable"));
    EXPECT_TRUE(Enabled(*mods, "disable"));
    EXPECT_EQ(menutest::MenuTest::Argument(*mods, "title", 1), u"alpha");
    EXPECT_EQ(menutest::MenuTest::Argument(*mods, "version", 1), u"1.002");
    // The tick on the state button marks the selected row, not whether the mod is enabled. It goes
    // out below when another row is selected, although alpha stays enabled.
    auto* firstState = dynamic_cast<engLayoutButton*>(Row(*mods, 0)->FindByVar("active"));
    ASSERT_NE(firstState, nullptr);
    EXPECT_TRUE(firstState->IsChecked());
    // A click on the last row selects it.
    Click(*mods, Row(*mods, 2));
    EXPECT_EQ(mods->GetSelection(), 2);
    EXPECT_TRUE(Enabled(*mods, "order_up"));
    EXPECT_FALSE(Enabled(*mods, "order_down"));
    EXPECT_FALSE(firstState->IsChecked());
    EXPECT_EQ(menutest::MenuTest::Argument(*mods, "title", 1), u"gamma");
    // Up moves it before its neighbour and writes the order at once.
    Click(*mods, "order_up");
    EXPECT_EQ(mods->GetSelection(), 1);
    // The selection follows the moved mod from place 2 to place 1. The first comparison reads the
    // list in memory; the second one, after ClearModList, shows that the order also reached the
    // disk.
    EXPECT_EQ(Names(), "alpha+ gamma+ beta+ ");
    EXPECT_TRUE(mods->IsChanged());
    ModSystem::ClearModList();
    EXPECT_EQ(Names(), "alpha+ gamma+ beta+ ");
    // Down at the last row does nothing.
    Click(*mods, Row(*mods, 2));
    // Click hands the request straight to the window, even though the button is disabled here. The
    // window itself has to refuse a move past the end.
    Click(*mods, "order_down");
    EXPECT_EQ(Names(), "alpha+ gamma+ beta+ ");
}

TEST_F(ModsDialogTest, TheCheckboxSwitchesTheModAndWritesTheListAtOnce)
{
    InstallInOrder({"alpha", "beta"});
    Ref<ModsDialog> mods(new ModsDialog());
    mods->Show();
    engLayoutObject* check = Row(*mods, 1)->FindByVar("check");
    // The request waits in the layout's queue until Update takes it, as a real checkbox's request
    // would. The value false means that the tick was removed. Row 1 was not selected before, so
    // this also checks that using a checkbox selects its row.
    mods->GetLayout()->PushRequest(check, engLayoutObject::kRequestCustom, "check", engRequestParam(false));
    mods->Update(0.0f);
    EXPECT_TRUE(mods->IsChanged());
    EXPECT_EQ(mods->GetSelection(), 1);
    EXPECT_FALSE(Row(*mods, 1)->FindByVar("active")->IsVisible());
    EXPECT_TRUE(Row(*mods, 1)->FindByVar("disabled")->IsVisible());
    EXPECT_TRUE(Enabled(*mods, "enable"));
    EXPECT_FALSE(mods->FindElement("setup")->IsVisible());
    EXPECT_NE(dir.Read("mods/mods.txt").find("beta;disabled"), std::string::npos);
    // The dialog's own changes raise no further switch.
    mods->Update(0.0f);
    EXPECT_EQ(Names(), "alpha+ beta- ");
}

TEST_F(ModsDialogTest, ADeletionAsksFirstAndThenSelectsTheFirstMod)
{
    InstallInOrder({"alpha", "beta", "gamma"});
    Ref<ModsDialog> mods(new ModsDialog());
    mods->Show();
    Click(*mods, Row(*mods, 2));
    // Drops what is queued so far, so that the Updates below deal with the question's answer and
    // not with leftovers of the selection.
    mods->GetLayout()->ClearRequests();
    Click(*mods, "delete");
    ASSERT_EQ(mods->GetChildCount(), 1u);
    auto* question = dynamic_cast<FuncYesNoDialog*>(DialogManager::Instance()->FindByLayoutName("mess_remove_mod"));
    ASSERT_NE(question, nullptr);
    // "no" keeps the mod.
    question->SetResult(HashString("cancel"));
    mods->Update(0.0f);
    mods->Update(0.0f);
    EXPECT_EQ(mods->GetChildCount(), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / "mods/gamma"));
    Click(*mods, "delete");
    // The first question is gone after its answer, so the second click makes a new one, and it has
    // to be looked up again.
    question = dynamic_cast<FuncYesNoDialog*>(DialogManager::Instance()->FindByLayoutName("mess_remove_mod"));
    ASSERT_NE(question, nullptr);
    question->SetResult(HashString("ok"));
    mods->Update(0.0f);
    EXPECT_FALSE(std::filesystem::exists(dir / "mods/gamma"));
    EXPECT_TRUE(mods->IsChanged());
    // The selection was 2, which no longer exists with two mods left, so it returns to the first.
    // The overflow becomes 2 * 50 - 100 = 0.
    EXPECT_EQ(mods->GetSelection(), 0);
    EXPECT_EQ(mods->FindElement("container")->GetChildCount(), 2);
    EXPECT_FLOAT_EQ(mods->GetOverflow(), 0.0f);
    EXPECT_EQ(menutest::MenuTest::Argument(*mods, "title", 1), u"alpha");
}

TEST_F(ModsDialogTest, ShowingAgainRescansTheModsFolder)
{
    InstallInOrder({"alpha"});
    Ref<ModsDialog> mods(new ModsDialog());
    mods->Show();
    EXPECT_EQ(mods->FindElement("container")->GetChildCount(), 1);
    // The file is written without Install, which would have cleared the mod list. Finding the mod
    // is thus left to the window's own rescan on Show. It has no line in mods/mods.txt and still
    // comes up enabled.
    dir.Write("mods/copied/info.xml", "<root><mod><title><english>Copied</english></title></mod></root>");
    mods->Hide();
    mods->Show();
    EXPECT_EQ(mods->FindElement("container")->GetChildCount(), 2);
    EXPECT_NE(Names().find("copied+"), std::string::npos);
}
