// The skill scroll's window: the resource's texts and picture on the layout "mess_skill".
#include "Source/Game/menus/SkillDescDialog.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test builds a SkillDescDialog from a resource index, shows it and reads back what it put
// into the layout's name, description and icon. The fixture writes its own resources, picture
// sizes and layout, so the expected texts and scales follow from the numbers in SetUp.
class SkillDescDialogTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="scroll" title="Scroll of mining" desc="Teaches mining." file="gfx/scroll"
                properties="skill_scroll"/>
            <resource name="token" title="Token" file="gfx/token"/>)");
        // The sizes lie on both sides of the icon box's shorter side, 96: 192 has to shrink, while
        // 48 already fits.
        engine.AddPicture(u"gfx/scroll", 192, 64);
        engine.AddPicture(u"gfx/token", 32, 48);
        Exists(u"gfx/scroll.png");
        Exists(u"gfx/token.png");
        LoadResourcesAndBlocks();
        dir.Write("Layouts/mess_skill.xml", R"(<root size="1280|720">
            <obj class="image" name="ico" size="96|120" var="ico"/>
            <obj class="text" name="name" size="300|40" var="name"/>
            <obj class="text" name="desc" size="300|100" var="desc"/></root>)");
    }
    // Gives "?" when the object is absent or is no text, so that a broken layout cannot pass for
    // an empty text.
    static std::u16string Text(SkillDescDialog& dialog, const char* var)
    {
        auto* text = dynamic_cast<engLayoutText*>(dialog.GetLayout()->FindObject(var));
        return text ? text->GetText() : u"?";
    }
    static engLayoutImageHolder* Icon(SkillDescDialog& dialog)
    {
        return dynamic_cast<engLayoutImageHolder*>(dialog.GetLayout()->FindObject("ico"));
    }
};

TEST_F(SkillDescDialogTest, ShowsTheResourcesTextsAndFitsItsPicture)
{
    SkillDescDialog dialog(ResourceIndex("scroll"));
    ASSERT_TRUE(dialog.IsLayoutLoaded());
    dialog.Show();
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(Text(dialog, "name"), u"Scroll of mining");
    EXPECT_EQ(Text(dialog, "desc"), u"Teaches mining.");
    ASSERT_NE(Icon(dialog), nullptr);
    EXPECT_EQ(Icon(dialog)->GetImageName(0), "gfx/scroll");
    // The longer side 192 is fitted to the shorter side of the icon's box, 96.
    EXPECT_FLOAT_EQ(Icon(dialog)->GetScale().x, 0.5f);

    // A picture that fits keeps its size.
    SkillDescDialog small(ResourceIndex("token"));
    small.Show();
    // The longer side is 48; filling 96 would take a scale of 2, so this also shows that small
    // pictures are not enlarged.
    EXPECT_FLOAT_EQ(Icon(small)->GetScale().x, 1.0f);
}

TEST_F(SkillDescDialogTest, AnUnknownResourceLeavesTheLayoutAsItIs)
{
    // No resource has the index -1. The window must still open, with its texts and image name left
    // empty.
    SkillDescDialog dialog(-1);
    dialog.Show();
    EXPECT_TRUE(dialog.IsShown());
    EXPECT_EQ(Text(dialog, "name"), u"");
    EXPECT_EQ(Icon(dialog)->GetImageName(0), "");
}
} // namespace
