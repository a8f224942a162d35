// Clone copies an object tree directly. What it makes must be what writing the object to its file
// form and reading that back makes (the way copies were made before): the same classes, names,
// vars, states and attributes, over every object of the shipped layouts and over objects changed
// at run time.
#include "framework/engXml.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "framework/layout/engLayoutGroup.h"
#include "framework/layout/engLayoutImage.h"
#include "framework/layout/engLayoutText.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace
{
// The copy as the file form gives it: written out, and read back by a new object of the class.
std::unique_ptr<engLayoutObject> ThroughFileForm(const engLayoutObject& source)
{
    engLayoutFactory* factory = engLayoutFactoryManager::Instance()->Find(source.GetClassName());
    if (!factory)
        return nullptr;
    engXml scratch;
    engXmlNode root = scratch.AddDeclaration("root");
    source.SaveXml(root);
    std::unique_ptr<engLayoutObject> copy(factory->Create(source.GetName()));
    copy->LoadXml(root);
    return copy;
}

std::string FileForm(const engLayoutObject& object)
{
    engXml document;
    engXmlNode root = document.AddDeclaration("root");
    object.SaveXml(root);
    return document.ToString();
}

// Compares two trees node by node, on what the file form holds and on the state it leaves behind
// (flags, the loaded mark, a text's font and scale); where says which node differs.
void ExpectSameTree(const engLayoutObject& direct, const engLayoutObject& reference, const std::string& where)
{
    SCOPED_TRACE(where);
    ASSERT_EQ(typeid(direct), typeid(reference));
    EXPECT_EQ(direct.GetClassName(), reference.GetClassName());
    EXPECT_STREQ(direct.GetName(), reference.GetName());
    EXPECT_EQ(direct.GetVar(), reference.GetVar());
    EXPECT_EQ(direct.GetFlags(), reference.GetFlags());
    EXPECT_EQ(direct.IsLoaded(), reference.IsLoaded());
    EXPECT_EQ(direct.GetHint(), reference.GetHint());
    EXPECT_EQ(direct.IsBefore(), reference.IsBefore());
    EXPECT_EQ(direct.GetParent() != nullptr, reference.GetParent() != nullptr);
    EXPECT_EQ(direct.GetLayout(), reference.GetLayout());
    const vec2f pd = direct.GetPosition(), pr = reference.GetPosition();
    EXPECT_NEAR(pd.x, pr.x, 1e-3f);
    EXPECT_NEAR(pd.y, pr.y, 1e-3f);
    EXPECT_NEAR(direct.GetSize().x, reference.GetSize().x, 1e-3f);
    EXPECT_NEAR(direct.GetSize().y, reference.GetSize().y, 1e-3f);
    EXPECT_NEAR(direct.GetAngle(), reference.GetAngle(), 1e-3f);
    EXPECT_NEAR(direct.GetScale().x, reference.GetScale().x, 1e-5f);
    EXPECT_NEAR(direct.GetScale().y, reference.GetScale().y, 1e-5f);
    EXPECT_EQ(*direct.GetColor(), *reference.GetColor());
    if (const auto* text = dynamic_cast<const engLayoutText*>(&direct))
    {
        const auto& other = static_cast<const engLayoutText&>(reference);
        EXPECT_EQ(text->GetFontObject(), other.GetFontObject());
        EXPECT_EQ(text->GetTextScale(), other.GetTextScale());
        EXPECT_EQ(text->IsLocalised(), other.IsLocalised());
        EXPECT_EQ(text->GetEffectValue(), other.GetEffectValue());
    }
    if (const auto* button = dynamic_cast<const engLayoutButton*>(&direct))
    {
        EXPECT_EQ(button->GetButtonState(), static_cast<const engLayoutButton&>(reference).GetButtonState());
    }
    ASSERT_EQ(direct.GetChildCount(), reference.GetChildCount());
    for (int i = 0; i < direct.GetChildCount(); ++i)
        ExpectSameTree(*direct.GetChild(i), *reference.GetChild(i), where + "/" + direct.GetChild(i)->GetName());
}

// Clones the object both ways and compares the copies, whole and node by node.
void ExpectCloneMatchesFileForm(const engLayoutObject& source, const std::string& where)
{
    std::unique_ptr<engLayoutObject> direct(source.Clone());
    std::unique_ptr<engLayoutObject> reference = ThroughFileForm(source);
    ASSERT_EQ(direct == nullptr, reference == nullptr) << where;
    if (!direct)
        return;
    EXPECT_EQ(FileForm(*direct), FileForm(*reference)) << where;
    ExpectSameTree(*direct, *reference, where);
}

class ContentCloneTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        const char* source = std::getenv("QM_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::filesystem::current_path(std::filesystem::path(source) / "content");
    }
};
} // namespace

TEST_F(ContentCloneTest, EveryObjectOfTheShippedLayoutsClonesAsItsFileFormReadsBack)
{
    int objects = 0;
    for (const auto& entry : std::filesystem::directory_iterator("Layouts"))
    {
        const std::string file = entry.path().stem().string();
        engLayout layout(file);
        ASSERT_TRUE(layout.IsLoaded()) << file;
        std::function<void(const engLayoutObject&, const std::string&)> visit = [&](const engLayoutObject& object,
                                                                                    const std::string& where) {
            if (&object != &layout)
            {
                ExpectCloneMatchesFileForm(object, where);
                ++objects;
            }
            for (int i = 0; i < object.GetChildCount(); ++i)
                visit(*object.GetChild(i), where + "/" + object.GetChild(i)->GetName());
        };
        visit(layout, file);
    }
    EXPECT_GT(objects, 500) << "the shipped layouts hold every standard class many times";
}

// State changed after loading reaches the copy exactly as far as the file form carries it: every
// standard class with attributes away from its defaults, then changed in code.
TEST_F(LayoutFixture, ObjectsChangedAtRunTimeCloneAsTheirFileFormReadsBack)
{
    WriteLayout("varied", R"(<root>
        <obj class="group" name="panel" var="panel" center="10.25|-4.5" size="300|200" role="2" align="1" cols="3">
            <obj class="text" name="caption" var="caption" font="system" align="17" width="120" height="30"
                 string="5" effectType="1" effectValue="2" expand="3" spacing="2" color="10|20|30|40"/>
            <obj class="input" name="field" type="1" maxlen="12" offset="1|2"/>
            <obj class="image" name="picture" image0="" flip="1|0" resize="1" resizetype="fit" border="10101" noalpha="1"/>
            <obj class="button" name="press" value="go" checkable="1" checked="1" pixelMask="1" hint="7" before="1"/>
            <obj class="checkbox" name="tick" checked="1"/>
            <obj class="bar" name="meter" deadzone="3"/>
            <obj class="slider" name="knob" value="0.375" offset="4" deadzone="2"/>
            <obj class="scroll" name="belt" play="1" speed="2.5"/>
            <obj class="effect" name="sparks" play="0" resizeable="1" scaleable="1" transpose="1"/>
            <obj class="target" name="spot" once="0" anchor="1" invX="1"/>
            <obj class="arrange" name="row" orient="1" spacing="4" border="1|2|3|4" align="2" min="5|6" max="70|80" respar="1">
                <obj class="object" name="cell" size="20|10"/>
                <obj class="object" name="cell2" size="30|10"/>
            </obj>
            <obj class="spine" name="figure" anim="walk" skin="red" play="1" loop="0" stop="0" flip="0|1"/>
            <obj class="sound" name="chime" visible="0" locked="1" paused="1" enabled="0" angle="12.5" scale="2|0.5"/>
        </obj>
    </root>)");
    engLayout layout("varied");
    engLayoutObject* panel = layout.FindObject("panel");
    ASSERT_NE(panel, nullptr);
    ExpectCloneMatchesFileForm(*panel, "as loaded");

    // Changes in code: moved, recoloured, hidden, renamed vars, a second child under a taken name
    // (the copies' names are made unique within the copy), a class-less child (no file form).
    panel->SetPosition(vec2f(1.0f / 3.0f, 2.75f));
    panel->SetColor(Color4i(5, 6, 7, 8));
    panel->FindByName("caption")->SetVar("renamed");
    panel->FindByName("caption")->SetVisible(false);
    panel->FindByName("press")->SetEnabled(false);
    panel->FindByName("knob")->SetSize(vec2f(64, 8));
    engLayoutObject* twin = engLayoutFactoryManager::Instance()->Find("text")->Create("caption");
    panel->AddChild(twin, false, false);
    panel->AddChild(new engLayoutObject(), false, false);
    ExpectCloneMatchesFileForm(*panel, "changed");
    for (int i = 0; i < panel->GetChildCount(); ++i)
        ExpectCloneMatchesFileForm(*panel->GetChild(i), std::string("changed/") + panel->GetChild(i)->GetName());

    std::unique_ptr<engLayoutObject> copy(panel->Clone());
    ASSERT_EQ(copy->GetChildCount(), panel->GetChildCount() - 1) << "the class-less child is left out";
    EXPECT_STRNE(copy->GetChild(copy->GetChildCount() - 1)->GetName(), "caption")
        << "a copy's names are unique within the copy";
}
