// Groups, targets and effects: grid positions, radio selection with pages, reporting groups, the
// placement reports and anchors of targets, and the effect widget's flags, requests and attributes.
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutCheckbox.h"
#include "framework/layout/engLayoutEffect.h"
#include "framework/layout/engLayoutGroup.h"
#include "framework/layout/engLayoutTarget.h"
#include "tests/framework/layout/LayoutImageSupport.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace grouptest
{
// A grid group of 300 x 100 with count plain children.
std::string GridLayout(const std::string& cols, int count)
{
    std::string xml = R"(<root><obj class="group" name="g" var="g" size="300|100" align="1" cols=")" + cols + R"(">)";
    for (int i = 0; i < count; ++i)
        xml += R"(<obj class="object" name="c)" + std::to_string(i) + R"("/>)";
    return xml + "</obj></root>";
}

// Options a, b and c of a radio group with pages: each option holds a page group and a label.
constexpr char kRadioLayout[] = R"(<root>
    <obj class="group" name="tabs" var="tabs" role="3">
        <obj class="checkbox" name="a" var="a" value="a" image0="c/n.png" image1="c/h.png" image2="c/p.png">
            <obj class="group" name="pageA"/><obj class="object" name="labelA" visible="0"/>
        </obj>
        <obj class="checkbox" name="b" var="b" value="b" image0="c/n.png" image1="c/h.png" image2="c/p.png">
            <obj class="group" name="pageB"/><obj class="object" name="labelB"/>
        </obj>
        <obj class="checkbox" name="c" var="c" value="c" image0="c/n.png" image1="c/h.png" image2="c/p.png">
            <obj class="group" name="pageC"/>
        </obj>
    </obj>
    <obj class="group" name="rep" var="rep" role="2">
        <obj class="object" name="x" var="x"/>
    </obj>
</root>)";
} // namespace grouptest

using namespace grouptest;

class GroupTest : public LayoutImageFixture
{
protected:
    void SetUp() override
    {
        LayoutImageFixture::SetUp();
        for (const char* name : {"c/n.png", "c/h.png", "c/p.png"})
            AddPicture(name, 20, 20);
    }
    std::unique_ptr<engLayout> Load(const std::string& xml)
    {
        WriteLayout("groups", xml);
        auto layout = std::make_unique<engLayout>("groups");
        layout->LoadAll();
        layout->Update(0);
        return layout;
    }
    engLayoutCheckbox* Box(engLayout& layout, const char* var) { return dynamic_cast<engLayoutCheckbox*>(layout.FindObject(var)); }
};

TEST_F(GroupTest, GridGroupsSpreadTheirChildrenOverColumnsAndRows)
{
    struct Case
    {
        std::string cols;
        int count;
        std::vector<vec2f> positions;
    };
    const float third = 100.0f / 3 - 50;
    const Case cases[] = {
        {"3", 6, {{-75, third}, {0, third}, {75, third}, {-75, -third}, {0, -third}, {75, -third}}},
        // A partial last row lies on the lower edge.
        {"3", 5, {{-75, 0}, {0, 0}, {75, 0}, {-75, 50}, {0, 50}}},
        {"1", 2, {{0, third}, {0, -third}}},
        {"2", 1, {{-50, 50}}},
        // No columns, or fewer than none, are one column (no division by zero).
        {"0", 2, {{0, third}, {0, -third}}},
        {"-4", 2, {{0, third}, {0, -third}}},
    };
    for (const Case& c : cases)
    {
        auto layout = Load(GridLayout(c.cols, c.count));
        engLayoutObject* group = layout->FindObject("g");
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetChildCount(), c.count);
        for (int i = 0; i < c.count; ++i)
        {
            EXPECT_NEAR(group->GetChild(i)->GetPosition().x, c.positions[i].x, 0.01f) << c.cols << " cols, child " << i;
            EXPECT_NEAR(group->GetChild(i)->GetPosition().y, c.positions[i].y, 0.01f) << c.cols << " cols, child " << i;
        }
    }
    EXPECT_EQ(Heard(engLogWarning, "cols"), 2) << "each column count below 1 is reported";
}

TEST_F(GroupTest, ARadioGroupKeepsOneOptionCheckedAndShowsItsPagesOnly)
{
    auto layout = Load(kRadioLayout);
    Events(*layout);
    Box(*layout, "b")->SetChecked(true);
    EXPECT_FALSE(Box(*layout, "a")->IsChecked());
    EXPECT_TRUE(Box(*layout, "b")->IsChecked());
    EXPECT_FALSE(Box(*layout, "c")->IsChecked());
    EXPECT_TRUE(layout->FindByName("pageB")->IsVisible());
    EXPECT_FALSE(layout->FindByName("pageA")->IsVisible());
    EXPECT_FALSE(layout->FindByName("pageC")->IsVisible());
    EXPECT_FALSE(layout->FindByName("labelA")->IsVisible()) << "other children keep their visibility";
    EXPECT_TRUE(layout->FindByName("labelB")->IsVisible());
    std::vector<std::string> events = Events(*layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "9:b"), events.end()) << "the group reports the option";
    EXPECT_EQ(std::find(events.begin(), events.end(), "click"), events.end());

    // Checking the selected option again keeps it checked and raises its "click".
    Box(*layout, "b")->SetChecked(false);
    EXPECT_TRUE(Box(*layout, "b")->IsChecked());
    events = Events(*layout);
    EXPECT_NE(std::find(events.begin(), events.end(), "click"), events.end());

    // A request names the option to select; any other deselects all.
    layout->ThrowRequest(9, "tabs", engRequestParam::FromTextC("c"));
    EXPECT_TRUE(Box(*layout, "c")->IsChecked());
    EXPECT_FALSE(Box(*layout, "b")->IsChecked());
    EXPECT_TRUE(layout->FindByName("pageC")->IsVisible());
    layout->ThrowRequest(9, "tabs", engRequestParam());
    for (const char* var : {"a", "b", "c"})
        EXPECT_FALSE(Box(*layout, var)->IsChecked()) << var;
    EXPECT_FALSE(layout->FindByName("pageC")->IsVisible());
}

TEST_F(GroupTest, AReportingGroupPassesItsChildrensInitOnUnderItsVar)
{
    WriteLayout("groups", kRadioLayout);
    engLayout layout("groups");
    layout.Init();
    engRequest request;
    bool heardX = false;
    while (layout.PopRequest(request))
    {
        std::string text;
        request.value.ToString(text);
        heardX |= request.id == 9 && text == "x" && request.name == HashString("rep");
    }
    EXPECT_TRUE(heardX);
}

class TargetTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        WriteLayout("targets", R"(<root><obj class="probe" name="panel" var="panel" size="100|100">
            <obj class="target" name="t" var="t" center="30|20"/>
            <obj class="target" name="right" var="right" center="30|20" anchor="1"/>
            <obj class="target" name="left" var="left" center="30|20" anchor="1" invX="1" invY="1"/>
        </obj></root>)");
        layout = std::make_unique<engLayout>("targets");
        layout->LoadAll();
    }
    int Reports(const char* var)
    {
        int n = 0;
        for (const engRequest& r : Panel()->requests)
        {
            std::string text;
            r.value.ToString(text);
            n += r.sender == layout->FindObject(var) && r.id == 1 && text == "init" ? 1 : 0;
        }
        return n;
    }
    ProbeObject* Panel() { return static_cast<ProbeObject*>(layout->FindObject("panel")); }
    std::unique_ptr<engLayout> layout;
};

TEST_F(TargetTest, ATargetReportsItsFirstPlacementOnceUntilArmedAgain)
{
    layout->Update(0);
    // The object's own "init" and the report of its first placement.
    const int first = Reports("t");
    EXPECT_EQ(first, 2);
    auto* target = dynamic_cast<engLayoutTarget*>(layout->FindObject("t"));
    target->SetPosition(5, 5);
    layout->Update(0);
    EXPECT_EQ(Reports("t"), first) << "once: later moves are not reported";
    target->SetOnce(true);
    target->SetPosition(6, 6);
    layout->Update(0);
    EXPECT_EQ(Reports("t"), first + 1) << "armed again";
    target->SetOnce(false);
    for (float x : {7.0f, 8.0f})
    {
        target->SetPosition(x, 0);
        layout->Update(0);
    }
    EXPECT_EQ(Reports("t"), first + 3) << "without once every placement is reported";
}

TEST_F(TargetTest, AnAnchoredTargetKeepsItsDistanceFromAnEdge)
{
    Panel()->SetSize(140, 120);
    EXPECT_EQ(layout->FindObject("right")->GetPosition(), vec2f(50, 30));
    EXPECT_EQ(layout->FindObject("left")->GetPosition(), vec2f(10, 10)) << "inverted: from the left and upper edges";
    EXPECT_EQ(layout->FindObject("t")->GetPosition(), vec2f(30, 20)) << "not anchored";
    Panel()->SetSize(140, 120);
    EXPECT_EQ(layout->FindObject("right")->GetPosition(), vec2f(50, 30)) << "the same size moves nothing";
}

TEST_F(TargetTest, TargetAttributesAreWrittenAsTheyMatter)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    auto* target = dynamic_cast<engLayoutTarget*>(layout->FindObject("t"));
    target->SetInvertX(true);
    target->SaveXml(root);
    EXPECT_STREQ(root.GetAttributeText("once"), "1");
    EXPECT_EQ(root.GetAttributeText("invX"), nullptr) << "only with an anchor";
    engXml xml2;
    engXmlNode left = xml2.AddDeclaration("obj");
    layout->FindObject("left")->SaveXml(left);
    EXPECT_STREQ(left.GetAttributeText("anchor"), "1");
    EXPECT_STREQ(left.GetAttributeText("invX"), "1");
    EXPECT_STREQ(left.GetAttributeText("invY"), "1");
}

TEST_F(LayoutFixture, AnEffectWithoutEmitterStaysIdleAndAnswersRequests)
{
    WriteLayout("fx", R"(<root><obj class="effect" name="fx" var="fx" size="80|60" effect="sparks" mask="gfx/m.png" play="0" resizeable="1" transpose="1"/></root>)");
    engLayout layout("fx");
    layout.LoadAll();
    auto* effect = dynamic_cast<engLayoutEffect*>(layout.FindObject("fx"));
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->HasEmitter());
    EXPECT_FALSE(effect->IsPrecached()) << "no emitter, no resources";
    EXPECT_TRUE(effect->GetFlag(engLayoutObject::kFlagResizable));
    EXPECT_FALSE(effect->GetFlag(engLayoutObject::kFlagPointerAware));
    engRequest request;
    while (layout.PopRequest(request))
    {
    }

    layout.ThrowRequest(9, "fx", engRequestParam(false));
    EXPECT_FALSE(layout.PopRequest(request)) << "stopping an idle effect queues nothing";
    layout.ThrowRequest(9, "fx", engRequestParam());
    ASSERT_TRUE(layout.PopRequest(request));
    EXPECT_EQ(request.id, 9);
    EXPECT_FALSE(request.value.GetBool());

    std::vector<std::string> resources;
    effect->CollectResources(resources);
    EXPECT_EQ(resources, (std::vector<std::string>{"gfx/particles/sparks", "gfx/m.png"}));

    EXPECT_EQ(effect->GetSize(), vec2f(80, 60));
    effect->SetResizeable(false);
    EXPECT_EQ(effect->GetSize(), vec2f(50, 50));
    EXPECT_FALSE(effect->GetFlag(engLayoutObject::kFlagResizable));

    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    effect->SaveXml(root);
    EXPECT_STREQ(root.GetAttributeText("effect"), "sparks");
    EXPECT_STREQ(root.GetAttributeText("play"), "0");
    EXPECT_STREQ(root.GetAttributeText("transpose"), "1");
    EXPECT_EQ(root.GetAttributeText("resizeable"), nullptr);
    EXPECT_EQ(root.GetAttributeText("scaleable"), nullptr);
}
