// Every test of this program starts on a fresh frame of the path search's budget. The game
// starts each frame's count of search steps again at 0; the tests drive the dwarves' frames
// without the game's update, so without this the steps of earlier tests in the same program
// would count against a later test's searches, which then never ran once past the frame's cap.
#include "Source/Game/ai/PathSearchBudget.h"

#include <gtest/gtest.h>

namespace
{
class FreshFrameBudget : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { PathSearchBudget::Reset(); }
};

struct Registration
{
    Registration() { ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFrameBudget()); }
};
const Registration s_registration;
} // namespace
