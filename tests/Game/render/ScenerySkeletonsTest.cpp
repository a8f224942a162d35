// The skeletons of the sky's scenery: background layers make theirs at the first animation
// request and switch it with the day phase, draw it where their kind puts it and advance it in
// their update; parallax layers make theirs when the set is read, play their animation looping
// and draw it scaled by the zoom.
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/XmlLoader.h"
#include "tests/Game/render/SceneryTestSupport.h"
#include "tests/Game/render/SpineTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using scenerytest::Element;

class ScenerySkeletonsTest : public spinetest::SpineFixture
{
protected:
    void SetUp() override
    {
        SpineFixture::SetUp();
        SpineAnimator::ReleaseInstance();
        // The resources file marks the data package the catalogue reads from.
        dir.Write("data/voduv_resources.xml", "<resources/>");
        dir.Write("data/SpineAnimations.xml",
                  R"(<animations><figure path="spine/figure" json="figure.json"/></animations>)");
        // The skeleton catalogue of the running game, read from that file.
        SpineAnimator::Instance();
    }
    void TearDown() override
    {
        Backgrounds::ReleaseInstance();
        Parallax::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        SpineFixture::TearDown();
    }
    Backgrounds& Loaded(const char* layers)
    {
        Element element(layers);
        Backgrounds* backgrounds = Backgrounds::Instance();
        backgrounds->LoadLayers(element.Get());
        backgrounds->SetScreenSize(vec2i(800, 600));
        return *backgrounds;
    }
    // The left and top of everything the engine drew since the last call; (-1, -1) for nothing.
    vec2f DrawnCorner()
    {
        vec2f corner(-1.0f, -1.0f);
        bool any = false;
        for (const auto& shape : engine.shapes)
            for (const vec2f& p : shape.corners)
            {
                corner = any ? vec2f(std::min(corner.x, p.x), std::min(corner.y, p.y)) : p;
                any = true;
            }
        engine.shapes.clear();
        return corner;
    }
};
} // namespace

TEST_F(ScenerySkeletonsTest, ABackgroundLayerMakesItsSkeletonAtTheFirstAnimationRequest)
{
    testsupport::CoreLogCapture log;
    Backgrounds& b = Loaded(R"(<layers>
        <layer type="static" spine="figure"><anims><day anim="walk"/><night anim="idle"/></anims></layer>
        <layer type="static" spine="spine/missing"/>
    </layers>)");
    EXPECT_EQ(log.Count(CoreServices::kWarning), 0) << "skeleton layers are read without a word";
    const BackgroundLayer& figure = *b.GetLayers()[0];
    EXPECT_EQ(figure.skeleton, nullptr);
    b.PlayAnimation(String("night"), true, 0.0f);
    ASSERT_NE(figure.skeleton, nullptr);
    EXPECT_EQ(figure.skeleton->GetAnimationName(), String("idle"));
    EXPECT_EQ(b.GetLayers()[1]->skeleton, nullptr) << "a skeleton that does not load is left out";

    SpineAnimationEntity* made = figure.skeleton.Get();
    b.PlayAnimation(String("day"), false, 0.0f);
    EXPECT_EQ(figure.skeleton.Get(), made) << "kept for later requests";
    EXPECT_EQ(made->GetAnimationName(), String("walk"));
    // The catalogue does not advance it; the backgrounds' update does.
    const float before = made->GetAdvancedTime();
    SpineAnimator::Instance()->Update(0.25f);
    EXPECT_EQ(made->GetAdvancedTime(), before);
    b.Update(0.25f);
    EXPECT_EQ(made->GetAdvancedTime(), before + 0.25f);
}

TEST_F(ScenerySkeletonsTest, BackgroundSkeletonsAreDrawnWhereTheirLayerKindPutsThem)
{
    // The same figure as a static layer at (100, 200), at (-700, -400) (counted from the right and
    // bottom edges of an 800 x 600 screen: the same point), and as a plain layer that the camera
    // shifts by a seventh of its parallax ratio.
    struct Case
    {
        const char* layer;
        vec2f camera;
        vec2f shift;
    };
    const Case cases[] = {
        {R"(type="static" offset="100,200")", {0, 0}, {0, 0}},
        {R"(type="static" offset="-700,-400")", {0, 0}, {0, 0}},
        {R"(type="static" offset="150,230")", {0, 0}, {50, 30}},
        {R"(offset="100,200" parallax_ratio="0.7,1.4")", {100, 50}, {10, 10}},
    };
    vec2f reference;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string text = std::string("<layers><layer spine=\"figure\" ") + cases[i].layer + "/></layers>";
        Backgrounds& b = Loaded(text.c_str());
        b.PlayAnimation(String("day"), true, 0.0f);
        // A new instance shows nothing at its first draw.
        b.DrawSkeletons(cases[i].camera);
        DrawnCorner();
        b.DrawSkeletons(cases[i].camera);
        const vec2f corner = DrawnCorner();
        ASSERT_NE(corner, vec2f(-1.0f, -1.0f)) << cases[i].layer;
        if (i == 0)
            reference = corner;
        EXPECT_NEAR(corner.x - reference.x, cases[i].shift.x, 0.01f) << cases[i].layer;
        EXPECT_NEAR(corner.y - reference.y, cases[i].shift.y, 0.01f) << cases[i].layer;
    }
}

TEST_F(ScenerySkeletonsTest, ARepeatedStripOfSkeletonsSpansTheScreenAndEnds)
{
    Backgrounds& b = Loaded(R"(<layers>
        <layer repeat="true" spine="figure" spine_size="200,100"/>
        <layer repeat="true" spine="figure" spine_size="1,100"/>
    </layers>)");
    b.PlayAnimation(String("day"), true, 0.0f);
    b.DrawSkeletons(vec2f(0.0f, 0.0f));
    engine.shapes.clear();
    b.DrawSkeletons(vec2f(0.0f, 0.0f));
    // Copies every 199 pixels until one reaches the right edge: centred at 99, 298, 497, 696 and
    // 895 (the strip starts exactly at 0, so no copy is drawn left of it). The strip one pixel
    // wide is skipped.
    std::vector<float> lefts;
    for (const auto& shape : engine.shapes)
        for (const vec2f& p : shape.corners)
            lefts.push_back(p.x);
    ASSERT_FALSE(lefts.empty());
    const float span = *std::max_element(lefts.begin(), lefts.end()) - *std::min_element(lefts.begin(), lefts.end());
    EXPECT_GT(span, 4.0f * 199.0f);
    EXPECT_LT(span, 5.0f * 199.0f);
}

TEST_F(ScenerySkeletonsTest, AParallaxLayerPlaysItsSkeletonLooping)
{
    testsupport::CoreLogCapture log;
    Element sets(R"(<parallax><item name="cave">
        <layer spine="figure" ani="walk"/>
        <layer spine="nobody" ani="walk"/>
    </item></parallax>)");
    Parallax* parallax = Parallax::Instance();
    parallax->LoadSets(sets.Get());
    const ParallaxSet& set = parallax->GetSets()[0];
    ASSERT_NE(set.layers[0].skeleton, nullptr);
    EXPECT_EQ(set.layers[0].skeleton->GetAnimationName(), String("walk"));
    EXPECT_EQ(set.layers[1].skeleton, nullptr);
    EXPECT_EQ(log.Count(CoreServices::kWarning), 1) << "an unknown skeleton is logged";
    const float before = set.layers[0].skeleton->GetAdvancedTime();
    parallax->Update(0.5f);
    EXPECT_EQ(set.layers[0].skeleton->GetAdvancedTime(), before + 0.5f);
}
