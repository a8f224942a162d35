// The test programs run with the environment the support library sets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(TestEnvironment, HeadlessAndSandboxed)
{
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr);
    EXPECT_NE(std::string(std::getenv("XDG_DATA_HOME")).find("test-home"), std::string::npos);
    EXPECT_STREQ(std::getenv("SDL_VIDEODRIVER"), "dummy");
    EXPECT_STREQ(std::getenv("SDL_AUDIODRIVER"), "dummy");
    ASSERT_NE(std::getenv("QM_SOURCE_DIR"), nullptr);
}
