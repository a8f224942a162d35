// The context action menu: its items and their labels, the click on an item's element that carries
// the item out, and the pointer events the running game hands it.
#include "Source/Game/hud/ActionMenu.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/Game/app/PaintedGameTest.h"

#include <cstdlib>
#include <filesystem>

namespace
{
class ActionMenuTest : public gametest::PaintedGameTest
{
protected:
    void SetUp() override
    {
        PaintedGameTest::SetUp();
        // The shipped layout of the menu in the working folder.
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::create_directories("Layouts");
        std::filesystem::copy_file(std::filesystem::path(source) / "content/Layouts/extra_action_menu.xml",
                                   "Layouts/extra_action_menu.xml");
    }
    // A press and its release at the centre of the menu's element.
    static bool PressOn(ActionMenu& menu, const char* element)
    {
        engLayoutObject* object = menu.GetLayout()->FindObject(element);
        EXPECT_NE(object, nullptr) << element;
        if (!object)
            return false;
        const vec2f at = object->GetWorldPosition();
        const vec2i point(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
        const bool taken = menu.OnPointer(Tarnex::kPointerLeftDown, point.x, point.y);
        menu.OnPointer(Tarnex::kPointerLeftUp, point.x, point.y);
        return taken;
    }
};

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST_F(ActionMenuTest, LookAlikeItemsAreLabelledWithTheirLayer)
{
    // Without texts for the keys, each label is its key.
    struct Case
    {
        const char* description;
        std::vector<std::pair<int32_t, const char*>> items;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"the back and the front block of one name",
         {{ActionMenu::kRemoveBack, "rock"}, {ActionMenu::kRemoveFront, "rock"}},
         {"MRemoveBack", "MRemoveFront"}},
        {"blocks of two names",
         {{ActionMenu::kRemoveBack, "rock"}, {ActionMenu::kRemoveFront, "dirt"}},
         {"MRemove", "MRemove"}},
        {"replacements of one name",
         {{ActionMenu::kReplaceFront, "rock"}, {ActionMenu::kReplaceBack, "rock"}},
         {"MReplaceFront", "MReplaceBack"}},
        {"a removal without a name, a fixed order and a callback",
         {{ActionMenu::kRemove, ""}, {ActionMenu::kDig, "ignored"}, {ActionMenu::kCallback, "Ring the bell"}},
         {"MRemoveConstruction", "MDig", "Ring the bell"}},
    };
    Paint({"#"});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        ActionMenu menu;
        for (const auto& [kind, name] : c.items)
            menu.AddItem(kind, name, true, std::string(), SimpleVariant());
        std::vector<std::string> labels;
        for (int32_t i = 0; i < static_cast<int32_t>(c.items.size()); ++i)
            labels.push_back(Narrow(menu.LabelOf(i)));
        EXPECT_EQ(labels, c.labels);
    }
    ActionMenu menu;
    EXPECT_EQ(menu.AddItem(ActionMenu::kDig, "", true, "no tool", SimpleVariant()), 0);
    EXPECT_EQ(Narrow(menu.LabelOf(0)), "MDig (no tool)");
    // A second dig item is refused.
    EXPECT_EQ(menu.AddItem(ActionMenu::kDig, "", true, "", SimpleVariant()), -1);
    EXPECT_FALSE(menu.IsValidItem(1));
    EXPECT_TRUE(menu.LabelOf(1).empty());
}

TEST_F(ActionMenuTest, AClickOnAnEnabledItemCarriesItOutAndEndsTheMenu)
{
    Paint({"##", "##"});
    ActionMenu menu(vec2i(1, 1), ActionMenu::kTargetCell);
    menu.AddItem(ActionMenu::kRemoveFront, "rock", false, "", SimpleVariant());
    menu.AddItem(ActionMenu::kDig, "", true, "", SimpleVariant());
    EXPECT_FALSE(menu.Update(0.0f));
    // Two elements shown, the others hidden; the disabled item greyed.
    std::string shown;
    for (const char* element : {"1", "2", "3", "4", "5"})
        shown += menu.GetLayout()->FindObject(element)->IsVisible() ? 'o' : '.';
    EXPECT_EQ(shown, "oo...");
    EXPECT_EQ(menu.GetLayout()->FindObject("1")->GetColor()->r, 150);
    // The disabled item takes the press but orders nothing.
    EXPECT_TRUE(PressOn(menu, "1"));
    EXPECT_FALSE(menu.Update(0.0f));
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..", ".."}));
    // The release's event of the first element goes first, one event an update.
    EXPECT_TRUE(PressOn(menu, "2"));
    EXPECT_FALSE(menu.Update(0.0f));
    EXPECT_TRUE(menu.Update(0.0f));
    EXPECT_EQ(Orders(), (std::vector<std::string>{"..", ".D"}));
}

TEST_F(ActionMenuTest, TheOpenMenuTakesAPressOnItBeforeTheWorldAndAnyOtherPressClosesIt)
{
    // Wide enough for a press away from the menu.
    Game* game = Paint({"############", "############", "############", "############"});
    auto* menu = new ActionMenu(vec2i(0, 0), ActionMenu::kTargetCell);
    menu->AddItem(ActionMenu::kDig, "", true, "", SimpleVariant());
    game->SetActionMenu(menu);
    menu->Update(0.0f);
    const vec2f at = menu->GetLayout()->FindObject("1")->GetWorldPosition();
    game->OnTouch(Tarnex::kPointerRightDown, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    EXPECT_TRUE(game->HasActionMenu());
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
    // A press away from the menu lets it go and gives no order either.
    game->OnTouch(Tarnex::kPointerRightUp, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    Touch(Tarnex::kPointerRightDown, 11, 3);
    EXPECT_FALSE(game->HasActionMenu());
    Touch(Tarnex::kPointerRightUp, 11, 3);
    EXPECT_TRUE(AIManager::Instance()->GetTasks().empty());
}
} // namespace
