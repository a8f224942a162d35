// The skeletal-animation viewer over entries of its own: the starting skin, the file filter, the
// wheel's zoom limits, dragging, the keys, and where the instance is drawn.
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/tools/SpineAniView.h"
#include "framework/engDraw.h"
#include "tests/Game/render/RecordingRenderEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<String> Names(std::initializer_list<const char*> names)
{
    std::vector<String> out;
    for (const char* name : names)
        out.emplace_back(name);
    return out;
}

class SpineAniViewTest : public RecordingEngineTest
{
protected:
    void TearDown() override
    {
        view = nullptr;
        Scale::ReleaseInstance();
        RecordingEngineTest::TearDown();
    }
    // An entry whose skeleton has the animations and skins given.
    static SpineAniView::Entry MakeEntry(const char* path, std::vector<String> animations, std::vector<String> skins)
    {
        SpineAniView::Entry entry;
        entry.path = String(path);
        entry.instance = Ref<SpineAnimationEntity>(new SpineAnimationEntity(String(path)));
        entry.instance->SetNames(0, std::move(animations));
        entry.instance->SetNames(1, std::move(skins));
        return entry;
    }
    void MakeView()
    {
        std::vector<SpineAniView::Entry> entries;
        entries.push_back(MakeEntry("gfx/spine/dwarf/json", Names({"idle", "walk", "dig"}), Names({"default", "miner", "smith"})));
        entries.push_back(MakeEntry("gfx/spine/bird/json", Names({"fly"}), Names({"default"})));
        entries.push_back(MakeEntry("gfx/spine/bats/json", {}, {}));
        view = Ref<SpineAniView>(new SpineAniView(std::move(entries)));
    }
    SpineAnimationEntity* Instance(size_t i) const { return view->GetEntries()[i].instance.Get(); }

    Ref<SpineAniView> view;
};

TEST_F(SpineAniViewTest, AnEntryWithTwoOrMoreSkinsStartsWithTheSecond)
{
    MakeView();
    EXPECT_EQ(view->GetCurrentInstance(), 0);
    EXPECT_EQ(view->GetCurrentSkin(), 1);
    EXPECT_EQ(std::string(Instance(0)->GetSkinName()), "miner");
    // Every entry plays its first animation, looping, from the start.
    EXPECT_EQ(std::string(Instance(0)->GetAnimationName()), "idle");
    EXPECT_TRUE(Instance(0)->IsLooping());
    EXPECT_EQ(std::string(Instance(1)->GetAnimationName()), "fly");
    view->SelectInstance(1);
    EXPECT_EQ(view->GetCurrentSkin(), 0);
    EXPECT_EQ(std::string(Instance(1)->GetSkinName()), "default");
    view->SelectInstance(2);
    EXPECT_EQ(view->GetCurrentSkin(), 0);
    EXPECT_TRUE(view->GetSkinNames().empty());
    view->SelectInstance(3);
    view->SelectInstance(-1);
    EXPECT_EQ(view->GetCurrentInstance(), 2);
}

TEST_F(SpineAniViewTest, TheFilterIsCaseSensitiveAndAMissKeepsTheCurrentEntry)
{
    MakeView();
    view->SelectInstance(1);
    EXPECT_EQ(view->FilteredEntries(), (std::vector<int32_t>{0, 1, 2}));
    view->SetFilter("b");
    EXPECT_EQ(view->FilteredEntries(), (std::vector<int32_t>{1, 2}));
    view->SetFilter("Bird");
    EXPECT_TRUE(view->FilteredEntries().empty());
    EXPECT_EQ(view->GetCurrentInstance(), 1);
}

TEST_F(SpineAniViewTest, TheWheelZoomsWithinItsLimits)
{
    MakeView();
    Scale* scale = Scale::Instance();
    scale->SetZoomEntry(Scale::kLiveZoomIndex, 1.0f);
    view->OnMouse(11, 0, 1);
    EXPECT_NEAR(scale->GetZoomEntry(Scale::kLiveZoomIndex), 1.1111112f, 1e-5f);
    EXPECT_NEAR(Scale::GetZoom(), 1.1111112f, 1e-5f);
    view->OnMouse(11, 0, -2);
    EXPECT_NEAR(scale->GetZoomEntry(Scale::kLiveZoomIndex), 1.1111112f * 0.81f, 1e-5f);
    view->OnMouse(11, 0, 40);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(Scale::kLiveZoomIndex), SpineAniView::kMaxZoom);
    view->OnMouse(11, 0, -60);
    EXPECT_FLOAT_EQ(scale->GetZoomEntry(Scale::kLiveZoomIndex), SpineAniView::kMinZoom);
}

TEST_F(SpineAniViewTest, TheFirstDragOnlyRecordsThePoint)
{
    MakeView();
    view->OnMouse(12, 100, 100);
    EXPECT_EQ(view->GetPan(), vec2f(0.0f, 0.0f));
    view->OnMouse(12, 110, 95);
    EXPECT_EQ(view->GetPan(), vec2f(10.0f, -5.0f));
    view->OnMouse(4, 110, 95); // any other event forgets the point
    view->OnMouse(12, 200, 200);
    EXPECT_EQ(view->GetPan(), vec2f(10.0f, -5.0f));
    view->OnMouse(12, 201, 200);
    EXPECT_EQ(view->GetPan(), vec2f(11.0f, -5.0f));
}

TEST_F(SpineAniViewTest, TheKeysStepThroughEntriesAnimationsSkinsAndSettings)
{
    MakeView();
    struct Step
    {
        int32_t key;
        int32_t instance, animation, skin, speed, scroll;
    };
    const Step steps[] = {
        {SpineAniView::kKeyPageUp, 0, 0, 1, 50, 0},     // no entry before the first
        {SpineAniView::kKeyEnd, 0, 1, 1, 50, 0},        // walk
        {SpineAniView::kKeyEnd, 0, 2, 1, 50, 0},        // dig
        {SpineAniView::kKeyEnd, 0, 2, 1, 50, 0},        // the last one stays
        {'1', 0, 0, 1, 50, 0},                          // idle
        {'4', 0, 0, 1, 50, 0},                          // there is no fourth animation
        {SpineAniView::kKeyCloseBracket, 0, 0, 2, 50, 0},
        {SpineAniView::kKeyCloseBracket, 0, 0, 2, 50, 0},
        {SpineAniView::kKeyOpenBracket, 0, 0, 1, 50, 0},
        {SpineAniView::kKeyLeft, 0, 0, 1, 49, 0},
        {SpineAniView::kKeyRight, 0, 0, 1, 50, 0},
        {SpineAniView::kKeyUp, 0, 0, 1, 50, 0},          // not below 0
        {SpineAniView::kKeyDown, 0, 0, 1, 50, 1},
        {SpineAniView::kKeyPageDown, 1, 0, 0, 50, 1},
        {SpineAniView::kKeyPageDown, 2, 0, 0, 50, 1},
        {SpineAniView::kKeyPageDown, 2, 0, 0, 50, 1},    // no entry after the last
    };
    for (const Step& s : steps)
    {
        view->OnKey(s.key, true);
        view->OnKey(s.key, false);
        EXPECT_EQ(view->GetCurrentInstance(), s.instance) << s.key;
        EXPECT_EQ(view->GetCurrentAnimation(), s.animation) << s.key;
        EXPECT_EQ(view->GetCurrentSkin(), s.skin) << s.key;
        EXPECT_EQ(view->GetGroundSpeed(), s.speed) << s.key;
        EXPECT_EQ(view->GetEventsScroll(), s.scroll) << s.key;
    }
    view->OnKey(SpineAniView::kKeyPageUp, true);
    view->OnKey(SpineAniView::kKeyPageUp, true);
    EXPECT_EQ(std::string(Instance(0)->GetSkinName()), "miner") << "the skin starts again";

    view->OnKey(SpineAniView::kKeySpace, true);
    EXPECT_TRUE(Instance(0)->IsPaused());
    view->OnKey(SpineAniView::kKeyS, true);
    EXPECT_TRUE(view->HasGroundTicks());
    view->OnKey(SpineAniView::kKeyAdd, true);
    view->OnKey(SpineAniView::kKeyAdd, true);
    view->OnKey(SpineAniView::kKeySubtract, true);
    EXPECT_NEAR(view->GetEntries()[0].scale, 1.01f, 1e-5f);
    // The ground scrolls at its speed times the entry's time scale.
    view->Update(0.5f);
    EXPECT_FLOAT_EQ(view->GetGroundOffset(), -25.0f);
    EXPECT_FLOAT_EQ(Instance(0)->GetAdvancedTime(), 0.5f);
}

TEST_F(SpineAniViewTest, TheInstanceIsDrawnAtTheOriginAtSevenTimesTheZoom)
{
    MakeView();
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    view->OnMouse(12, 10, 10);
    view->OnMouse(12, 40, 30);
    view->SelectBone(String("head"));
    engine.calls.clear();
    view->Draw();
    const vec2i screen = engGetScreenSize();
    EXPECT_FLOAT_EQ(Instance(0)->GetScale(), 3.5f);
    EXPECT_EQ(Instance(0)->GetLastDrawn(),
              vec2f(30.0f + static_cast<float>(screen.x / 2), 20.0f + static_cast<float>(screen.y / 2)));
    // The screen is filled black first; the axes, the squares and the bone's cross are lines.
    ASSERT_FALSE(engine.calls.empty());
    EXPECT_EQ(engine.calls[0], "SetColor 0 0 0 255");
    EXPECT_GE(engine.Calls("DrawLine").size(), 2u + 5u * 4u + 2u);
}
} // namespace
