// Secret recipes: a stock change of a secret item enables and notes the recipes that use it,
// an opened technology lists its recipes that use one, the one-second task opens one window over
// the active dialog listing the first three notes, and the window's long-word cut and its clicks.
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/SecretRecipesDialogBehaviour.h"
#include "Source/Game/menus/SecretRecipesListener.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/GlobalEvents.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using recipetest::RecipeBookTest;

namespace
{
// Records the secret-recipes window's requests of the game.
class RecipesRecordingHost : public IMenuHost
{
public:
    // The queries get fixed answers and the other commands do nothing; the tests look only at the
    // two counters.
    int32_t GetCurrentLevel() const override { return 1; }
    void SetCurrentLevel(int32_t) override {}
    void StartLevel(bool, bool) override {}
    void LoadWithMods(const std::function<void(bool)>&) override {}
    bool LoadSlot(bool, int32_t) override { return false; }
    void AskRestartLevel() override {}
    bool SaveSlotHeader() override { return false; }
    TechTreeDialog* ShowTechTree() override
    {
        // The request is counted and no window is built, so a test can tell which window was asked
        // for without needing that window's layout.
        ++trees;
        return nullptr;
    }
    InventoryDialog* ShowInventory() override
    {
        ++inventories;
        return nullptr;
    }
    int trees = 0;
    int inventories = 0;
};

// The fixture builds a small recipe book and technology tree with one open technology, a listener
// that is already awake, and the layouts of the two dialogs. Tests change the stock and then drive
// the listener through events or direct calls.
class SecretRecipesTest : public RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        // r0 to r3 use the secret gem and belong to technology a (0, 0); r4 uses it in the closed
        // technology b (0, 1); r5 is made of stone in c (1, 0); r6 uses the gem outside the tree.
        std::string recipes;
        // Recipe number i makes product p<i> from one unit of its ingredient, so a product in the
        // window can be traced back to its recipe by the number.
        for (int i = 0; i < 7; ++i)
            recipes += "<recipe name=\"r" + std::to_string(i) + "\" produce=\"p" + std::to_string(i) +
                       "\" ingredients=\"" + (i == 5 ? "stone" : "gem") + "-1\"/>";
        std::string resources = StandardResources();
        // The title's first word has 17 letters, long enough to be shortened in the window. The
        // recipe "rc" that makes the crown is in no technology, so the listener tests never find
        // it.
        resources += R"(<resource name="crown" title="Abcdefghijklmnopq Ring"/>)";
        recipes += R"(<recipe name="rc" produce="crown" ingredients="gem-1"/>)";
        services.mode = RecipeServices::kTechTree;
        Load(recipes, resources);
        // The tree is emptied before the table is read, so it holds just these technologies, and
        // the linking comes last because it needs both recipes and nodes. A line of the table is
        // the first index and a cell between semicolons the second: "b" is the second cell of the
        // first line, hence (0, 1).
        book->Init();
        book->ClearTechTree();
        book->ReadTechTable("a,p0,p1,p2,p3;b,p4;;\nc,p5;;;\n", "data/tt.csv");
        book->LinkTechTree();
        // Only technology a is opened. The recipes r0 to r6 are then disabled, so that any enabled
        // one later on is the work of the listener or of the test itself.
        book->GetTechNode(0, 0)->state = TechNode::kAvailable;
        for (int i = 0; i < 7; ++i)
            Named(("r" + std::to_string(i)).c_str()).enabled = false;
        // Awake is called by hand because no game object carries the listener here. The events
        // sent by the tests reach it from then on.
        listener = std::make_unique<SecretRecipesListener>();
        listener->Awake();
        dir.Write("Layouts/ui_parent.xml", "<root size=\"800|600\"/>");
        // The "template" button is the pattern for the list entries: the window hides it and adds
        // a copy for each recipe, so the copies start at child 1.
        dir.Write("Layouts/mess_secret_recipes.xml", R"(<root size="400|300">
            <obj class="object" name="list" var="list" size="300|200">
              <obj class="button" name="template" var="template" center="100|100" size="100|40">
                <obj class="image" name="ico" var="ico" size="40|40"/>
                <obj class="text" name="title" var="title" size="60|20" string="0"/></obj></obj>
            <obj class="button" name="close" var="close" center="350|20" size="30|30"/>
            <obj class="button" name="voduv_tree" var="voduv_tree" center="200|270" size="80|30"/>
            <obj class="object" name="Hint" var="Hint" size="100|40"><obj class="text" name="HintText" var="HintText" size="90|30" string="0"/></obj></root>)");
        IMenuHost::Set(&host);
    }
    void TearDown() override
    {
        // The host is a member of the fixture, so the global pointer to it is cleared before the
        // fixture goes away. The dialog and the listener are released before the base class takes
        // down the recipe data.
        IMenuHost::Set(nullptr);
        parent = nullptr;
        listener.reset();
        RecipeBookTest::TearDown();
    }
    int32_t Index(const char* name) { return Named(name).index; }
    std::vector<int32_t> Indices(std::initializer_list<const char*> names)
    {
        // Names become recipe indices in the given order, so comparing with the listener's notes
        // checks their sequence as well as their content.
        std::vector<int32_t> list;
        for (const char* name : names)
            list.push_back(Index(name));
        return list;
    }
    void Stock(const char* name, int32_t count) { Res(name).SetStockCount(count); }
    // The active dialog the windows open over.
    Dialog& Parent()
    {
        // The dialog is made on first use. A test that has not called this yet runs without an
        // active dialog, which the test of the dropped notes relies on.
        if (!parent)
        {
            parent = new Dialog(String("ui_parent"));
            parent->Show();
        }
        return *parent;
    }
    static uint32_t Click(Dialog& window, engLayoutObject* element)
    {
        const vec2f at = element->GetWorldPosition();
        // The pointer is put on the element before the release is queued, and Update then delivers
        // the request, so the click takes the path through the layout's queue to the window and
        // its behaviour.
        window.GetLayout()->HandleInput(engLayoutObject::kMove,
                                        vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)));
        window.GetLayout()->PushRequest(element, engLayoutObject::kRequestEvent, element->GetVar(),
                                        engRequestParam::FromText("unclick"));
        return window.Update(0.0f);
    }

    std::unique_ptr<SecretRecipesListener> listener;
    Ref<Dialog> parent;
    RecipesRecordingHost host;
};
} // namespace

TEST_F(SecretRecipesTest, RegistersByItsClassName)
{
    // The factory returns a plain pointer that the test has to own. The cast shows that the name
    // leads to the right class and not merely to some behaviour.
    std::unique_ptr<GameBehaviour> made(GameBehaviourFactory::Instance()->Create("SecretRecipesListener"));
    EXPECT_NE(dynamic_cast<SecretRecipesListener*>(made.get()), nullptr);
}

TEST_F(SecretRecipesTest, AStockChangeEnablesTheUnopenedRecipesOfOpenTechnologiesThatUseTheItem)
{
    // Nothing while the secret item is not in stock, or for a resource that is no secret item.
    SendGlobalEvent(HashString("RefreshResourceCount"), Res("gem").index);
    // Stone is in stock and r5 uses it, so an empty list here shows that the kind of the item
    // decides, not just its stock.
    Stock("stone", 5);
    SendGlobalEvent(HashString("RefreshResourceCount"), Res("stone").index);
    EXPECT_TRUE(listener->GetFoundRecipes().empty());

    // Enabled beforehand, r1 must stay out of the notes although its technology is open and it
    // uses the gem.
    Named("r1").enabled = true;
    Stock("gem", 2);
    SendGlobalEvent(HashString("RefreshResourceCount"), Res("gem").index);
    // r1 was enabled, r4's technology is closed, r5 uses stone, r6 and rc have no technology.
    EXPECT_EQ(listener->GetFoundRecipes(), Indices({"r0", "r2", "r3"}));
    for (const char* name : {"r0", "r1", "r2", "r3"})
        EXPECT_TRUE(Named(name).enabled) << name;
    for (const char* name : {"r4", "r5", "r6"})
        EXPECT_FALSE(Named(name).enabled) << name;
    // The same event with the same stock finds r0 to r3 enabled by now, so the notes stay at three
    // instead of doubling.
    SendGlobalEvent(HashString("RefreshResourceCount"), Res("gem").index);
    EXPECT_EQ(listener->GetFoundRecipes().size(), 3u) << "enabled recipes are not noted again";
}

TEST_F(SecretRecipesTest, AnOpenedTechnologyListsItsRecipesThatUseASecretItemWithoutEnablingThem)
{
    const std::pair<int32_t, int32_t> technology(0, 0);
    // The event carries the technology's two indices. Without a gem in stock the listener notes
    // nothing, even though the technology has recipes that use it.
    SendGlobalEvent(HashString("TechnologyTree_OnOpenTechnology"),
                    Arguments2<int32_t, int32_t>(technology.first, technology.second));
    EXPECT_TRUE(listener->GetFoundRecipes().empty()) << "no gem in stock";

    Stock("gem", 1);
    Named("r2").enabled = true;
    // Unlike the stock change, this path does not look at whether a recipe is enabled: r2 is noted
    // although it is enabled, and r0 is noted but stays disabled.
    listener->OnOpenTechnology(0, 0);
    EXPECT_EQ(listener->GetFoundRecipes(), Indices({"r0", "r1", "r2", "r3"})) << "enabled ones too";
    EXPECT_FALSE(Named("r0").enabled);
    // The notes must stay at four: technology (1, 0) has only the stone recipe, and (7, 3) lies
    // outside the table and has to be tolerated.
    listener->OnOpenTechnology(1, 0);
    listener->OnOpenTechnology(7, 3);
    EXPECT_EQ(listener->GetFoundRecipes().size(), 4u) << "stone only, and no such technology";
}

TEST_F(SecretRecipesTest, OnceASecondFourNotesOpenOneWindowListingTheFirstThree)
{
    Stock("gem", 1);
    listener->OnOpenTechnology(0, 0);
    ASSERT_EQ(listener->GetFoundRecipes().size(), 4u);
    Dialog& over = Parent();
    // The task gathers time over calls: 0.5 is not enough, and the second 0.5 brings it to exactly
    // one second. Both values are exact in binary, so the sum does not fall short.
    listener->Update(0.5f);
    EXPECT_EQ(over.GetChildCount(), 0u) << "before the second is up";
    listener->Update(0.5f);
    ASSERT_EQ(over.GetChildCount(), 1u);
    // The whole list is emptied, including the fourth note r3, which was not shown. It does not
    // come back in a later window.
    EXPECT_TRUE(listener->GetFoundRecipes().empty());
    Dialog* window = over.GetChild(0);
    EXPECT_EQ(window->GetLayoutName(), String("mess_secret_recipes"));
    EXPECT_TRUE(window->IsShown());
    engLayoutObject* list = window->FindElement("list");
    ASSERT_EQ(list->GetChildCount(), 4) << "the template and three copies";
    EXPECT_FALSE(list->GetChild(0)->IsVisible());
    for (int i = 1; i < 4; ++i)
    {
        int32_t value = -1;
        // A copy carries the index of the product's resource, not that of the recipe. Copy 1
        // belongs to r0 and holds p0, because child 0 is the template.
        EXPECT_TRUE(list->GetChild(i)->GetValues().value.ToInt(value));
        EXPECT_EQ(value, Res(("p" + std::to_string(i - 1)).c_str()).index) << i;
        EXPECT_TRUE(list->GetChild(i)->IsVisible());
    }
    // Without notes the next seconds open nothing.
    listener->Update(2.0f);
    EXPECT_EQ(over.GetChildCount(), 1u);
}

TEST_F(SecretRecipesTest, NotesTakenWhileNoDialogIsActiveAreDropped)
{
    Stock("gem", 1);
    listener->OnOpenTechnology(0, 0);
    // The second is up, but there is nothing to open a window over, so the notes are discarded
    // instead of waiting. A dialog that appears afterwards gets no window for them.
    listener->Update(1.0f);
    EXPECT_TRUE(listener->GetFoundRecipes().empty());
    Dialog& over = Parent();
    listener->Update(1.0f);
    EXPECT_EQ(over.GetChildCount(), 0u);
}

TEST_F(SecretRecipesTest, LongWordsOfATitleAreCutByCharacters)
{
    struct Case
    {
        const char* title;
        const char* shown;
    };
    // A word may have 13 characters. At 14 it is cut to 13 and three dots are added, so the result
    // can be longer than the word was. Each word is judged by itself, and double spaces stay as
    // they are.
    const Case cases[] = {
        {"Abcdefghijklmnopq Ring", "Abcdefghijklm... Ring"},
        {"Abcdefghijklm", "Abcdefghijklm"},
        {"Abcdefghijklmn", "Abcdefghijklm..."},
        {"a  b", "a  b"},
        {"", ""},
        // Fifteen two-byte letters: thirteen stay whole.
        {"\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416 x",
         "\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416\u0416... x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretRecipesDialogBehaviour::CutLongWords(c.title), c.shown) << c.title;

    // In the window, with the full title as the icon's hint.
    Ref<Dialog> window(new Dialog(String("mess_secret_recipes"), true, false));
    // The index 999 belongs to no recipe. It still gets a copy, so the list has three children:
    // the template, the crown and the empty one.
    auto* behaviour = new SecretRecipesDialogBehaviour({Index("rc"), 999});
    behaviour->AttachTo(window.Get());
    window->Show();
    engLayoutObject* list = window->FindElement("list");
    ASSERT_EQ(list->GetChildCount(), 3);
    auto* title = dynamic_cast<engLayoutText*>(list->GetChild(1)->FindByVar("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), u"Abcdefghijklm... Ring");
    ASSERT_NE(behaviour->GetHint(), nullptr);
    const auto& hints = behaviour->GetHint()->GetRegistry();
    // The hint is registered under the copy itself, and its text is the uncut title, so the player
    // can still read the whole name.
    ASSERT_EQ(hints.count(list->GetChild(1)), 1u);
    EXPECT_EQ(hints.at(list->GetChild(1)).text, u"Abcdefghijklmnopq Ring");
    int32_t value = -1;
    EXPECT_FALSE(list->GetChild(2)->GetValues().value.ToInt(value)) << "a missing recipe leaves an empty copy";
}

TEST_F(SecretRecipesTest, ThePanelsClicksCloseItOpenTheTreeOrTheInventory)
{
    const std::vector<int32_t> found = Indices({"r0", "r1"});
    // Each call gives a fresh window with two recipes. The behaviour is attached before Show, so
    // the list is already filled when the test looks for a copy to click.
    auto open = [&] {
        Ref<Dialog> window(new Dialog(String("mess_secret_recipes"), true, false));
        (new SecretRecipesDialogBehaviour(found))->AttachTo(window.Get());
        window->Show();
        return window;
    };
    Ref<Dialog> window = open();
    // Child 1 is the first real entry. A click on it asks for the inventory and leaves this window
    // open, which is why the same window can then be used for "close".
    Click(*window, window->FindElement("list")->GetChild(1));
    EXPECT_EQ(host.inventories, 1);
    EXPECT_FALSE(window->IsClosed());
    Click(*window, window->FindElement("close"));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(host.trees, 0);

    // The first window is closed, so the tree button needs a new one. It both closes the window
    // and asks the host for the technology tree.
    window = open();
    Click(*window, window->FindElement("voduv_tree"));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(host.trees, 1);
}
