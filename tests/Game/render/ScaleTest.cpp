// The view zoom, its detail tests and the box outlines that read it.
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameSettings.h"

#include "core/BBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Checks the zoom that the Scale singleton holds: how the index picks it from a table, which
// detail answers follow from it, and how a size is fitted to a side. The two tests that change the
// singleton release it at their end, so the next one starts from a new instance. The first also
// collects box outline widths in this vector, which a lambda without captures can reach because it
// stands at namespace scope.
std::vector<float> s_widths;
}

TEST(Scale, CurrentZoomIsTheTableEntryAtTheIndex)
{
    Scale* scale = Scale::Instance();
    EXPECT_FLOAT_EQ(Scale::GetZoom(), 1.0f);
    scale->SetIndex(1);
    EXPECT_FLOAT_EQ(Scale::GetZoom(), 1.5f);
    scale->SetZoomEntry(Scale::kLiveZoomIndex, 0.7f);
    scale->SetIndex(Scale::kLiveZoomIndex);
    EXPECT_FLOAT_EQ(Scale::GetZoom(), 0.7f);
    scale->SetIndex(6); // out of range: ignored
    EXPECT_EQ(scale->GetIndex(), Scale::kLiveZoomIndex);

    // The game hands its zoom to the box outlines at start.
    BBox::SetOutlineDrawer([](float, float, float w, float) { s_widths.push_back(w); });
    BBox box({0, 0}, {100, 10}, {0.5f, 0.5f});
    // With true the width follows the current zoom, 100 * 0.7 = 70; with false it stays 100. The
    // refused index 6 must have left the 0.7 entry selected.
    box.Draw(0, 0, true);
    box.Draw(0, 0, false);
    // The drawer belongs to the class, not to the box, so it would outlive this test.
    BBox::SetOutlineDrawer(nullptr);
    ASSERT_EQ(s_widths.size(), 2u);
    EXPECT_FLOAT_EQ(s_widths[0], 70.0f);
    EXPECT_FLOAT_EQ(s_widths[1], 100.0f);
    Scale::ReleaseInstance();
}

TEST(Scale, ZoomThresholdsDecideTheDetailTests)
{
    struct Case
    {
        float zoom;
        bool close, detail, far;
    };
    Scale* scale = Scale::Instance();
    scale->SetIndex(Scale::kLiveZoomIndex);
    // The values sit on both sides of each limit: 0.6 is still close and 0.59 is not, 0.41 still
    // shows detail and 0.4 is already far.
    for (const Case& c :
         {Case{1.8f, true, true, false}, Case{0.6f, true, true, false}, Case{0.59f, false, true, false},
          Case{0.41f, false, true, false}, Case{0.4f, false, false, true}, Case{0.3f, false, false, true}})
    {
        scale->SetZoomEntry(Scale::kLiveZoomIndex, c.zoom);
        EXPECT_EQ(scale->IsCloseZoom(), c.close) << c.zoom;
        EXPECT_EQ(scale->IsDetailVisible(), c.detail) << c.zoom;
        EXPECT_EQ(scale->IsFarZoom(), c.far) << c.zoom;
    }
    // Forcing detail (a debug key), or the setting that keeps full detail, answers as at full
    // detail even at zoom 0.3.
    scale->SetForceDetail(true);
    EXPECT_TRUE(scale->IsCloseZoom() && scale->IsDetailVisible() && !scale->IsFarZoom());
    // Each override is taken back before the next, so each is tested alone.
    scale->SetForceDetail(false);
    GameSettings::SetDetailDegradationDisabled(true);
    EXPECT_TRUE(scale->IsCloseZoom() && scale->IsDetailVisible() && !scale->IsFarZoom());
    GameSettings::SetDetailDegradationDisabled(false);
    EXPECT_TRUE(scale->IsFarZoom());
    Scale::ReleaseInstance();
}

TEST(Scale, FitSizeToSideScalesTheLargerSideToTheSide)
{
    // One factor serves both sides: 50 / 200 = 0.25, so 100 becomes 25.
    EXPECT_EQ(FitSizeToSide(vec2f(200, 100), 50), vec2f(50, 25));
    EXPECT_EQ(FitSizeToSide(vec2f(100, 200), 50), vec2f(25, 50));
    EXPECT_EQ(FitSizeToSide(vec2f(10, 10), 60), vec2f(60, 60));
    EXPECT_EQ(FitSizeToSide(vec2f(0, 0), 60), vec2f(0, 0)) << "nothing to scale, and no division by 0";
}
