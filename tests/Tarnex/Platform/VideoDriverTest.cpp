// Which of SDL's video drivers show nothing, and when running on one was asked for.
#include "Tarnex/src/Platform/SDL2/SDL2VideoDriver.h"

#include <gtest/gtest.h>

#include <SDL.h>

using namespace Tarnex;

TEST(VideoDriver, HeadlessDriversByName)
{
    const struct
    {
        const char* name;
        bool headless;
    } cases[] = {{"dummy", true},   {"offscreen", true}, {"x11", false},   {"wayland", false},
                 {"KMSDRM", false}, {"", false},         {nullptr, false}, {"Dummy", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsHeadlessVideoDriver(c.name), c.headless) << (c.name ? c.name : "null");
}

// The tests run on the dummy driver because they ask for it: that is no display gone missing.
TEST(VideoDriver, AHeadlessDriverThatWasAskedForIsWanted)
{
    EXPECT_FALSE(RunsHeadlessWithoutAsking()) << "no video yet";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    EXPECT_FALSE(RunsHeadlessWithoutAsking());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
