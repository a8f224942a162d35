// Frame animation resources: the play-order text, reading an "ani" element (layers, padded moves,
// events) and writing it back.
#include "Source/Game/render/Animation.h"
#include "Source/Game/render/MaskSprite.h"
#include "tests/Game/render/AnimationTestSupport.h"

#include "core/CoreServices.h"
#include "framework/engImage.h"
#include "framework/engXml.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Order = std::vector<int32_t>;

// The printed element without the line breaks and indents between its tags.
std::string WithoutLayout(const std::string& text)
{
    // Drops each line break together with the blanks right after it; blanks elsewhere, as between
    // attributes, stay. A break followed by two blanks between two tags leaves the tags side by
    // side.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n')
        {
            // Stops on the last blank, which the loop's own step then passes. The size check comes
            // first for a text that ends in a break.
            while (i + 1 < text.size() && text[i + 1] == ' ')
                ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

TEST(AnimationOrder, TextForms)
{
    // Two or more values between commas are read as numbers, and one that is no number gives 0.
    // Otherwise each character is an entry: 1 to 9 stand for themselves and the rest, 0 and the
    // comma included, for 10. So "12," holds only one value and gives 1, 2, 10. The count serves
    // just the empty text, which gives the plain order; it does not cap entries, as 12 with a
    // count of 3 shows.
    const struct
    {
        const char* text;
        int32_t count;
        Order order;
    } cases[] = {
        {"5", 3, {5}},        {"12", 3, {1, 2}},   {"12,", 3, {1, 2, 10}},
        {"12,3", 3, {12, 3}}, {"0", 3, {10}},      {"1234", 9, {1, 2, 3, 4}},
        {"1x", 9, {1, 10}},   {"a,7,", 9, {0, 7}}, {",,", 2, {10, 10}},
        {"", 3, {1, 2, 3}},   {"", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Animation::ParseOrder(c.text, c.count), c.order) << '"' << c.text << '"';
}

TEST(AnimationOrder, WrittenForms)
{
    // Digits alone are enough while the entries lie within 1 to 10, with 0 for 10. One entry
    // outside that range puts the whole order in the comma form, and the plain order from 1 is
    // written as an empty text.
    const struct
    {
        Order order;
        int32_t count;
        const char* text;
    } cases[] = {
        {{1, 2, 3}, 3, ""},
        {{}, 0, ""},
        {{3, 7}, 2, "37"},
        {{3, 12}, 2, "3,12,"},
        {{10, 1, 10}, 3, "010"},
        // An order that starts elsewhere is written.
        {{2, 3, 4}, 3, "234"},
        // Entries that are not digits 1 to 10 take the comma form.
        {{0, 1}, 2, "0,1,"},
        {{-2, 4}, 2, "-2,4,"},
    };
    for (const auto& c : cases)
    {
        // The text goes back through the parser, so both directions have to keep to one form: {10,
        // 1, 10} becomes "010" and reads as 10, 1, 10 again.
        const std::string text = Animation::OrderText(c.order, c.count);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(Animation::ParseOrder(text, c.count), c.order) << "reads back: " << text;
    }
    // The plain order naming frames at or past the count is not written: it reads back as the
    // plain order of the count.
    EXPECT_EQ(Animation::OrderText({1, 2, 3, 4}, 3), "");
    EXPECT_EQ(Animation::OrderText({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 2), "");
    EXPECT_EQ(Animation::ParseOrder("", 3), (Order{1, 2, 3}));
}

class AnimationLoadTest : public AnimationFixture
{
protected:
    // Loads the animation from the text of one "ani" element.
    void Load(const std::string& text, bool preview = false)
    {
        // A failed assertion leaves only this helper, not the test, and the animation then stays
        // what it was.
        ASSERT_TRUE(document.Parse(text.c_str()));
        // A new object for each load, so nothing set by an earlier text carries over into the
        // defaults.
        animation = new Animation();
        animation->Load(document.GetRoot(), preview);
    }
    const AnimationLayer& Layer(size_t i) const { return animation->layers.at(i); }

    engXml document;
    Ref<Animation> animation;
    // A member, so that it is already listening when a test body loads its animation.
    testsupport::CoreLogCapture log;
};

TEST_F(AnimationLoadTest, AttributeDefaults)
{
    Load(R"(<ani name="Walk"/>)");
    EXPECT_EQ(animation->name.Text(), "Walk");
    EXPECT_EQ(animation->name.Hash(), HashName("walk"));
    EXPECT_EQ(animation->frames, 0);
    EXPECT_EQ(animation->framerate, 0);
    EXPECT_TRUE(animation->continuously);
    EXPECT_FALSE(animation->remove);
    EXPECT_FLOAT_EQ(animation->aniScale, 1.0f);
    EXPECT_TRUE(animation->isNew);
    EXPECT_FALSE(animation->needDone);
    EXPECT_TRUE(animation->order.empty());
    EXPECT_TRUE(animation->layers.empty());
    EXPECT_TRUE(animation->events.empty());

    // Each flag here is the opposite of its default, so an attribute that is not read shows up.
    // Case does not matter, and "no" counts as false.
    Load(R"(<ani name="w" frames="3" framerate="12" continuously="FALSE" remove="True" ani_scale="0.5" isnew="no"
        needDone="true" order="3,1"/>)");
    EXPECT_EQ(animation->frames, 3);
    EXPECT_EQ(animation->framerate, 12);
    EXPECT_FALSE(animation->continuously);
    EXPECT_TRUE(animation->remove);
    EXPECT_FLOAT_EQ(animation->aniScale, 0.5f);
    EXPECT_FALSE(animation->isNew);
    EXPECT_TRUE(animation->needDone);
    EXPECT_EQ(animation->order, (Order{3, 1}));
}

TEST_F(AnimationLoadTest, TheSingleLayerFormComesFirst)
{
    Picture(u"gfx/a/root", 64, 16);
    Picture(u"gfx/a/root_mask", 64, 16);
    Picture(u"gfx/a/arm", 32, 8);
    // The file, mask and scale on the element itself make a layer without a name at index 0, ahead
    // of the list. That moves the first listed layer to second place, which its made-up name
    // layer2 follows.
    Load(R"(<ani name="a" frames="2" file="gfx/a/root" mask="gfx/a/root_mask" scale="2">
        <layers>
            <layer file="gfx/a/arm" frames="4" scale="0.5,3" mirror="true" height="40" order="21" show="false"/>
            <layer name="Hand" preview="true"/>
            <layer name="Leg"/>
        </layers>
    </ani>)");
    ASSERT_EQ(animation->layers.size(), 3u) << "the preview layer is left out";
    const AnimationLayer& root = Layer(0);
    EXPECT_EQ(root.name, "");
    EXPECT_EQ(root.nameHash, 0u);
    EXPECT_EQ(root.file, "gfx/a/root");
    EXPECT_EQ(root.mask, "gfx/a/root_mask");
    EXPECT_FLOAT_EQ(root.scaleX, 2.0f);
    EXPECT_FLOAT_EQ(root.scaleY, 2.0f);
    EXPECT_EQ(root.frames, 2);
    EXPECT_TRUE(root.show);
    // Unlike the listed layers, this one gets no padded moves and no plain order.
    EXPECT_TRUE(root.moves.empty());
    EXPECT_TRUE(root.order.empty());
    ASSERT_NE(root.sprite, nullptr);
    EXPECT_EQ(root.sprite->GetImage()->GetPath(), u"gfx/a/root");
    ASSERT_NE(static_cast<MaskSprite*>(root.sprite.Get())->GetMask(), nullptr);

    const AnimationLayer& arm = Layer(1);
    EXPECT_EQ(arm.name, "layer2") << "numbered after the layers before it";
    EXPECT_EQ(arm.nameHash, HashName("layer2"));
    EXPECT_FLOAT_EQ(arm.scaleX, 0.5f);
    EXPECT_FLOAT_EQ(arm.scaleY, 3.0f);
    EXPECT_EQ(arm.frames, 4);
    EXPECT_TRUE(arm.mirror);
    EXPECT_FALSE(arm.show);
    EXPECT_FLOAT_EQ(arm.height, 40.0f);
    EXPECT_EQ(arm.order, (Order{2, 1}));
    EXPECT_EQ(static_cast<MaskSprite*>(arm.sprite.Get())->GetMask(), nullptr) << "no mask named";
    EXPECT_EQ(arm.moves.size(), 2u) << "padded to the animation's frames, not the layer's";

    const AnimationLayer& leg = Layer(2);
    EXPECT_EQ(leg.name, "Leg");
    EXPECT_EQ(leg.frames, 2) << "the animation's frames by default";
    EXPECT_FLOAT_EQ(leg.scaleX, 1.0f);
    EXPECT_EQ(leg.order, (Order{1, 2}));

    // Without a file on the element there is no layer ahead of the list, so the preview layer is
    // at index 0.
    Load(R"(<ani name="a" frames="2"><layers><layer name="Hand" preview="true"/></layers></ani>)", true);
    ASSERT_EQ(animation->layers.size(), 1u) << "kept in preview mode";
    EXPECT_TRUE(Layer(0).preview);
}

TEST_F(AnimationLoadTest, MovesArePaddedToTheFrames)
{
    Load(R"(<ani name="a" frames="5"><layers>
        <layer name="gaps"><moves>
            <move pos="1,2" angle="-30" alpha="0.5"/>
            <move pos="7" frame="4" show="false"/>
        </moves></layer>
        <layer name="none" frames="3"/>
        <layer name="late"><moves><move pos="3,4" frame="3" alpha="2"/></moves></layer>
    </layers></ani>)");
    // One number in pos sets both x and y, and an alpha of 0.5 gives 127.5, cut to 127. The first
    // move names no frame, so it stands at frame 1 and fills 2 and 3; the second stands at 4 and
    // fills 5.
    const AnimationMove first{1, 2, -30, 1, 127};
    const AnimationMove fourth{7, 7, 0, 0, 255};
    EXPECT_EQ(Layer(0).moves, (std::vector<AnimationMove>{first, first, first, fourth, fourth}));
    EXPECT_EQ(Layer(1).moves, std::vector<AnimationMove>(5, AnimationMove{0, 0, 0, 1, 255}))
        << "padded to the animation's frames, not the layer's";
    // Frames before the first move get the default move, not a copy of the one that follows.
    const AnimationMove start{0, 0, 0, 1, 255};
    const AnimationMove late{3, 4, 0, 1, 255};
    EXPECT_EQ(Layer(2).moves, (std::vector<AnimationMove>{start, start, late, late, late}))
        << "an alpha above 1 is held at 255";
}

TEST_F(AnimationLoadTest, Events)
{
    Load(R"(<ani name="a" frames="3"><events><event name="step" frame="2"/><event name="land"/></events></ani>)");
    EXPECT_EQ(animation->events, (std::vector<AnimationEvent>{{"step", 2}, {"land", 0}}));
}

TEST_F(AnimationLoadTest, CountsBeyondTheLimitAreCut)
{
    // Three numbers here pass the limit: the animation's frames, the layer's frames and the first
    // move's frame. The two counts are cut and the move is skipped, with one warning for each.
    // Uncut, the plain order alone would need two thousand million entries.
    Load(R"(<ani name="huge" frames="2000000000"><layers><layer name="l" frames="300000000"><moves>
        <move frame="1500000000"/><move pos="1,1" frame="2"/></moves></layer></layers></ani>)");
    EXPECT_EQ(animation->frames, Animation::kMaxFrames);
    EXPECT_EQ(animation->order.size(), static_cast<size_t>(Animation::kMaxFrames));
    EXPECT_EQ(Layer(0).frames, Animation::kMaxFrames);
    ASSERT_EQ(Layer(0).moves.size(), static_cast<size_t>(Animation::kMaxFrames));
    EXPECT_EQ(Layer(0).moves[0], (AnimationMove{0, 0, 0, 1, 255})) << "the move beyond the limit is skipped";
    EXPECT_EQ(Layer(0).moves[1], (AnimationMove{1, 1, 0, 1, 255}));
    EXPECT_EQ(log.Count(CoreServices::kWarning), 3);
}

TEST_F(AnimationLoadTest, SavedInItsOwnForm)
{
    // Loaded in preview mode, since the tail layer would otherwise be left out and never reach the
    // output.
    Load(R"(<ani name="run" frames="4" framerate="8" continuously="false" ani_scale="1.5" remove="true" isnew="false"
        order="1,2,3,4,12">
        <layers>
            <layer name="body" file="gfx/body" mask="gfx/body_mask" scale="2" frames="2" height="30" mirror="true"
                order="21"><moves>
                <move pos="1.257,-0.5" angle="10"/>
                <move pos="1.257,-0.5" angle="10"/>
                <move pos="3,4" alpha="0.25" show="false" frame="4"/>
            </moves></layer>
            <layer name="tail" scale="1,2" show="false" preview="true"/>
        </layers>
        <events><event name="step" frame="3"/></events>
    </ani>)",
         true);
    engXml out;
    animation->Save(out.AddDeclaration("ani"));
    std::string text;
    out.GetRoot().ToString(text);
    // The printer's line breaks and indents are not part of the form.
    text = WithoutLayout(text);
    // Frames 2 and 3 repeat the first move, so only frames 1 and 4 are written, the later one with
    // its number. The tail's four default moves shrink to one in the same way, and its plain order
    // is left out. The alpha 0.25 became 63 of 255 on loading and comes out as 63 / 255 =
    // 0.24705882. The position 1.257 is cut to two places, not rounded.
    EXPECT_EQ(
        text,
        R"(<ani name="run" frames="4" framerate="8" continuously="false" ani_scale="1.5" remove="true" isnew="false" order="1,2,3,4,12,">)"
        R"(<layers>)"
        R"(<layer name="body" file="gfx/body" mask="gfx/body_mask" scale="2" frames="2" show="true" height="30" mirror="true" order="21">)"
        R"(<moves><move pos="1.25,-0.50" angle="10" /><move pos="3,4" show="false" alpha="0.24705882" frame="4" /></moves></layer>)"
        R"(<layer name="tail" scale="1,2" frames="4" preview="true" show="false">)"
        R"(<moves><move pos="0,0" /></moves></layer>)"
        R"(</layers>)"
        R"(<events><event name="step" frame="3" /></events></ani>)");
}

TEST_F(AnimationLoadTest, ASavedAnimationReadsBackTheSame)
{
    Picture(u"gfx/body", 64, 16);
    const std::string source =
        R"(<ani name="jump" frames="6" framerate="12" file="gfx/body" scale="0.75" order="1,2,3,6,5,4">
        <layers><layer name="arm" file="gfx/arm" mask="gfx/arm_mask" frames="3" order="312" scale="1,1.5"><moves>
            <move pos="1.25,2" angle="5" alpha="0.5"/><move pos="-3,4" frame="3" alpha="0.3"/><move frame="6" show="false"/>
        </moves></layer></layers>
        <events><event name="up" frame="2"/><event name="down" frame="5"/></events></ani>)";
    Load(source);
    // Load puts a new object in animation, so this reference keeps the first one alive for the
    // comparison.
    const Ref<Animation> first = animation;
    engXml out;
    first->Save(out.AddDeclaration("ani"));
    std::string saved;
    out.GetRoot().ToString(saved);
    Load(saved);
    const Animation& a = *first;
    const Animation& b = *animation;
    EXPECT_EQ(b.name.Text(), a.name.Text());
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_EQ(b.framerate, a.framerate);
    EXPECT_EQ(b.order, a.order);
    EXPECT_EQ(b.events, a.events);
    ASSERT_EQ(b.layers.size(), a.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i)
    {
        EXPECT_EQ(b.layers[i].name, a.layers[i].name);
        EXPECT_EQ(b.layers[i].root, a.layers[i].root) << "the single-layer form stays that form";
        EXPECT_EQ(b.layers[i].file, a.layers[i].file);
        EXPECT_EQ(b.layers[i].mask, a.layers[i].mask);
        EXPECT_EQ(b.layers[i].scaleX, a.layers[i].scaleX);
        EXPECT_EQ(b.layers[i].scaleY, a.layers[i].scaleY);
        EXPECT_EQ(b.layers[i].frames, a.layers[i].frames);
        EXPECT_EQ(b.layers[i].order, a.layers[i].order);
        EXPECT_EQ(b.layers[i].moves, a.layers[i].moves) << "alpha bytes survive the fraction written";
    }
    // 0.5 * 255 = 127.5 and 0.3 * 255 = 76.5 are cut to 127 and 76. Reading the saved text cuts
    // again, so a written fraction only a little too small would come back one lower.
    EXPECT_EQ(a.layers[1].moves[0].alpha, 127);
    EXPECT_EQ(a.layers[1].moves[2].alpha, 76);
}
} // namespace
