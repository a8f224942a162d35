// The spell description window: the mana cost from the spell and its item, the "mana" group only
// for spells, the picture fitted to its element, the recipe learnt from a picked-up scroll, and
// the click that closes it as the recipe window does.
#include "Source/Game/menus/MagicDescDialog.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test opens the window on one of three resources: two spells that share one item, and a
// piece of furniture without magic. The data is loaded once in SetUp, and Open then builds a fresh
// window for each check.
class MagicDescDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // Both spells name the item magic_fireball, whose own cost is 20. Fireball's 15 lies below
        // that and frost's 25.7 above it, so each side of the comparison wins once. Torch has no
        // magic property and no cost.
        Resources(R"(<resource name="fireball" title="Fireball" desc="Burns." file="gfx/fireball" application="equip"
                properties="magic,magic_item=magic_fireball,use_mana=15"/>
            <resource name="frost" title="Frost" file="gfx/frost" application="equip"
                properties="magic,magic_item=magic_fireball,use_mana=25.7"/>
            <resource name="torch" title="Torch" file="gfx/torch" application="furniture"/>)");
        dir.Write("data/items.xml",
                  R"(<items><item name="fireball_spell" properties="magic_fireball,use_mana=20"/></items>)");
        dir.Write("data/recipes.xml", R"(<recipes><recipe name="fireball" produce="fireball"/>
            <recipe name="frost" produce="frost"/><recipe name="torch" produce="torch"/></recipes>)");
        // The sizes are chosen against the 64 by 64 icon element: the fireball picture is too wide
        // for it, the torch picture is smaller than it.
        engine.AddPicture(u"gfx/fireball", 128, 64);
        Exists(u"gfx/fireball.png");
        engine.AddPicture(u"gfx/torch", 32, 32);
        Exists(u"gfx/torch.png");
        // Loading has to follow the writing of the resources, items and recipes, since the tests
        // look them up by name and index afterwards.
        RunLoadingStages();
        dir.Write("Layouts/mess_recipe_text.xml", R"(<root size="600|300">
            <obj class="button" name="panel" var="panel" size="600|300">
            <obj class="text" name="name" var="name" size="200|30" string="0"/>
            <obj class="text" name="desc" var="desc" size="200|30" string="0"/>
            <obj class="image" name="res_ico" var="res_ico" size="64|64"/>
            <obj class="object" name="mana" var="mana" size="60|30">
            <obj class="text" name="manaCount" var="manaCount" size="60|30" string="0"/></obj></obj></root>)");
    }
    // The resource and the learn flag are set before Show, because showing is the step that fills
    // the window and teaches the recipe.
    Ref<MagicDescDialog> Open(const char* name, bool learn = false)
    {
        Ref<MagicDescDialog> dialog(new MagicDescDialog());
        dialog->SetResourceIndex(ResourceIndex(name));
        dialog->SetLearnOnShow(learn);
        dialog->Show();
        return dialog;
    }
    static std::u16string Text(const Dialog& dialog, const char* name)
    {
        auto* text = dynamic_cast<engLayoutText*>(dialog.FindElement(name));
        // A missing element, or one that is not a text, gives "?", which matches no expected text,
        // so the check fails instead of crashing.
        return text ? text->GetArgument(1) : u"?";
    }
    // Both lookups are dereferenced without a check, so the name must be a resource that has a
    // recipe. All three resources of SetUp have one.
    Recipe& RecipeOf(const char* name)
    {
        return *Reciper::GetRecipe(VoduvResource::Get(ResourceIndex(name))->recipeIndex);
    }
};

TEST_F(MagicDescDialogTest, TheManaCostIsTheLargerOfTheSpellsAndItsItemsTruncated)
{
    // Fireball takes the larger of 15 and 20, which is 20. Frost takes the larger of 25.7 and 20
    // and drops the fraction: 25, where rounding would give 26.
    const struct
    {
        const char* spell;
        const char16_t* cost;
    } cases[] = {{"fireball", u"20"}, {"frost", u"25"}};
    for (const auto& c : cases)
    {
        Ref<MagicDescDialog> dialog = Open(c.spell);
        EXPECT_TRUE(dialog->IsShown()) << c.spell;
        EXPECT_TRUE(dialog->FindElement("mana")->IsVisible()) << c.spell;
        EXPECT_EQ(Text(*dialog, "manaCount"), c.cost) << c.spell;
    }
    Ref<MagicDescDialog> fireball = Open("fireball");
    EXPECT_EQ(Text(*fireball, "name"), u"Fireball");
    EXPECT_EQ(Text(*fireball, "desc"), u"Burns.");
    // No opening fade: a click at once fades the window out.
    EXPECT_FALSE(fireball->GetLayout()->HasAnimations());
}

TEST_F(MagicDescDialogTest, AnItemThatIsNoSpellHidesTheManaAndPicturesFitTheirElement)
{
    Ref<MagicDescDialog> torch = Open("torch");
    EXPECT_FALSE(torch->FindElement("mana")->IsVisible());
    auto* icon = dynamic_cast<engLayoutImageHolder*>(torch->FindElement("res_ico"));
    EXPECT_EQ(icon->GetImageName(0), "gfx/torch");
    // A picture of 32 by 32 in an element of 64 by 64 keeps its size: small pictures are not
    // enlarged.
    EXPECT_FLOAT_EQ(icon->GetScale().x, 1.0f);
    Ref<MagicDescDialog> fireball = Open("fireball");
    icon = dynamic_cast<engLayoutImageHolder*>(fireball->FindElement("res_ico"));
    // 128 by 64 in 64 by 64 needs 0.5 for the width and 1 for the height. The smaller factor is
    // used so that the whole picture fits.
    EXPECT_FLOAT_EQ(icon->GetScale().x, 0.5f);
}

TEST_F(MagicDescDialogTest, APickedUpScrollTeachesTheSpellOnce)
{
    EXPECT_FALSE(RecipeOf("fireball").enabled);
    // The returned window is dropped at the end of the statement. The recipe stays enabled because
    // that state lives in the recipe and not in the window.
    Open("fireball", true);
    EXPECT_TRUE(RecipeOf("fireball").enabled);
    // Opening the scroll again for a known spell must leave the recipe enabled, not toggle it.
    Open("fireball", true);
    EXPECT_TRUE(RecipeOf("fireball").enabled);
    // Without the scroll nothing is learnt.
    Open("frost");
    EXPECT_FALSE(RecipeOf("frost").enabled);
}

TEST_F(MagicDescDialogTest, AClickFadesTheWindowOutToOk)
{
    Ref<MagicDescDialog> dialog = Open("fireball");
    engLayoutObject* panel = dialog->FindElement("panel");
    // The click goes straight to the request handler, so the test does not depend on where the
    // panel lies on the screen.
    dialog->OnRequest(engRequest(panel, engLayoutObject::kRequestEvent, "panel", engRequestParam::FromText("click")));
    // Zero means that the window has no answer yet and stays open while it fades.
    EXPECT_EQ(dialog->Update(0.3f), 0u);
    // The fade's end is seen at the next frame.
    EXPECT_EQ(dialog->Update(0.3f), 0u);
    EXPECT_EQ(dialog->Update(0.01f), HashString("ok").Hash());
}
} // namespace
