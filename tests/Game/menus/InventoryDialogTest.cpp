// The inventory window on its shipped layout: the elements its crafting table drives, laying the
// selected stock item into the grid by clicks, crafting with the button, the result's
// "voduv_product" payload and its return to the stock once the fast panel took it, and the editor
// switch with its keys.
#include "Source/Game/menus/InventoryDialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/Messager.h"
#include "framework/engFontManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/items/RecipeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
class InventoryDialogTest : public recipetest::RecipeBookTest
{
protected:
    void SetUp() override
    {
        RecipeBookTest::SetUp();
        const std::filesystem::path source = std::filesystem::path(std::getenv("QM_SOURCE_DIR"));
        std::ifstream shipped(source / "content/Layouts/ui_inventory.xml", std::ios::binary);
        std::stringstream text;
        text << shipped.rdbuf();
        dir.Write("Layouts/ui_inventory.xml", text.str());
        std::filesystem::copy(source / "content/fonts", "fonts", std::filesystem::copy_options::recursive);
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
        Load(R"(<recipe name="wall" produce="wall" ingredients="stone-4,stone-5"/>)",
             R"(<resource name="stone"/><resource name="wall" properties="allow_voduv"/>)");
        for (Recipe& recipe : world.GetRecipes())
            recipe.enabled = true;
        Res("stone").SetStockCount(5);
        dialog = new InventoryDialog();
        dialog->Show();
    }
    void TearDown() override
    {
        dialog = nullptr;
        Messager::ReleaseInstance();
        DialogManager::ReleaseInstance();
        RecipeBookTest::TearDown();
    }
    engLayoutObject* Element(const char* name) const
    {
        return dialog->GetLayout()->GetRoot() ? dialog->GetLayout()->GetRoot()->FindByName(name) : nullptr;
    }
    void ClickOn(engLayoutObject* element)
    {
        ASSERT_NE(element, nullptr);
        dialog->OnRequest(engRequest(element, engLayoutObject::kRequestEvent, element->GetName(),
                                     engRequestParam::FromText("click")));
    }
    void ClickGrid(int32_t position) { ClickOn(Element("voduv_group")->GetChild(position - 1)); }

    Ref<InventoryDialog> dialog;
};

TEST_F(InventoryDialogTest, TheShippedLayoutHoldsEveryElementTheTableDrives)
{
    for (const char* name :
         {"voduv_group", "voduv_result", "voduv_result_icon", "voduv_result_count", "voduv_can_count", "count_per_push",
          "apply_voduv", "extract", "fill_recipe", "qsign", "voduv_effect", "Help", "inv_group", "pattern"})
        EXPECT_NE(Element(name), nullptr) << name;
    EXPECT_EQ(Element("voduv_group")->GetChildCount(), VoduvTablePanel::kGridSize);
    for (const char* name : {"build", "dismount"})
    {
        engLayoutObject* badge = Element("voduv_result")->FindByName(name);
        ASSERT_NE(badge, nullptr) << name;
        ASSERT_EQ(badge->GetChildCount(), 1) << name;
        EXPECT_EQ(badge->GetChild(0)->GetVar(), "num") << name;
    }
    EXPECT_TRUE(dialog->CanBeShown());
}

TEST_F(InventoryDialogTest, ClicksLayTheSelectedItemAndTheButtonCraftsIt)
{
    ASSERT_EQ(dialog->GetStockCells(), std::vector<int32_t>{Res("stone").index});
    ClickOn(Element("inv_group")->GetChild(0));
    EXPECT_EQ(dialog->GetSelectedResource(), Res("stone").index);
    ClickGrid(4);
    ClickGrid(5);
    VoduvTablePanel* table = dialog->GetTable();
    EXPECT_EQ(Res("stone").GetStockCount(), 3);
    EXPECT_EQ(table->GetMatchingRecipe(), Named("wall").index);
    EXPECT_TRUE(Element("apply_voduv")->IsEnabled());
    // A second click gives the unit back.
    ClickGrid(5);
    EXPECT_EQ(table->GetSlotResource(4), -1);
    EXPECT_EQ(table->GetMatchingRecipe(), -1);
    EXPECT_FALSE(Element("apply_voduv")->IsEnabled());
    ClickGrid(5);
    ClickOn(Element("apply_voduv"));
    EXPECT_EQ(table->GetResultCount(), 1);
    EXPECT_EQ(table->GetResultResource(), Res("wall").index);

    // The result is dragged as the product; once taken it goes to the stock.
    const vec2f at = Element("voduv_result")->GetWorldPosition();
    const vec2i point(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    ASSERT_TRUE(table->IsOverResult(point));
    const DragData data = dialog->GetDragData(point);
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(data.kind, "voduv_product");
    EXPECT_EQ(data.itemId, Res("wall").index);
    dialog->OnDropped(data, nullptr, point);
    EXPECT_EQ(Res("wall").GetStockCount(), 1);
    EXPECT_EQ(table->GetResultCount(), 0);
    EXPECT_FALSE(dialog->GetDragData(point).valid) << "an empty result slot drags nothing";
}

TEST_F(InventoryDialogTest, F2SwitchesTheEditorAndOnlyThenDoItsKeysChangeTheRecipe)
{
    Messager::Instance();
    ClickOn(Element("inv_group")->GetChild(0));
    dialog->GetTable()->SelectRecipe(Named("wall").index, true);
    dialog->OnKey(0xBB, true);
    EXPECT_EQ(Named("wall").produceCount, 1) << "no editor, no change";
    dialog->OnKey(0x71, true);
    EXPECT_TRUE(dialog->IsEditorMode());
    EXPECT_TRUE(Element("editor_mode")->IsVisible());
    EXPECT_TRUE(dialog->OnKey(0xBB, true)) << "the editor's keys are its own";
    dialog->OnKey('4', true);
    dialog->OnKey('G', true);
    EXPECT_FALSE(dialog->OnKey('Q', true));
    EXPECT_EQ(Named("wall").produceCount, 2);
    EXPECT_EQ(Named("wall").group, 3) << "the next group after the file's default 2";
    EXPECT_EQ(Named("wall").workplace, Prop_smithy);
    dialog->OnKey(0x71, true);
    EXPECT_FALSE(dialog->IsEditorMode());
}
} // namespace
