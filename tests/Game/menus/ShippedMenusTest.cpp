// The shipped start-up screens: every layout holds the element names its window uses, the six
// campaign levels are read with a name and a planet picture that exists, and the custom game offers
// the shipped sizes and humidities with their names.
#include "Source/Game/menus/ChooseLevelDialog.h"
#include "Source/Game/menus/CustomGameDialog.h"
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/menus/LevelUpDialog.h"
#include "Source/Game/menus/LoadingDialog.h"
#include "Source/Game/menus/LogoDialog.h"
#include "Source/Game/menus/MagicDescDialog.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/ModsDialog.h"
#include "Source/Game/menus/PortalPassingDialog.h"
#include "Source/Game/menus/RecipeDialog.h"
#include "Source/Game/menus/RecruitDialog.h"
#include "Source/Game/menus/RestartDialog.h"
#include "Source/Game/menus/ShopDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFileSys.h"
#include "framework/engLocal.h"
#include "framework/engXml.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Fixture that builds the real windows on the shipped content instead of on small test layouts.
// SetUp makes the content folder the working directory and creates fresh singletons there, each
// test constructs the dialogs it needs, and ExpectElements compares their layouts with the names
// their code looks up.
class ShippedMenusTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        // The fatal assertion leaves SetUp at once, because building a path from a null pointer in
        // the next step would be undefined behaviour.
        ASSERT_NE(source, nullptr);
        // Changed before the singletons are made anew, so whatever they read by a relative path
        // comes from the shipped content. The picture checks further down also use paths relative
        // to this folder.
        std::filesystem::current_path(std::filesystem::path(source) / "content");
        // The old instances must go before new ones are made. The bare new expressions keep no
        // pointer, since the tests reach the objects through Instance().
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        new XmlLoader();
        new PlanetTypes();
        new LevelConfig();
        Profile::Instance()->SetCurrentSlot(-1);
    }
    void TearDown() override
    {
        // Released before the base fixture tears down, the reverse of the order in SetUp.
        LevelConfig::ReleaseInstance();
        MenuTest::TearDown();
    }
    // Checks one window's layout against a list of names. The failures are not fatal, so one run
    // reports every missing name together with the layout it is missing from.
    static void ExpectElements(const Dialog& dialog, std::initializer_list<const char*> names)
    {
        // An empty layout is reported as such first, which tells a layout without content from one
        // that lacks a single element.
        EXPECT_GT(dialog.GetLayout()->GetChildCount(), 0) << dialog.GetLayoutName().c_str();
        for (const char* name : names)
            EXPECT_NE(dialog.FindElement(name), nullptr) << dialog.GetLayoutName().c_str() << ": " << name;
    }
};

TEST_F(ShippedMenusTest, EveryLayoutHoldsTheElementsItsWindowUses)
{
    Ref<LogoDialog> logo(new LogoDialog());
    ExpectElements(*logo, {"common"});
    // The registry is made once per process, maybe in another folder: its file is read here.
    engXml animations;
    ASSERT_TRUE(animations.LoadFile(engLayoutAnimationRegistry::kListFile));
    // One known entry is looked up as well, because a file can parse and still not hold the
    // animations.
    EXPECT_TRUE(animations.GetRoot().GetChild("Fade").IsValid());
    Ref<LoadingDialog> loading(new LoadingDialog());
    ExpectElements(*loading, {"common", "loading_mods", "loading", "bar"});
    std::vector<engLayoutObject*> pictures;
    // A lookup by name returns a single element, but several objects here share the name "common".
    // They are gathered into a list so that their number can be checked.
    loading->CollectChildren("common", pictures);
    EXPECT_GE(pictures.size(), 2u);
    Ref<ChooseLevelDialog> choice(new ChooseLevelDialog());
    ExpectElements(
        *choice,
        {"sky",         "stars1",          "stars2",         "stars3",     "planet",   "padlock_spine", "eff",
         "name",        "elapsed",         "size",           "world_type", "humidity", "topo",          "fauna",
         "diff",        "difficult_icons", "prev",           "next",       "start",    "start_eff",     "start_text",
         "start_group", "continue",        "continue_group", "replay",     "restart",  "normal_but_bg", "leave",
         "cancel"});
    // The names above prove only that the group exists, so its five icons are counted separately.
    EXPECT_EQ(choice->FindElement("difficult_icons")->GetChildCount(), 5);
    Ref<CustomGameDialog> custom(new CustomGameDialog());
    ExpectElements(*custom, {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty", "start"});
    // Each of the six rows has children called title, prev and next, 18 checks in all. The search
    // starts at the row and not at the window, as a hit in another row would hide the gap.
    for (const char* row : {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty"})
        for (const char* child : {"title", "prev", "next"})
            EXPECT_NE(custom->FindElement(row)->FindByVar(child), nullptr) << row << ": " << child;
}

TEST_F(ShippedMenusTest, TheGoodsWindowsLayoutsHoldTheirElements)
{
    // This dialog is given the name of the layout to open, here the one for a new recipe.
    Ref<RecipeDialog> recipe(new RecipeDialog(String("mess_recipe_new")));
    ExpectElements(*recipe, {"name", "desc", "count", "req_group", "req_text", "gr_info1", "gr_info2", "res_ico",
                             "ico_bg", "qsign", "recipe", "Hint", "HintText"});
    // The cells have no names of their own in the list above, so only the counts can show a
    // missing one. Both groups must hold nine children.
    EXPECT_EQ(recipe->FindElement("recipe")->GetChildCount(), 9);
    EXPECT_EQ(recipe->FindElement("qsign")->GetChildCount(), 9);
    // The element names come from the dialog's own table, so a kind added there is demanded of
    // both groups in the layout without a change here.
    for (const char* group : {"gr_info1", "gr_info2"})
        for (const char* kind : RecipeDialog::kStatElements)
        {
            engLayoutObject* place = recipe->FindElement(group)->FindByVar(kind);
            // Fatal, because the next check calls a method on this pointer.
            ASSERT_NE(place, nullptr) << group << ": " << kind;
            EXPECT_NE(place->FindByVar("val"), nullptr) << group << ": " << kind;
        }
    Ref<MagicDescDialog> spell(new MagicDescDialog());
    ExpectElements(*spell, {"name", "desc", "res_ico", "mana", "manaCount"});
    Ref<LevelUpDialog> level(new LevelUpDialog(2));
    ExpectElements(*level, {"level", "awards", "ok"});
    engLayoutObject* awards = level->FindElement("awards");
    // Child 0 is left out of the loop below, so three children mean that at least two award rows
    // are really checked.
    ASSERT_GE(awards->GetChildCount(), 3);
    // Starts at 1: the first child is not held to the pattern of the award rows.
    for (int j = 1; j < awards->GetChildCount(); ++j)
        for (const char* child : {"ico", "t", "m", "c"})
            EXPECT_NE(awards->GetChild(j)->FindByVar(child), nullptr) << j << ": " << child;
    Ref<ShopDialog> shop(new ShopDialog());
    ExpectElements(*shop, {"hittest", "category", "items", "items_hit", "prev", "next", "pages", "template",
                           "info_paper", "sel_title", "sel_desc", "sel_icon", "money", "buy", "voduv_but"});
    // Compared with the dialog's constants and not with plain numbers, so the layout and the code
    // cannot drift apart unnoticed.
    EXPECT_EQ(shop->FindElement("category")->GetChildCount(), ShopDialog::kCategoryCount);
    EXPECT_EQ(shop->FindElement("items")->GetChildCount(), ShopDialog::kPageSize);
    // Only the first slot is searched for its children; the others are covered by the count alone.
    for (const char* child : {"icon", "title", "desc", "c", "cost", "vip"})
        EXPECT_NE(shop->FindElement("items")->GetChild(0)->FindByVar(child), nullptr) << child;
}

// Follows each level from the list in the dialog to its picture on disk and to its own file, which
// is read again through LevelConfig.
TEST_F(ShippedMenusTest, TheCampaignsLevelsHaveNamesAndPicturesThatExist)
{
    Ref<ChooseLevelDialog> choice(new ChooseLevelDialog());
    // The levels and the planet icons are read after the window has been shown.
    choice->Show();
    ASSERT_FALSE(choice->GetPlanetIcons().empty());
    // A set keeps each path once, so its size is the number of different pictures and not of
    // levels.
    std::set<std::string> pictures;
    for (const LevelEntry& entry : choice->GetLevels())
    {
        EXPECT_FALSE(entry.name.empty()) << entry.file;
        // Fatal, because an empty image would turn into the path ".png" and the messages that
        // follow would mislead.
        ASSERT_FALSE(entry.image.empty()) << entry.file;
        std::string path = entry.image;
        // The level data may separate folders with backslashes. They are turned into slashes
        // before the lookup, so a\b becomes a/b, and the set sees one spelling for each picture.
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_TRUE(engFileSys::Instance()->IsFileExist(path + ".png")) << path;
        pictures.insert(path);
        // The same file is opened with the class that reads level settings, so a level that only
        // the menu can read is caught here.
        const LevelConfig level{String(entry.file.c_str())};
        EXPECT_EQ(level.GetPlanetIndex(), 1) << entry.file << ": the game reads it too";
    }
    // Some levels may share a picture: with six levels, two may repeat the picture of another, but
    // three different pictures would be too few.
    EXPECT_GE(pictures.size(), 4u) << "the levels look different";
    // This fixes the order of the list too, as the name is expected at index 0.
    EXPECT_EQ(choice->GetLevels()[0].name, "Greenvale I");
}

// Compares the keys of the rows with the shipped choices, then looks up the text behind each title
// in a localisation object of its own.
TEST_F(ShippedMenusTest, TheCustomGameOffersTheShippedSizesAndHumiditiesEachWithItsName)
{
    Ref<CustomGameDialog> custom(new CustomGameDialog());
    custom->Show();
    // Copies the keys of one row into plain strings in row order. The comparisons below therefore
    // fail on a changed order as well as on a missing or extra choice.
    const auto keys = [&](int32_t row) {
        std::vector<std::string> out;
        for (const CustomGameDialog::OptionItem& item : custom->GetRow(row).items)
            out.push_back(item.key.Text().c_str());
        return out;
    };
    EXPECT_EQ(keys(CustomGameDialog::kRowSize), (std::vector<std::string>{"small", "normal", "large", "huge"}))
        << "no handheld size on a desktop";
    EXPECT_EQ(keys(CustomGameDialog::kRowHumidity), (std::vector<std::string>{"low", "normal", "high"}));
    EXPECT_EQ(keys(CustomGameDialog::kRowWorldType),
              (std::vector<std::string>{"greenvale", "frostvale", "wildwood", "stonedeep", "skyreach"}));
    EXPECT_EQ(keys(CustomGameDialog::kRowHumidity)[1], "normal") << "the first choice";
    // Every title the rows show has its text (read apart from the process's texts).
    engLocal local;
    local.LoadAll();
    // The lists are walked in the templates and not in the rows, so an entry that a row leaves out
    // on this platform needs a text as well.
    const TiXmlElement* root = XmlLoader::Instance()->templates.RootElement();
    for (const char* list : {"sizes", "humidity"})
        for (const TiXmlElement* e = root->FirstChildElement(list)->FirstChildElement(); e; e = e->NextSiblingElement())
        {
            bool found = false;
            // Attribute returns null when it is absent, so an empty key is passed instead of a
            // null pointer. Whether a text exists is told by the flag, not by the returned text.
            local.Localize(e->Attribute("local") ? e->Attribute("local") : "", &found);
            EXPECT_TRUE(found) << list << "/" << e->Value();
        }
    // These keys are not taken from the two lists above, so they are written out by hand. A new
    // title of this kind has to be added here to be covered.
    for (const char* key : {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare", "TechSandbox", "TechTree",
                            "GameNormal", "GamePermanentDeath", "HumLow", "HumHigh", "HumNormal", "TopoMountain",
                            "TopoHills", "TopoPlain", "planet_greenvale", "planet_frostvale"})
    {
        // Declared inside the loop, so a hit for one key cannot carry over to the next.
        bool found = false;
        local.Localize(key, &found);
        EXPECT_TRUE(found) << key;
    }
    // Every planet the world type row shows has its title.
    for (const PlanetType& planet : PlanetTypes::Instance()->GetTypes())
    {
        // The titles are taken from the loaded planet types, so a planet added to the data is
        // checked without a change here.
        bool found = false;
        local.Localize(planet.local.c_str(), &found);
        EXPECT_TRUE(found) << planet.local.c_str();
    }
}
} // namespace

// Checks the two windows for mods and the two questions that belong to them, on layouts that have
// been loaded but not shown.
TEST_F(ShippedMenusTest, TheModWindowsLayoutsHoldTheirElements)
{
    Ref<ModListDialog> list(new ModListDialog());
    ExpectElements(*list, {"mods_list", "container", "item", "item_ok", "item_fail", "item_save", "scroll", "wait",
                           "black_screen", "window", "close"});
    // Being found is not enough for these two: they must also lie inside another object and not be
    // the root itself.
    EXPECT_NE(list->FindElement("window")->GetParent(), nullptr);
    EXPECT_NE(list->FindElement("close")->GetParent(), nullptr);
    // The window has not been shown, so this is the container as the layout and the constructor
    // leave it: no sample entries may lie in it.
    EXPECT_EQ(list->FindElement("container")->GetChildCount(), 0);
    Ref<ModsDialog> mods(new ModsDialog());
    ExpectElements(*mods, {"black_screen", "mods_list",  "container",  "item",     "item_icon",
                           "check",        "item_title", "active",     "disabled", "item_version",
                           "scroll",       "buttons",    "info",       "icon",     "title",
                           "author",       "desc",       "version",    "setup",    "enable",
                           "disable",      "order_up",   "order_down", "delete",   "browse_workshop",
                           "close"});
    // Both states of an entry carry an item_version of their own. The list above is satisfied by
    // either one, so each state is searched separately.
    for (const char* state : {"active", "disabled"})
        EXPECT_NE(mods->FindElement(state)->FindByVar("item_version"), nullptr) << state;
    for (const char* name : {"mess_remove_mod", "mess_load_with_mods"})
    {
        // The question dialog gets its layout by name, and CanBeShown is asked in place of a list
        // of elements.
        Ref<FuncYesNoDialog> question(new FuncYesNoDialog(String(name)));
        EXPECT_TRUE(question->CanBeShown()) << name;
    }
}

// Checks the diary's layout first and then the data behind its bestiary tab: pictures on disk and
// texts in the table file.
TEST_F(ShippedMenusTest, TheDiarysLayoutAndTheBestiaryCatalogueHoldWhatTheDiaryUses)
{
    Ref<DiaryDialog> diary(new DiaryDialog(DiaryDialog::kNotes));
    ExpectElements(*diary, {"sw_task",          "sw_beastiary", "sw_notes", "tab_tasks", "tab_beastiary", "tab_notes",
                            "tab_notes_single", "prev",         "next",     "pages",     "pageh1",        "pageh2",
                            "hittest",          "page_size",    "task1",    "task2",     "task3",         "task4",
                            "beast1",           "beast2"});
    // The four task slots repeat the same nine child names, which makes 36 checks, each starting
    // at its own slot.
    for (const char* slot : {"task1", "task2", "task3", "task4"})
        for (const char* child : {"ico", "name", "desc", "new", "count", "awards", "exp", "a1", "a2"})
            EXPECT_NE(diary->FindElement(slot)->FindByVar(child), nullptr) << slot << ": " << child;
    for (const char* slot : {"beast1", "beast2"})
    {
        for (const char* child : {"preview", "name", "desc", "hostility"})
            EXPECT_NE(diary->FindElement(slot)->FindByVar(child), nullptr) << slot << ": " << child;
        // The child names do not show how many marks the hostility scale has, so its four children
        // are counted.
        EXPECT_EQ(diary->FindElement(slot)->FindByVar("hostility")->GetChildCount(), 4);
    }
    // Eight spreads of notes: a biome level opens the seventh.
    EXPECT_EQ(diary->FindElement("tab_notes")->GetChildCount(), 8);

    // Every kind of the catalogue has its picture, a name and a description in English.
    std::vector<BestiaryEntry> catalogue;
    ASSERT_TRUE(DiaryDialog::LoadCatalogue(catalogue));
    // A lower bound, so new kinds can be added without touching the test, while a catalogue cut
    // short still fails.
    EXPECT_GE(catalogue.size(), 30u);
    // The texts are shared by the whole process. They are emptied before reading, so that a text
    // left by an earlier test cannot stand in for one missing from the table.
    Beastiary::GetTexts().clear();
    Beastiary::ReadTexts(FileUtils::ReadWholeFile(Beastiary::kTableFile), "en", Beastiary::kTableFile);
    for (const BestiaryEntry& entry : catalogue)
    {
        const std::string name(entry.name.Text().c_str());
        // The entry stores the picture without its extension, relative to the content folder set
        // in SetUp.
        EXPECT_TRUE(std::filesystem::exists(entry.file + ".png")) << name;
        EXPECT_FALSE(Beastiary::GetText(entry.name).empty()) << name;
        // A description has no field of its own: its key is the kind's name with "_desc" added, so
        // "wolf" would be looked up as "wolf_desc".
        EXPECT_FALSE(Beastiary::GetText(HashString(name + "_desc")).empty()) << name;
    }
    // Emptied again, so the English texts do not leak into later tests.
    Beastiary::GetTexts().clear();
}

// Six small windows are built, checked for their elements and then measured together at the end.
TEST_F(ShippedMenusTest, TheSmallWindowsLayoutsHoldTheirElementsAndFitTheSmallestScreen)
{
    Ref<PortalPassingDialog> passing(new PortalPassingDialog());
    ExpectElements(*passing, {"sky", "eff"});
    Ref<RestartDialog> restart(new RestartDialog());
    EXPECT_TRUE(restart->CanBeShown());
    Ref<RecruitDialog> recruit(new RecruitDialog());
    ExpectElements(*recruit, {"black_screen", "avail", "items", "allCost", "ok", "cancel"});
    // These two are fatal because the loop below fetches children by index up to kTypeCount in
    // both groups.
    ASSERT_EQ(recruit->FindElement("avail")->GetChildCount(), RecruitDialog::kTypeCount);
    ASSERT_EQ(recruit->FindElement("items")->GetChildCount(), RecruitDialog::kTypeCount);
    for (int i = 0; i < RecruitDialog::kTypeCount; ++i)
    {
        engLayoutObject* offer = recruit->FindElement("avail")->GetChild(i);
        EXPECT_NE(offer->FindByVar("price"), nullptr) << i;
        engLayoutObject* add = offer->FindByVar("add");
        ASSERT_NE(add, nullptr) << i;
        // The chain is offer, one object in between, then the button. A button lying directly in
        // the offer, or deeper, fails.
        EXPECT_EQ(add->GetParent()->GetParent(), offer) << "the button lies one level down in the row";
        engLayoutObject* row = recruit->FindElement("items")->GetChild(i);
        EXPECT_NE(row->FindByVar("count"), nullptr) << i;
        ASSERT_NE(row->FindByVar("dec"), nullptr) << i;
        // In the chosen list the button must lie directly in its row, unlike the add button above.
        EXPECT_EQ(row->FindByVar("dec")->GetParent(), row) << i;
    }
    // A plain Dialog with a layout name is enough here, as only the elements are of interest.
    Ref<Dialog> secrets(new Dialog(String("mess_secret_recipes")));
    ExpectElements(*secrets, {"template", "ico", "title", "close", "voduv_tree", "Hint", "HintText"});
    // The expedition's questions: set out alone, search on or give up; return home or stay.
    Ref<Dialog> biomeEnter(new Dialog(String("mess_biome_enter")));
    ExpectElements(*biomeEnter, {"text", "ok", "retry", "cancel"});
    Ref<Dialog> returnHome(new Dialog(String("mess_return_home")));
    ExpectElements(*returnHome, {"text", "ok", "cancel"});
    // Borrowed pointers: the Ref variables above own the windows and outlive this array's use.
    const Dialog* const windows[] = {passing.Get(), restart.Get(),    recruit.Get(),
                                     secrets.Get(), biomeEnter.Get(), returnHome.Get()};
    for (const Dialog* dialog : windows)
    {
        // The size comes from the layout without any scale applied. Exactly 800 by 600 still fits.
        const vec2f size = dialog->GetLayout()->GetSize();
        EXPECT_LE(size.x, 800.0f) << dialog->GetLayoutName().c_str();
        EXPECT_LE(size.y, 600.0f) << dialog->GetLayoutName().c_str();
    }
}
