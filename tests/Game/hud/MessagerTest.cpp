// The message lines that lower folders show through the display: the path search's line of a
// search given up appears only while its category is enabled.
#include "Source/Game/hud/Messager.h"
#include "Source/Game/ai/PathSearchBudget.h"

#include <gtest/gtest.h>

namespace
{
TEST(MessagerTest, TheLineOfASearchGivenUpShowsWhileItsCategoryIsEnabled)
{
    Messager::Clear();
    Messager::Instance()->SetCategoryMask(0);
    PathSearchBudget::ShowGaveUpLine();
    EXPECT_TRUE(Messager::GetLines().empty()) << "category 8 is off";

    Messager::Instance()->SetCategoryMask(PathSearchBudget::kLineCategory);
    PathSearchBudget::ShowGaveUpLine();
    ASSERT_EQ(Messager::GetLines().size(), 1u);
    EXPECT_EQ(Messager::GetLines()[0].text, String("The maximum number of iterations in the search path."));
    EXPECT_EQ(Messager::GetLines()[0].id, -1);
    Messager::ReleaseInstance();
}
} // namespace
