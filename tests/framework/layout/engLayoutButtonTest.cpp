// Buttons and checkboxes: the click state machine under pointer events, checkable buttons with
// their reports and requests, the pictures drawn by state and device, and the attributes.
#include "framework/layout/engLayoutButton.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutCheckbox.h"
#include "tests/framework/layout/LayoutImageSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace buttontest
{
using B = engLayoutButton;
using O = engLayoutObject;

const vec2i kInside{100, 100};
const vec2i kOutside{400, 400};

// Buttons of 40 x 40 at (100, 100) with their state pictures: "btn" plain, with its sounds; "chk"
// checkable with the value "easy"; "box" a checkbox; all under a probe "panel" that hears their
// reports.
constexpr char kLayout[] = R"(<root>
    <obj class="probe" name="panel" var="panel" center="100|100" size="400|400">
        <obj class="button" name="btn" var="btn" image0="b/n.png" image1="b/h.png" image2="b/p.png" image3="b/d.png" sound0="s/hover.ogg" sound1="s/click.ogg"/>
        <obj class="button" name="chk" var="chk" image0="b/n.png" image1="b/h.png" image2="b/p.png" checkable="1" value="easy"/>
        <obj class="checkbox" name="box" var="box" image0="b/n.png" image1="b/h.png" image2="b/p.png" checkable="0"/>
    </obj>
</root>)";
} // namespace buttontest

using namespace buttontest;

class ButtonTest : public LayoutImageFixture
{
protected:
    void SetUp() override
    {
        LayoutImageFixture::SetUp();
        for (const char* name : {"b/n.png", "b/h.png", "b/p.png", "b/d.png"})
            AddPicture(name, 40, 40);
        WriteLayout("buttons", kLayout);
        layout = std::make_unique<engLayout>("buttons");
        layout->LoadAll();
        // Only one button at a time stands under the pointer: the others wait elsewhere.
        for (const char* var : {"btn", "chk", "box"})
            Button(var)->SetPosition(1000, 1000);
        Events(*layout);
    }

    B* Button(const char* var) { return dynamic_cast<B*>(layout->FindObject(var)); }
    // Brings the button under kInside and takes the events queued so far.
    B* Use(const char* var)
    {
        B* button = Button(var);
        button->SetPosition(0, 0);
        layout->Update(0);
        Events(*layout);
        return button;
    }
    void Pointer(int32_t kind, const vec2i& at) { layout->HandleInput(kind, at); }
    // The picture slots drawn in one frame, in order.
    std::vector<int> Drawn(B* button)
    {
        engine.calls.clear();
        layout->Draw();
        std::vector<int> slots;
        for (const std::string& call : engine.Calls("DrawImageRotated "))
        {
            const int handle = std::stoi(call.substr(17));
            for (int slot = 0; slot < button->GetImageCount(); ++slot)
                if (button->GetImage(slot)->IsPrecached() && button->GetImage(slot)->GetHandle() == handle)
                {
                    slots.push_back(slot);
                    break;
                }
        }
        return slots;
    }
    ProbeObject* Panel() { return static_cast<ProbeObject*>(layout->FindObject("panel")); }

    std::unique_ptr<engLayout> layout;
};

TEST_F(ButtonTest, PressLeaveReleaseClicksOnceAndUnclicksOnLeaving)
{
    B* button = Use("btn");
    Pointer(O::kMove, kInside);
    EXPECT_EQ(button->GetButtonState(), B::kStateHovered);
    Pointer(O::kLeftDown, kInside);
    EXPECT_EQ(button->GetButtonState(), B::kStatePressed);
    Pointer(O::kDrag, kOutside);
    Pointer(O::kLeftUp, kOutside);
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"click", "unclick"}));
    EXPECT_EQ(button->GetButtonState(), B::kStateNormal);
}

TEST_F(ButtonTest, PressAndReleaseInsideAndOtherButtons)
{
    B* button = Use("btn");
    struct Step
    {
        int32_t kind;
        std::vector<std::string> events;
        int32_t state;
    };
    const Step steps[] = {
        {O::kMove, {}, B::kStateHovered},
        {O::kRightDown, {}, B::kStateHovered},
        {O::kMiddleDown, {}, B::kStateHovered},
        {O::kLeftDown, {"click"}, B::kStatePressed},
        {O::kLeftDown, {}, B::kStatePressed},
        {O::kLeftUp, {"unclick"}, B::kStateHovered},
        {O::kLeftUp, {}, B::kStateHovered},
        // A second press soon after is a press like any other; the double click that follows
        // it is no button event.
        {O::kLeftDown, {"click"}, B::kStatePressed},
        {O::kLeftDouble, {}, B::kStatePressed},
        {O::kLeftUp, {"unclick"}, B::kStateHovered},
    };
    for (const Step& step : steps)
    {
        Pointer(step.kind, kInside);
        EXPECT_EQ(Events(*layout), step.events) << step.kind;
        EXPECT_EQ(button->GetButtonState(), step.state) << step.kind;
    }
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImageHovered});
}

TEST_F(ButtonTest, PicturesByStateDeviceAndEnabledFlag)
{
    B* button = Use("btn");
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImageNormal});
    Pointer(O::kMove, kInside);
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImageHovered});
    Pointer(O::kLeftDown, kInside);
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImagePressed});
    EXPECT_EQ(Events(*layout), std::vector<std::string>{"click"});

    // Disabled: the disabled picture, and no pointer event reaches the button.
    button->SetEnabled(false);
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImageDisabled});
    Pointer(O::kLeftUp, kInside);
    Pointer(O::kMove, kOutside);
    EXPECT_TRUE(Events(*layout).empty());
    EXPECT_EQ(button->GetButtonState(), B::kStatePressed);
    // Without a disabled picture the state's picture shows.
    button->SetImage("", B::kImageDisabled);
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImagePressed});
    button->SetEnabled(true);
    Pointer(O::kLeftUp, kInside);

    // A missing hover picture falls back to the normal one, and so does a mobile device.
    button->SetImage("", B::kImageHovered);
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImageNormal});
    button->SetImage("b/h.png", B::kImageHovered);
    SetDevice(engGameApp::kPhone);
    EXPECT_EQ(Drawn(button), std::vector<int>{B::kImageNormal}) << "no hover picture on a mobile device";
}

TEST_F(ButtonTest, ACheckableButtonTogglesReportsAndQueuesItsState)
{
    B* button = Use("chk");
    Panel()->requests.clear();
    Pointer(O::kMove, kInside);
    Pointer(O::kLeftDown, kInside);
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(button->GetButtonState(), B::kStatePressed);
    Pointer(O::kLeftUp, kInside);
    Pointer(O::kLeftDown, kInside);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_EQ(button->GetButtonState(), B::kStateHovered) << "unchecked under the pointer";
    // Event 9 under the value, and a report to the parent named by the value.
    ASSERT_EQ(layout->GetRequestCount(), 2);
    EXPECT_EQ(layout->GetRequest(0)->name.Hash(), HashName("easy"));
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"9:true", "9:false"}));
    ASSERT_EQ(Panel()->requests.size(), 2u);
    EXPECT_EQ(Panel()->requests[0].name.Hash(), HashName("easy"));
    EXPECT_EQ(Panel()->requests[0].id, 9);
    EXPECT_EQ(Panel()->requests[1].sender, button);

    // A plain button ignores the requests of checkable ones.
    B* plain = Button("btn");
    plain->ApplyCustomRequest(engRequestParam(true), 0);
    EXPECT_FALSE(plain->IsChecked());
}

TEST_F(ButtonTest, RequestsSetTheCheckedStateQuietlyOrAskForIt)
{
    B* button = Use("chk");
    Panel()->requests.clear();
    layout->ThrowRequest(9, "chk", engRequestParam::FromTextC("true"));
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(button->GetButtonState(), B::kStatePressed);
    EXPECT_TRUE(Events(*layout).empty()) << "no event and no report";
    EXPECT_TRUE(Panel()->requests.empty());
    layout->ThrowRequest(9, "chk", engRequestParam());
    EXPECT_EQ(Events(*layout), std::vector<std::string>{"9:true"});
    layout->ThrowRequest(9, "chk", engRequestParam(false));
    EXPECT_FALSE(button->IsChecked());

    // Selection by value, as a group sends it.
    button->ApplyRequest(engRequest(nullptr, 10, "Hard", engRequestParam()));
    EXPECT_FALSE(button->IsChecked());
    button->ApplyRequest(engRequest(nullptr, 10, "Easy", engRequestParam()));
    EXPECT_TRUE(button->IsChecked());
    EXPECT_EQ(Events(*layout), std::vector<std::string>{"9:true"});

    // No longer checkable: unchecked first, with its event.
    button->SetCheckable(false);
    EXPECT_FALSE(button->IsChecked());
    EXPECT_FALSE(button->IsCheckable());
    EXPECT_EQ(Events(*layout), std::vector<std::string>{"9:false"});
}

TEST_F(ButtonTest, ACheckboxIsAlwaysCheckableAndDrawsItsCheckOnTop)
{
    B* box = Use("box");
    EXPECT_TRUE(box->IsCheckable()) << "whatever the file says";
    box->SetCheckable(false);
    EXPECT_TRUE(box->IsCheckable());
    EXPECT_EQ(Drawn(box), std::vector<int>{B::kImageNormal});
    Pointer(O::kMove, kInside);
    Pointer(O::kLeftDown, kInside);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(Drawn(box), (std::vector<int>{B::kImageHovered, B::kImagePressed}));
    Pointer(O::kMove, kOutside);
    EXPECT_EQ(box->GetButtonState(), B::kStatePressed) << "a checked box stays so when left";
}

TEST_F(ButtonTest, AttributesReadAndWriteBackAndACheckedButtonReportsAtInit)
{
    WriteLayout("checked", R"(<root><obj class="probe" name="group" var="group">
        <obj class="checkbox" name="c" var="c" image0="b/n.png" checked="1" value="v1" pixelMask="1" effect="tail"/>
    </obj></root>)");
    const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
    std::filesystem::create_directories("gfx/particles");
    std::filesystem::copy_file(content / "gfx/particles/tail.xml", "gfx/particles/tail.xml");
    engLayout checked("checked");
    auto* group = static_cast<ProbeObject*>(checked.FindObject("group"));
    auto* box = dynamic_cast<B*>(checked.FindObject("c"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetButtonState(), B::kStatePressed);
    EXPECT_TRUE(box->GetPixelMask());
    EXPECT_EQ(box->GetValue(), "v1");
    ASSERT_NE(box->GetEmitter(), nullptr);
    EXPECT_FALSE(box->GetEmitter()->IsActive());
    checked.LoadAll();
    EXPECT_TRUE(box->GetEmitter()->IsActive()) << "a checked button's effect runs once it is loaded";
    // The report of the checked state, then the base's "init" report of the var.
    ASSERT_EQ(group->requests.size(), 2u);
    EXPECT_EQ(group->requests[0].name.Hash(), HashName("v1"));
    std::string text;
    group->requests[1].value.ToString(text);
    EXPECT_EQ(text, "init");
    // The checked state, the box's "init" (none of a picture widget's own), the group's "init".
    EXPECT_EQ(Events(checked), (std::vector<std::string>{"9:true", "init", "init"}));

    // Pictures, then sounds; the sounds are fetched from the catalogue with the pictures (the
    // engine double gives every sound), and a slot without a sound plays nothing.
    std::vector<std::string> resources;
    Button("btn")->CollectResources(resources);
    EXPECT_EQ(resources,
              (std::vector<std::string>{"b/n.png", "b/h.png", "b/p.png", "b/d.png", "s/hover.ogg", "s/click.ogg"}));
    EXPECT_EQ(Button("btn")->GetSoundName(B::kSoundClick), "s/click.ogg");
    EXPECT_TRUE(Button("btn")->PlaySound(B::kSoundClick));
    EXPECT_FALSE(Button("chk")->PlaySound(B::kSoundClick));
    EXPECT_FALSE(Button("btn")->PlaySound(2)) << "a button has two sound slots";

    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    box->SaveXml(root);
    const std::string saved = xml.ToString();
    EXPECT_NE(
        saved.find(
            "effect=\"tail\" effbefore=\"1\" resize=\"0\" checkable=\"1\" checked=\"1\" value=\"v1\" pixelMask=\"1\""),
        std::string::npos)
        << saved;
    EXPECT_NE(saved.find("image3=\"\" sound0=\"\" sound1=\"\""), std::string::npos) << saved;
}
