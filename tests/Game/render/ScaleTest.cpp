// The view zoom and the box outlines that read it.
#include "Source/Game/render/Scale.h"

#include "core/BBox.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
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
    box.Draw(0, 0, true);
    box.Draw(0, 0, false);
    BBox::SetOutlineDrawer(nullptr);
    ASSERT_EQ(s_widths.size(), 2u);
    EXPECT_FLOAT_EQ(s_widths[0], 70.0f);
    EXPECT_FLOAT_EQ(s_widths[1], 100.0f);
    Scale::ReleaseInstance();
}
