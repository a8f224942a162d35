// Bars and sliders: the cut of the bar's quads at one and two values and a dead zone, the fill-edge
// animation, the slider's value, knob, dragging and dead zone, their requests and attributes.
#include "framework/layout/engLayoutBar.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutSlider.h"
#include "tests/framework/layout/LayoutImageSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace bartest
{
using O = engLayoutObject;

// "fit" is one quad over the whole 200 x 20 bar; "frame" the nine-slice quads of a 200 x 30 bar;
// the slider's knob is higher than its track, so the slider takes the knob's height.
constexpr char kBarLayout[] = R"(<root>
    <obj class="bar" name="fit" var="fit" size="200|20" image0="bar/e.png" image1="bar/f.png" image2="bar/d.png" resizetype="fit"/>
    <obj class="bar" name="frame" var="frame" size="200|30" image0="bar/e.png" image1="bar/f.png"/>
    <obj class="slider" name="sl" var="sl" center="100|100" image0="sl/t.png" image1="sl/k.png"/>
    <obj class="slider" name="wide" var="wide" center="100|300" image0="sl/t.png" image1="sl/t.png" deadzone="500"/>
</root>)";

// The horizontal extent of the quads that show a picture.
struct Extent
{
    // The extent starts inverted, so the first matching quad sets both ends through min and max. A
    // picture without quads stays at left > right, which is what Empty() tests.
    float left = std::numeric_limits<float>::infinity();
    float right = -std::numeric_limits<float>::infinity();
    bool Empty() const { return left > right; }
};

// Quads are matched to a slot by picture handle, so the slots compared must hold different
// pictures. The result spans from the leftmost to the rightmost matching quad; a gap between two
// of them would not show.
Extent ExtentOf(engLayoutBar& bar, int slot)
{
    Extent e;
    const int32_t handle = bar.GetImage(slot)->GetHandle();
    for (const engQuad& q : bar.GetLocalQuads())
        if (q.image == handle)
        {
            e.left = std::min(e.left, q.corners[0].x);
            e.right = std::max(e.right, q.corners[1].x);
        }
    return e;
}
} // namespace bartest

using namespace bartest;

// Fixture with the four objects of kBarLayout, loaded and updated once. The tests change these
// objects directly, and as SetUp builds a new layout for each test, no value carries over from one
// to the next.
class BarTest : public LayoutImageFixture
{
protected:
    void SetUp() override
    {
        LayoutImageFixture::SetUp();
        // These pictures have the size of the "fit" bar, 200 x 20, while "frame" stretches the
        // first two to a height of 30.
        for (const char* name : {"bar/e.png", "bar/f.png", "bar/d.png"})
            AddPicture(name, 200, 20);
        AddPicture("bar/edge.png", 10, 10);
        // Track and knob differ in both directions: the knob's 20 units shorten the run on the 100
        // wide track, and its height of 30 exceeds the track's 10.
        AddPicture("sl/t.png", 100, 10);
        AddPicture("sl/k.png", 20, 30);
        WriteLayout("bars", kBarLayout);
        layout = std::make_unique<engLayout>("bars");
        // The pictures and the layout file must exist before this call. The update that follows
        // passes no time, so the objects are placed without any animation moving on.
        layout->LoadAll();
        layout->Update(0);
    }
    // The cast gives null for an object of another class. Callers use the result unchecked, so the
    // name must be a bar's var in kBarLayout.
    engLayoutBar* Bar(const char* var) { return dynamic_cast<engLayoutBar*>(layout->FindObject(var)); }
    engLayoutSlider* Slider(const char* var) { return dynamic_cast<engLayoutSlider*>(layout->FindObject(var)); }

    std::unique_ptr<engLayout> layout;
};

TEST_F(BarTest, CutsShowEachPictureOverItsRange)
{
    struct Case
    {
        float value, second;
        int32_t deadzone;
        // Extents of the empty, fill and difference pictures; left > right for none.
        float empty[2], fill[2], difference[2];
    };
    // An inverted pair, like an Extent without quads, marks a picture that must not appear.
    constexpr float kNo[2] = {1, -1};
    // Without a dead zone a value v cuts at -100 + 200 * v: 0.3 gives -40 and 0.6 gives 20. The
    // fill ends at the smaller of the two values and the difference runs on to the larger, so
    // swapping them changes nothing. A second value of 0 makes no difference range, or the row
    // with value 1 would show one. With a dead zone of 10 the cut is at -90 + 180 * v, so 0.25
    // gives -45.
    const Case cases[] = {
        {0, 0, 0, {-100, 100}, {kNo[0], kNo[1]}, {kNo[0], kNo[1]}},
        {1, 0, 0, {kNo[0], kNo[1]}, {-100, 100}, {kNo[0], kNo[1]}},
        {0.3f, 0.6f, 0, {20, 100}, {-100, -40}, {-40, 20}},
        {0.6f, 0.3f, 0, {20, 100}, {-100, -40}, {-40, 20}},
        // A second value equal to the value shows no difference.
        {0.3f, 0.3f, 0, {-40, 100}, {-100, -40}, {kNo[0], kNo[1]}},
        // A dead zone of 10 keeps the fill 10 units from each end.
        {1, 0, 10, {90, 100}, {-100, 90}, {kNo[0], kNo[1]}},
        {0.25f, 0, 10, {-45, 100}, {-100, -45}, {kNo[0], kNo[1]}},
        {0.00001f, 0, 10, {-90, 100}, {-100, -90}, {kNo[0], kNo[1]}},
    };
    engLayoutBar* bar = Bar("fit");
    for (const Case& c : cases)
    {
        // Both values return to 0 before the dead zone changes, so each case starts from the same
        // state and not from the cuts of the case before.
        bar->SetValue(0);
        bar->SetSecondValue(0);
        bar->SetDeadzone(c.deadzone);
        bar->SetValue(c.value);
        bar->SetSecondValue(c.second);
        // The order follows the picture slots: image0 empty, image1 fill, image2 difference.
        const float* expected[3] = {c.empty, c.fill, c.difference};
        for (int slot = 0; slot < 3; ++slot)
        {
            const Extent e = ExtentOf(*bar, slot);
            const std::string what = "value " + std::to_string(c.value) + " second " + std::to_string(c.second) +
                                     " deadzone " + std::to_string(c.deadzone) + " slot " + std::to_string(slot);
            // The bounds are not compared for an absent picture, since its extent holds infinities
            // that EXPECT_NEAR could not match.
            if (expected[slot][0] > expected[slot][1])
            {
                EXPECT_TRUE(e.Empty()) << what;
                continue;
            }
            EXPECT_NEAR(e.left, expected[slot][0], 0.01f) << what;
            EXPECT_NEAR(e.right, expected[slot][1], 0.01f) << what;
        }
    }
}

TEST_F(BarTest, ACutQuadSplitsItsTextureAtTheCut)
{
    engLayoutBar* bar = Bar("fit");
    bar->SetValue(0.3f);
    const std::vector<engQuad>& quads = bar->GetLocalQuads();
    // One whole quad and one cut give two quads, the fill on the left first. Both take the same u
    // at the cut, so the picture runs on without a jump. As the quad covers the full texture, u
    // there equals the value, 0.3.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].corners[1].u, 0.3f);
    EXPECT_FLOAT_EQ(quads[1].corners[0].u, 0.3f);
    EXPECT_FLOAT_EQ(quads[1].corners[1].u, 1.0f);
    EXPECT_EQ(bar->GetWorldQuads().size(), 2u) << "the world quads follow";
}

TEST_F(BarTest, NineSliceQuadsAreCutWhereTheyCrossTheFillEdge)
{
    engLayoutBar* bar = Bar("frame");
    // The count is taken before a value is set, as the reference for the quads that the cut adds.
    const size_t whole = bar->GetLocalQuads().size();
    // Half of the 200 wide bar puts the cut at x = 0, so the sign of a corner's x tells its side.
    bar->SetValue(0.5f);
    const int32_t fill = bar->GetImage(engLayoutBar::kImageFill)->GetHandle();
    const int32_t empty = bar->GetImage(engLayoutBar::kImageEmpty)->GetHandle();
    EXPECT_GT(bar->GetLocalQuads().size(), whole) << "the quads across the middle are split";
    for (const engQuad& q : bar->GetLocalQuads())
    {
        // The comparisons are strict because the quads on either side of the cut touch x = 0.
        EXPECT_FALSE(q.corners[0].x < 0 && q.corners[1].x > 0) << "no quad crosses the cut";
        EXPECT_EQ(q.image, q.corners[1].x <= 0 ? fill : empty) << q.corners[0].x;
    }
}

TEST_F(BarTest, ValuesChangedAgainAndAgainCutTheQuadsAndAllocateNothing)
{
    for (const char* var : {"fit", "frame"})
    {
        SCOPED_TRACE(var);
        engLayoutBar* bar = Bar(var);
        // The lookup and this first call stay outside the counted stretch; just the setters run
        // between Arm and Disarm.
        const size_t whole = bar->GetLocalQuads().size();
        testsupport::allocprobe::Arm();
        // The number of cuts rises and falls along this list, so storage must already suffice for
        // the largest result at the first value. The list has to end with 0.5: its second value is
        // 0.25, which leaves cuts at x = -50 and x = 0 for the checks below.
        for (float value : {0.3f, 0.0f, 0.75f, 1.0f, 0.5f})
        {
            bar->SetValue(value);
            bar->SetSecondValue(value / 2);
        }
        EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
        EXPECT_GT(bar->GetLocalQuads().size(), whole) << "both values cut the quads";
        EXPECT_EQ(bar->GetWorldQuads().size(), bar->GetLocalQuads().size());
        const int32_t fill = bar->GetImage(engLayoutBar::kImageFill)->GetHandle();
        for (const engQuad& q : bar->GetLocalQuads())
            EXPECT_FALSE(q.corners[0].x < 0 && q.corners[1].x > 0) << "no quad crosses the cut at the middle";
        EXPECT_TRUE(std::any_of(bar->GetLocalQuads().begin(), bar->GetLocalQuads().end(),
                                [fill](const engQuad& q) { return q.image == fill; }));
    }
}

TEST_F(BarTest, ValuesAreClampedAndRequestsAnswerWithoutEvents)
{
    engLayoutBar* bar = Bar("fit");
    // NaN has to end at 0 as well, although it compares false with either bound.
    const std::pair<float, float> clamps[] = {{1.5f, 1}, {-2, 0}, {0.4f, 0.4f}, {std::nanf(""), 0}};
    for (const auto& [given, kept] : clamps)
    {
        bar->SetValue(given);
        EXPECT_FLOAT_EQ(bar->GetValue(), kept) << given;
    }
    // Taking the events here empties the queue, so the check below sees just what the two requests
    // cause.
    Events(*layout);
    layout->ThrowRequest(9, "fit", engRequestParam(0.25f));
    layout->ThrowRequest(10, "fit", engRequestParam(2.0f));
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(bar->GetSecondValue(), 1.0f);
    EXPECT_TRUE(Events(*layout).empty()) << "set values are not reported";
    // An empty parameter asks for the value instead of setting it, and so does text that is no
    // number. The answers carry the id of their request and come in the order asked, with the
    // values left as they were.
    layout->ThrowRequest(9, "fit", engRequestParam());
    layout->ThrowRequest(10, "fit", engRequestParam::FromTextC("much"));
    engRequest first, second;
    ASSERT_TRUE(layout->PopRequest(first));
    ASSERT_TRUE(layout->PopRequest(second));
    EXPECT_EQ(first.id, 9);
    EXPECT_FLOAT_EQ(first.value.GetFloat(), 0.25f);
    EXPECT_EQ(second.id, 10);
    EXPECT_FLOAT_EQ(second.value.GetFloat(), 1.0f);
}

TEST_F(BarTest, TheFillEdgeAnimationRidesOnTheCutAndIsDrawnOnlyBetweenTheEnds)
{
    engLayoutBar* bar = Bar("fit");
    bar->SetAnim("bar/missing.png");
    EXPECT_EQ(bar->GetAnim(), nullptr);
    EXPECT_EQ(bar->GetAnimName(), "") << "a name that gives nothing is dropped";

    bar->SetAnim("bar/edge.png");
    ASSERT_NE(bar->GetAnim(), nullptr);
    // Without the animation this value would cut at -100 + 50 = -50. The edge picture is 10 wide
    // and travels 190 units, which moves the cut to -47.5.
    bar->SetValue(0.25f);
    // (200 - 10) * 0.25 - 100 + 5: the edge's centre sits half a frame inside the fill.
    EXPECT_FLOAT_EQ(bar->GetAnim()->GetPosition().x, -47.5f);
    EXPECT_FLOAT_EQ(bar->GetAnim()->GetScale().y, 2.0f) << "stretched to the bar's height";
    EXPECT_NEAR(ExtentOf(*bar, engLayoutBar::kImageFill).right, -47.5f, 0.01f)
        << "the fill ends under the edge's centre";

    const int32_t edge = bar->GetAnim()->GetImage()->GetHandle();
    // Draws one frame and counts the quads that use the edge picture. The recorded calls are
    // cleared first, so earlier frames do not count.
    auto edgeDraws = [&] {
        engine.calls.clear();
        layout->Draw();
        int n = 0;
        // The prefix is 17 characters long, and stoi reads the handle that follows it, stopping at
        // the next character that is no digit.
        for (const std::string& call : engine.Calls("DrawQuadTextured "))
            n += std::stoi(call.substr(17)) == edge ? 1 : 0;
        return n;
    };
    EXPECT_EQ(edgeDraws(), 1);
    // At 0 and at 1 the bar shows a single picture, so there is no boundary for the edge to cover.
    for (float end : {0.0f, 1.0f})
    {
        bar->SetValue(end);
        EXPECT_EQ(edgeDraws(), 0) << end;
    }
}

TEST_F(BarTest, BarAttributesSaveAndLoadBack)
{
    engLayoutBar* bar = Bar("fit");
    bar->SetDeadzone(7);
    bar->SetAnim("bar/edge.png");
    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    bar->SaveXml(root);
    EXPECT_STREQ(root.GetAttributeText("deadzone"), "7");
    EXPECT_STREQ(root.GetAttributeText("anim"), "bar/edge.png");
    EXPECT_EQ(root.GetAttributeText("resize"), nullptr) << "a bar is always cut from quads";

    // The copy belongs to no layout, so what it returns comes from the saved node or its own
    // defaults.
    engLayoutBar copy;
    copy.LoadXml(root);
    EXPECT_EQ(copy.GetDeadzone(), 7);
    EXPECT_EQ(copy.GetAnimName(), "bar/edge.png");
    EXPECT_TRUE(copy.GetResize());
}

TEST_F(BarTest, SliderTakesTheKnobsHeightAndReportsItsValueAtInit)
{
    engLayoutSlider* slider = Slider("sl");
    // The width is the track's 100 and the height the knob's 30. The offset equals half the
    // surplus height, (30 - 10) / 2 = 10.
    EXPECT_EQ(slider->GetSize(), vec2f(100, 30));
    EXPECT_EQ(slider->GetOffset(), 10);
    // The fixture's layout is loaded without Init, so the reports at the start need a layout of
    // their own.
    engLayout fresh("bars");
    fresh.Init();
    std::vector<std::string> events = Events(fresh);
    int values = 0;
    // Finding "9:" by rfind from position 0 is a test for the prefix, which picks out the value
    // events. The count of 2 stands for "sl" and "wide"; the bars add none.
    for (const std::string& e : events)
        values += e.rfind("9:", 0) == 0 ? 1 : 0;
    EXPECT_EQ(values, 2) << "each slider reports its value when it starts";
}

TEST_F(BarTest, SliderValuesAreClampedAndRequestsSetThemQuietly)
{
    engLayoutSlider* slider = Slider("sl");
    const std::pair<float, float> clamps[] = {{1.5f, 1}, {-1, 0}, {0.4f, 0.4f}};
    for (const auto& [given, kept] : clamps)
    {
        slider->SetValue(given);
        EXPECT_FLOAT_EQ(slider->GetValue(), kept) << given;
    }
    // This relies on 0.4 being the last entry of the list above, so that the slider already holds
    // it.
    EXPECT_FALSE(slider->SetValue(0.4f)) << "an unchanged value";
    Events(*layout);
    layout->ThrowRequest(9, "sl", engRequestParam(1.5f));
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    EXPECT_TRUE(Events(*layout).empty()) << "a request sets the value without an event";
    layout->ThrowRequest(9, "sl", engRequestParam());
    engRequest answer;
    ASSERT_TRUE(layout->PopRequest(answer));
    EXPECT_EQ(answer.id, 9);
    EXPECT_FLOAT_EQ(answer.value.GetFloat(), 1.0f);
}

TEST_F(BarTest, SliderKnobRunsBetweenTheDeadZones)
{
    engLayoutSlider* slider = Slider("sl");
    // The slider spans x 50..150; the knob is 20 wide.
    struct Case
    {
        int32_t deadzone;
        float value, knobX;
    };
    // The knob's centre runs from 50 + dead zone + 10 to 150 - dead zone - 10, where the last 10
    // is half the knob. That is 60 to 140 without a dead zone and 70 to 130 with one of 10.
    const Case cases[] = {{0, 0, 60}, {0, 1, 140}, {0, 0.5f, 100}, {10, 0, 70}, {10, 1, 130}};
    for (const Case& c : cases)
    {
        slider->SetDeadzone(c.deadzone);
        slider->SetValue(c.value);
        // No layout update runs inside this loop, so the knob is placed by hand before its
        // position is read.
        slider->UpdateKnob();
        EXPECT_FLOAT_EQ(slider->GetKnobPosition().x, c.knobX) << c.deadzone << " " << c.value;
        EXPECT_FLOAT_EQ(slider->GetKnobPosition().y, 100);
    }
    // The dead zone is held between 0 and half the width of 100, so 1000 becomes 50.
    const std::pair<int32_t, int32_t> deadzones[] = {{-5, 0}, {1000, 50}, {20, 20}};
    for (const auto& [given, kept] : deadzones)
    {
        slider->SetDeadzone(given);
        EXPECT_EQ(slider->GetDeadzone(), kept) << given;
    }
    EXPECT_EQ(Slider("wide")->GetDeadzone(), 50) << "a file's dead zone is held to half the width";
}

TEST_F(BarTest, PressingAndDraggingSetTheValueAndReportIt)
{
    engLayoutSlider* slider = Slider("sl");
    Events(*layout);
    layout->HandleInput(O::kMove, vec2i(100, 100));
    layout->HandleInput(O::kLeftDown, vec2i(100, 100));
    // The knob's centre follows the pointer: (100 - 60) / 80 = 0.5.
    EXPECT_NEAR(slider->GetValue(), 0.5f, 0.01f);
    EXPECT_TRUE(slider->IsDragging());
    layout->HandleInput(O::kDrag, vec2i(170, 100));
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f) << "a drag past the end gives the end";
    // The release at x = 140 still stands for the value 1, so it adds no second value event to the
    // list below.
    layout->HandleInput(O::kLeftUp, vec2i(140, 100));
    EXPECT_FALSE(slider->IsDragging());
    // The value's event comes before "Click", so whoever handles the click finds the new value
    // already reported.
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"9:0.500000", "Click", "9:1", "Unclick"}));

    // A drag whose release is not seen ends at the next update that finds the button up.
    layout->HandleInput(O::kMove, vec2i(60, 100));
    layout->HandleInput(O::kLeftDown, vec2i(60, 100));
    EXPECT_TRUE(slider->IsDragging());
    // No release is sent here. The update alone has to end the drag, and it must still send
    // "Unclick" so that the press gets its counterpart.
    layout->Update(0);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(Events(*layout).back(), "Unclick");
}

TEST_F(BarTest, AKnobAsWideAsTheTrackGivesValueZero)
{
    engLayoutSlider* slider = Slider("wide");
    // With no dead zone the run is exactly 100 - 100 = 0, where dividing by it would give no
    // usable value.
    slider->SetDeadzone(0);
    // Starting from 0.5 shows that the 0 comes from the press and is not left over from the start.
    slider->SetValue(0.5f);
    layout->HandleInput(O::kMove, vec2i(100, 300));
    layout->HandleInput(O::kLeftDown, vec2i(100, 300));
    EXPECT_EQ(slider->GetValue(), 0.0f) << "no run to divide by";
}

// A slider whose pictures are missing keeps its file's dead zone as it stands (only a loaded
// track bounds it): the knob and the pointer's value are worked out in 64 bits.
TEST_F(BarTest, AHugeDeadZoneWithoutPicturesMovesNoKnobOutOfRange)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    // Checked before use, since building a std::string from a null pointer is undefined.
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/fuzz/regressions/layout_file/slider-with-huge-deadzone.xml");
    WriteLayout("huge", std::string(std::istreambuf_iterator<char>(in), {}));
    engLayout huge("huge");
    huge.LoadAll();
    huge.Update(0);
    auto* slider = dynamic_cast<engLayoutSlider*>(huge.FindObject("dz"));
    ASSERT_NE(slider, nullptr);
    // The dead zone itself fits 32 bits, but twice that, 4000000000, does not.
    EXPECT_EQ(slider->GetDeadzone(), 2000000000);
    struct Case
    {
        float value, knobX;
    };
    // Without pictures the slider has no width, so the dead zones push the ends past each other:
    // value 0 lies 2e9 to the right of the centre at 100 and value 1 as far to the left. Floats of
    // this size are 128 apart, so the check settles sign and magnitude, not the last 100 units.
    for (const Case& c : {Case{0.0f, 2.0e9f + 100}, Case{1.0f, -2.0e9f + 100}})
    {
        slider->SetValue(c.value);
        slider->UpdateKnob();
        EXPECT_FLOAT_EQ(slider->GetKnobPosition().x, c.knobX) << c.value;
    }
    huge.HandleInput(O::kMove, vec2i(100, 100));
    huge.HandleInput(O::kLeftDown, vec2i(100, 100));
    // The run is negative here, not zero, and gives 0 all the same. The loop above left the value
    // at 1, so the press must have changed it.
    EXPECT_EQ(slider->GetValue(), 0.0f) << "no run to divide by";
}

TEST_F(BarTest, SliderAttributesSaveAndLoadBack)
{
    engLayoutSlider* slider = Slider("sl");
    slider->SetValue(0.75f);
    slider->SetDeadzone(5);
    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    slider->SaveXml(root);
    // The copy is never loaded with pictures through a layout, so its offset of 10 has to be right
    // after LoadXml alone.
    engLayoutSlider copy;
    copy.LoadXml(root);
    EXPECT_FLOAT_EQ(copy.GetValue(), 0.75f);
    EXPECT_EQ(copy.GetDeadzone(), 5);
    EXPECT_EQ(copy.GetOffset(), 10);
    EXPECT_EQ(root.GetAttributeText("resize"), nullptr);
}
