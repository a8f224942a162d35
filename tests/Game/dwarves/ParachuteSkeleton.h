// The parachute's skeleton for the dwarves' tests: a canopy whose "end" bone hangs 40 units above
// its root and whose two animations (the glide and the landing) hold still, written into the test
// folder and registered with the skeleton catalogue under the resource name a dwarf's parachute
// uses by default. The test releases the catalogue (SpineAnimator::ReleaseInstance) when done.
#pragma once

#include "Source/Game/render/SpineAnimator.h"
#include "framework/engXml.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

inline void LoadParachuteSkeleton(const testsupport::TempDir& dir)
{
    dir.Write("spine/parashute/parashute.json", R"({
  "bones": [{"name": "root"}, {"name": "end", "parent": "root", "x": 6, "y": 40}],
  "animations": [{"name": "main", "bones": []}, {"name": "landing", "bones": []}]
})");
    engXml skeletons;
    ASSERT_TRUE(
        skeletons.Parse(R"(<animations><parashute path="spine/parashute" json="parashute.json"/></animations>)"));
    SpineAnimator::Instance()->LoadFrom(skeletons.GetRoot().Element());
}
