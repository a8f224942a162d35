// Arrangers, scrolling pictures and layout sounds: row and column arrangements with spacing,
// borders, alignment and limits, resizing the parent, the tiling quads at an offset, scrolling,
// and sounds and music played and stopped through the engine's handles.
#include "framework/layout/engLayoutArrange.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageScroll.h"
#include "framework/layout/engLayoutSound.h"
#include "tests/framework/FakeAudioEngine.h"
#include "tests/framework/layout/LayoutImageSupport.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace arrangetest
{
// An arranger with the given attributes and children of the given sizes (width x 10).
std::string ArrangeLayout(const std::string& attributes, const std::vector<int>& widths)
{
    // Builds a panel of 500 x 500 holding an arranger, which holds one child for each width, named
    // c0, c1 and so on. The attributes are pasted into the arranger's tag as they are, so they
    // must be well-formed XML.
    std::string xml = R"(<root><obj class="object" name="panel" var="panel" size="500|500">)";
    xml += R"(<obj class="arrange" name="row" var="row" )" + attributes + ">";
    for (size_t i = 0; i < widths.size(); ++i)
        xml += R"(<obj class="object" name="c)" + std::to_string(i) + R"(" size=")" + std::to_string(widths[i]) +
               R"(|10"/>)";
    return xml + "</obj></obj></root>";
}

// The x and y of each scroll quad's left edge, its width and its u range.
struct ScrollQuad
{
    float left, width, u0, u1;
};
std::vector<ScrollQuad> QuadsOf(const engLayoutImageScroll& scroll)
{
    std::vector<ScrollQuad> out;
    for (const engQuad& q : scroll.GetLocalQuads())
        out.push_back({q.corners[0].x, q.corners[1].x - q.corners[0].x, q.corners[0].u, q.corners[1].u});
    return out;
}
} // namespace arrangetest

using namespace arrangetest;

class ArrangeTest : public LayoutFixture
{
protected:
    // Writes the layout file, loads it, and runs one update so that the children are in place.
    // Each call replaces the layout, so a pointer from an earlier call is dead afterwards. The
    // result is null if the object is not an arranger.
    engLayoutArrange* Load(const std::string& attributes, const std::vector<int>& widths)
    {
        WriteLayout("arrange", ArrangeLayout(attributes, widths));
        layout = std::make_unique<engLayout>("arrange");
        layout->LoadAll();
        layout->Update(0);
        return dynamic_cast<engLayoutArrange*>(layout->FindObject("row"));
    }
    std::vector<float> Xs(engLayoutArrange* row)
    {
        std::vector<float> xs;
        for (int i = 0; i < row->GetChildCount(); ++i)
            xs.push_back(row->GetChild(i)->GetPosition().x);
        return xs;
    }
    std::unique_ptr<engLayout> layout;
};

TEST_F(ArrangeTest, RowsAndColumnsTakeTheSizeOfTheirContentWithinTheLimits)
{
    // xs holds the middle of every child, measured from the arranger's middle; y is checked for
    // the first child only and is unused where there are no children.
    struct Case
    {
        std::string attributes;
        std::vector<int> widths;
        vec2f size;
        std::vector<float> xs;
        float y;
    };
    // For widths 40, 60, 20 and spacing 5 the content is 120 + 10 = 130 wide. It starts at -65, so
    // the middles are -65 + 20 = -45, then 10, then 55. Held to 100 it starts at -50 instead and
    // runs over the right edge. A side without a limit is at least 30, as in the empty row, and an
    // orientation of 7 arranges nothing.
    const Case cases[] = {
        {"", {}, {30, 30}, {}, 0},
        {R"(min="50|40")", {}, {50, 40}, {}, 0},
        {R"(spacing="5")", {40, 60, 20}, {130, 30}, {-45, 10, 55}, 0},
        // Extra room from the minimum centres the content.
        {R"(spacing="5" min="200|0")", {40, 60, 20}, {200, 30}, {-45, 10, 55}, 0},
        {R"(spacing="5" max="100|0")", {40, 60, 20}, {100, 30}, {-30, 25, 70}, 0},
        {R"(spacing="5" border="10|0|20|0")", {40, 60, 20}, {160, 30}, {-50, 5, 50}, 0},
        // The default alignment keeps every child on the top border's line.
        {R"(border="0|10|0|0")", {40}, {40, 30}, {0}, 10},
        {R"(border="0|10|0|0" align="1")", {40}, {40, 30}, {0}, 5},
        {R"(border="0|10|0|0" align="0")", {40}, {40, 30}, {0}, -0},
        {R"(border="0|10|0|0" align="2")", {40}, {40, 30}, {0}, 10},
        // A column: the children stack downwards, centred on the widest.
        {R"(orient="1" spacing="2" align="1")", {40, 60}, {60, 30}, {0, 0}, -10},
        {R"(orient="7")", {40, 60}, {30, 30}, {0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        engLayoutArrange* row = Load(c.attributes, c.widths);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetSize(), c.size) << c.attributes;
        // Exact comparison works here because all the positions are whole numbers, which floats
        // hold without rounding.
        EXPECT_EQ(Xs(row), c.xs) << c.attributes;
        if (row->GetChildCount() > 0)
        {
            EXPECT_FLOAT_EQ(row->GetChild(0)->GetPosition().y, c.y) << c.attributes;
        }
    }
}

TEST_F(ArrangeTest, SizesBeyondTheIntRangeArrangeWithoutOverflow)
{
    // A file may give a child any float size and the arranger any int minimum.
    struct Case
    {
        std::string attributes, children;
        vec2f size;
    };
    // 3e12 is far above the greatest int, about 2.1e9, so the sizes have to stay floats
    // throughout. Twice 3e38 exceeds even the greatest float, about 3.4e38, and becomes infinity,
    // which still compares equal to itself. The lowest int as a minimum has no effect: the size is
    // the usual 40 x 30.
    const Case cases[] = {
        {"", R"(<obj class="object" size="20|3e12"/>)", {30, 3e12f}},
        {R"(orient="1")", R"(<obj class="object" size="20|3e12"/>)", {30, 3e12f}},
        {R"(orient="1")", R"(<obj class="object" size="3e12|20"/>)", {3e12f, 30}},
        {R"(min="100|100")",
         R"(<obj class="object" size="3e38|10"/><obj class="object" size="3e38|10"/>)",
         {INFINITY, 100}},
        {R"(min="-2147483648|-2147483648")", R"(<obj class="object" size="40|10"/>)", {40, 30}},
    };
    for (const Case& c : cases)
    {
        WriteLayout("huge", R"(<root><obj class="arrange" name="row" var="row" )" + c.attributes + ">" + c.children +
                                "</obj></root>");
        engLayout huge("huge");
        huge.LoadAll();
        huge.Update(0);
        const engLayoutObject* row = huge.FindObject("row");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetSize(), c.size) << c.attributes << c.children;
    }
}

TEST_F(ArrangeTest, HiddenChildrenLeaveNoGapAndMovedChildrenSnapBack)
{
    engLayoutArrange* row = Load(R"(spacing="5")", {40, 60, 20});
    // The hidden child gives up its width and one spacing with it: 40 + 5 + 20 = 65. The row then
    // starts at -32.5, which puts the remaining middles at -12.5 and 22.5.
    row->GetChild(1)->SetVisible(false);
    layout->Update(0);
    EXPECT_EQ(row->GetSize(), vec2f(65, 30));
    EXPECT_FLOAT_EQ(row->GetChild(0)->GetPosition().x, -12.5f);
    EXPECT_FLOAT_EQ(row->GetChild(2)->GetPosition().x, 22.5f);

    // No update comes between this call and the check: the position is refused or put back at
    // once, while a new size, as below, waits for the next update.
    row->GetChild(0)->SetPosition(100, 100);
    EXPECT_EQ(row->GetChild(0)->GetPosition(), vec2f(-12.5f, 0)) << "a child of an arranger keeps its place";

    row->GetChild(0)->SetSize(50, 10);
    layout->Update(0);
    EXPECT_EQ(row->GetSize(), vec2f(75, 30)) << "a child's new size is arranged at the next update";
}

TEST_F(ArrangeTest, ANewSizeIsReportedOnce)
{
    engLayoutArrange* row = Load(R"(spacing="5")", {40, 60, 20});
    engRequest request;
    // Loading has already queued requests, a size report possibly among them. They are taken off
    // first, so that only the change of spacing is counted.
    while (layout->PopRequest(request))
    {
    }
    row->SetSpacing(10);
    // The first update arranges and reports 120 + 2 * 10 = 140; the second finds nothing changed
    // and must add no report.
    layout->Update(0);
    layout->Update(0);
    int reports = 0;
    while (layout->PopRequest(request))
        if (request.id == 9)
        {
            ++reports;
            vec2f size;
            ASSERT_TRUE(request.value.ToPoint(size));
            EXPECT_EQ(size, vec2f(140, 30));
        }
    EXPECT_EQ(reports, 1);
}

TEST_F(ArrangeTest, AnArrangerCanSizeAndMoveItsParent)
{
    // The panel is written as 500 x 500 in the file, so its new size of 130 x 30 can only come
    // from the arranger.
    engLayoutArrange* row = Load(R"(spacing="5" respar="1")", {40, 60, 20});
    engLayoutObject* panel = layout->FindObject("panel");
    EXPECT_EQ(panel->GetSize(), vec2f(130, 30)) << "the parent takes the arranger's size";
    // The move is passed on to the parent, and the arranger stays at the parent's middle. Code
    // that places such an arranger really places the panel.
    row->SetPosition(10, 20);
    EXPECT_EQ(row->GetPosition(), vec2f(0, 0));
    EXPECT_EQ(panel->GetPosition(), vec2f(10, 20)) << "the parent moves instead";

    // Inside another arranger it is refused.
    WriteLayout(
        "nested",
        R"(<root><obj class="arrange" name="outer"><obj class="arrange" name="inner" respar="1"/></obj></root>)");
    // These two objects have a name but no variable, so they are looked up by name. The inner one
    // asks for the setting in the file, the outer one by a call, and both ways lead to a refusal.
    engLayout nested("nested");
    auto* inner = dynamic_cast<engLayoutArrange*>(nested.FindByName("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->GetResizeParent());
    auto* outer = dynamic_cast<engLayoutArrange*>(nested.FindByName("outer"));
    outer->SetResizeParent(true);
    EXPECT_FALSE(outer->GetResizeParent()) << "the layout itself is not resized";
}

TEST_F(ArrangeTest, LimitsHoldEachOtherAndAttributesSaveAndLoadBack)
{
    engLayoutArrange* row = Load("", {});
    // A limit of 0 on a side means no limit there. That is why the height of the minimum is not
    // held to the 0 set here, and becomes 0 only because it was negative.
    row->SetMaximum(vec2i(100, 0));
    row->SetMinimum(vec2i(150, -5));
    EXPECT_EQ(row->GetMinimum(), vec2i(100, 0)) << "held to the maximum; negative is 0";
    // Whichever limit is set later gives way to the one already there: a maximum of 50 against a
    // minimum of 100 becomes 100, while the height of 10 is free and is kept.
    row->SetMaximum(vec2i(50, 10));
    EXPECT_EQ(row->GetMaximum(), vec2i(100, 10)) << "raised to the minimum";
    row->SetBorder(0, 1);
    row->SetBorder(3, 4);
    // There are four borders, 0 to 3. Writing past them is ignored and reading past them gives 0;
    // the saved border below shows that the four real values were not touched.
    row->SetBorder(9, 5);
    EXPECT_EQ(row->GetBorder(9), 0);
    row->SetSpacing(3);
    row->SetOrient(1);

    engXml xml;
    engXmlNode root = xml.AddDeclaration("obj");
    row->SaveXml(root);
    EXPECT_STREQ(root.GetAttributeText("border"), "1|0|0|4");
    EXPECT_STREQ(root.GetAttributeText("align"), "32769");
    EXPECT_STREQ(root.GetAttributeText("min"), "100|0");
    EXPECT_EQ(root.GetAttributeText("size"), nullptr) << "the size is computed";
    engLayoutArrange copy;
    copy.LoadXml(root);
    EXPECT_EQ(copy.GetBorder(3), 4);
    EXPECT_EQ(copy.GetSpacing(), 3);
    EXPECT_EQ(copy.GetOrient(), 1);
    EXPECT_EQ(copy.GetMaximum(), vec2i(100, 10));

    // Every attribute here has the wrong number of parts. It is loaded into the object that
    // already holds good values, so that ignoring an attribute shows as the old value still being
    // there.
    engXml bad;
    ASSERT_TRUE(bad.Parse(R"(<obj border="1|2|3" min="5" max="1|2|3"/>)"));
    copy.LoadXml(bad.GetRoot());
    EXPECT_EQ(copy.GetBorder(0), 1) << "a border of three parts is ignored";
    EXPECT_EQ(copy.GetBorder(3), 4);
    EXPECT_EQ(copy.GetMinimum(), vec2i(100, 0));
}

class ScrollTest : public LayoutImageFixture
{
protected:
    // Two scrollers 300 wide: one with a picture of 128 x 32 and one whose picture has no width,
    // already playing from the file. The pictures are registered before the layout loads them.
    void SetUp() override
    {
        LayoutImageFixture::SetUp();
        AddPicture("s/clouds.png", 128, 32);
        AddPicture("s/thin.png", 0, 32);
        WriteLayout("scroll", R"(<root>
            <obj class="scroll" name="sky" var="sky" size="300|32" image0="s/clouds.png"/>
            <obj class="scroll" name="thin" var="thin" size="300|32" image0="s/thin.png" speed="10" play="1"/>
        </root>)");
        layout = std::make_unique<engLayout>("scroll");
        layout->LoadAll();
        layout->Update(0);
        sky = dynamic_cast<engLayoutImageScroll*>(layout->FindObject("sky"));
    }
    std::unique_ptr<engLayout> layout;
    engLayoutImageScroll* sky = nullptr;
};

TEST_F(ScrollTest, ThePictureIsTiledFromTheOffset)
{
    struct Case
    {
        float width, offset;
        std::vector<ScrollQuad> quads;
    };
    // The part of the picture, 28 of its 128 units, that lies before its last 100.
    const float tail = 28.0f / 128;
    // The quads always fill the widget from -150 to 150. At offset 0 that takes 128 + 128 + 44 =
    // 300; at offset 100 the end of the picture comes first, 100 + 128 + 72 = 300. The offsets -28
    // and 228 differ from 100 by one picture width and must give the same quads.
    const Case cases[] = {
        {300, 0, {{-150, 128, 0, 1}, {-22, 128, 0, 1}, {106, 44, 0, 44.0f / 128}}},
        // The first quad shows the last 100 units of the picture.
        {300, 100, {{-150, 100, tail, 1}, {-50, 128, 0, 1}, {78, 72, 0, 72.0f / 128}}},
        {300, -28, {{-150, 100, tail, 1}, {-50, 128, 0, 1}, {78, 72, 0, 72.0f / 128}}},
        {300, 228, {{-150, 100, tail, 1}, {-50, 128, 0, 1}, {78, 72, 0, 72.0f / 128}}},
    };
    for (const Case& c : cases)
    {
        sky->SetSize(c.width, 32);
        // Starts every case from the same position, whatever the one before left behind.
        sky->SetScrollPosition(0);
        sky->SetScrollPosition(c.offset);
        // Builds the quads at once, so that they can be read without an update of the layout.
        sky->BuildQuads();
        const std::vector<ScrollQuad> quads = QuadsOf(*sky);
        ASSERT_EQ(quads.size(), c.quads.size()) << c.width << " " << c.offset;
        for (size_t i = 0; i < quads.size(); ++i)
        {
            EXPECT_NEAR(quads[i].left, c.quads[i].left, 0.001f) << c.offset << " quad " << i;
            EXPECT_NEAR(quads[i].width, c.quads[i].width, 0.001f) << c.offset << " quad " << i;
            EXPECT_NEAR(quads[i].u0, c.quads[i].u0, 0.001f) << c.offset << " quad " << i;
            EXPECT_NEAR(quads[i].u1, c.quads[i].u1, 0.001f) << c.offset << " quad " << i;
        }
        EXPECT_EQ(sky->GetWorldQuads().size(), quads.size());
    }

    // An offset past the widget's width (reached by scrolling) shows only part of the picture's end.
    sky->SetSize(80, 32);
    sky->SetScrollPosition(0);
    // The speed must come before play, which is refused while the speed is 0. One second at 100
    // units gives offset 100, more than the widget's 80. The quad then shows the picture from 28
    // to 108, so u ends at 108/128.
    sky->SetSpeed(100);
    sky->SetPlay(true);
    layout->Update(1);
    const std::vector<ScrollQuad> quads = QuadsOf(*sky);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(quads[0].width, 80, 0.001f);
    EXPECT_NEAR(quads[0].u0, tail, 0.001f);
    EXPECT_NEAR(quads[0].u1, 1 - 20.0f / 128, 0.001f);
}

TEST_F(ScrollTest, APictureOfNoWidthDrawsNothing)
{
    auto* thin = dynamic_cast<engLayoutImageScroll*>(layout->FindObject("thin"));
    // The picture has a speed and is playing, so this update tries to scroll it. Tiles of no width
    // can never fill 300 units; the widget must give no quads and the update must return.
    layout->Update(0.5f);
    EXPECT_TRUE(thin->GetLocalQuads().empty());
    EXPECT_TRUE(thin->GetWorldQuads().empty());
}

TEST_F(ScrollTest, PlayingMovesThePictureAtItsSpeed)
{
    sky->SetPlay(true);
    EXPECT_FALSE(sky->GetPlay()) << "no speed, no play";
    sky->SetSpeed(10);
    // A request with a yes or no value starts or stops the scrolling just as SetPlay does, by the
    // object's name.
    layout->ThrowRequest(9, "sky", engRequestParam(true));
    EXPECT_TRUE(sky->GetPlay());
    layout->Update(0.5f);
    EXPECT_FLOAT_EQ(sky->GetScrollOffset(), 5);
    // After moving 5 units the first quad is 5 wide: the picture travels to the right, and its end
    // enters at the left edge.
    EXPECT_FLOAT_EQ(QuadsOf(*sky)[0].width, 5);
    sky->SetSpeed(0);
    EXPECT_FALSE(sky->GetPlay()) << "speed 0 stops";
    // Throws away the requests queued so far, so that the answer to the next one stands alone.
    Events(*layout);
    // A request without a value changes nothing but asks for the state. The answer is false,
    // because a speed of 0 has stopped the scroller.
    layout->ThrowRequest(9, "sky", engRequestParam());
    EXPECT_EQ(Events(*layout), (std::vector<std::string>{"9:false"}));

    sky->SetSize(400, 100);
    EXPECT_EQ(sky->GetSize(), vec2f(400, 32)) << "the height is the picture's";
    // The position wraps at the widget's width, not the picture's: 450 - 400 = 50, whereas with
    // 128 it would be 66.
    sky->SetScrollPosition(450);
    EXPECT_FLOAT_EQ(sky->GetScrollPosition(), 50);
}

class SoundWidgetTest : public LayoutFixtureOn<FakeAudioEngine>
{
protected:
    // The layout goes first, while the engine is still set: its sound widgets give their handles
    // back to the engine as they are destroyed. Left to the destructor, this would happen after
    // the base class has cleared the engine.
    void TearDown() override
    {
        layout.reset();
        LayoutFixtureOn<FakeAudioEngine>::TearDown();
    }
    // The file is set by a call rather than in the XML, and before LoadAll, which does the
    // precaching. The widget belongs to the layout; the returned pointer is good until the layout
    // is reset or opened again.
    engLayoutSound* Open(const std::string& file, bool music, bool loop)
    {
        WriteLayout("snd", R"(<root><obj class="sound" name="s" var="s"/></root>)");
        layout = std::make_unique<engLayout>("snd");
        auto* sound = dynamic_cast<engLayoutSound*>(layout->FindObject("s"));
        sound->SetFile(file, music, loop);
        layout->LoadAll();
        return sound;
    }

    std::unique_ptr<engLayout> layout;
};

TEST_F(SoundWidgetTest, PlayingAgainReleasesTheFirstChannel)
{
    engLayoutSound* sound = Open("sounds/click.ogg", false, false);
    ASSERT_TRUE(sound->IsPrecached());
    layout->ThrowRequest(9, "s", engRequestParam(true));
    const int first = sound->GetChannel();
    ASSERT_GE(first, 0);
    EXPECT_TRUE(engine.channels[first].playing);
    layout->ThrowRequest(9, "s", engRequestParam(true));
    EXPECT_TRUE(engine.channels[first].released) << "released before the second starts";
    // A new start takes a new channel, so a channel number kept from before is out of date after
    // each play. The first must be released, or every click would leave one behind.
    EXPECT_NE(sound->GetChannel(), first);
    EXPECT_EQ(engine.LiveChannels(), 1);
    layout->ThrowRequest(9, "s", engRequestParam(false));
    EXPECT_EQ(engine.LiveChannels(), 0);
    EXPECT_FALSE(sound->IsPlaying());
    // The widget is silent at this point, and a text that cannot be read as yes or no must leave
    // it so.
    layout->ThrowRequest(9, "s", engRequestParam::FromTextC("louder"));
    EXPECT_FALSE(sound->IsPlaying()) << "a text that is no yes/no";

    // The sample belongs to the widget, not to a single play: two plays used it, and it is
    // released once, on unloading.
    layout->UnloadAll();
    EXPECT_EQ(engine.releasedSamples.size(), 1u);
}

TEST_F(SoundWidgetTest, ALoopingSoundStartsAgainOnItsChannelWhileUpdatable)
{
    engLayoutSound* sound = Open("sounds/rain.ogg", false, true);
    sound->Play();
    const int channel = sound->GetChannel();
    // Lets the sound run to its end in the engine double. The widget notices this only in its own
    // update, which it does not get until it is flagged as updatable.
    engine.Finish(channel);
    layout->Update(0);
    EXPECT_FALSE(engine.channels[channel].playing) << "not updatable until told";
    sound->SetFlag(engLayoutObject::kFlagUpdatable, true);
    layout->Update(0);
    EXPECT_TRUE(engine.channels[channel].playing);
    // Looping starts the same channel again, unlike a second Play, which releases the old channel
    // and takes another.
    EXPECT_EQ(sound->GetChannel(), channel);
}

TEST_F(SoundWidgetTest, MusicPlaysWithItsLoopFlagAndStops)
{
    engLayoutSound* sound = Open("music/theme.ogg", true, true);
    sound->Play();
    ASSERT_EQ(engine.streams.size(), 1u);
    // The reference is read again after the layout is gone. That works because the engine double
    // marks a stream as released and keeps its entry.
    FakeAudioEngine::Stream& stream = engine.streams.begin()->second;
    EXPECT_TRUE(stream.playing);
    EXPECT_TRUE(stream.loop);
    // Stop ends the playing but keeps the stream; only destroying the widget releases it.
    sound->Stop();
    EXPECT_FALSE(stream.playing);
    layout.reset();
    EXPECT_TRUE(stream.released) << "given back with the widget";
}

TEST_F(SoundWidgetTest, WithoutAudioTheWidgetStaysSilent)
{
    // Set before Open, because the sample is requested during loading. With nothing precached, the
    // request to play must be ignored, and no channel may be opened.
    engine.noAudio = true;
    engLayoutSound* sound = Open("sounds/click.ogg", false, false);
    EXPECT_FALSE(sound->IsPrecached());
    layout->ThrowRequest(9, "s", engRequestParam(true));
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_TRUE(engine.channels.empty());
}
