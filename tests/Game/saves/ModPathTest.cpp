// The "%mod%" expansion of file names that mod data writes.
#include "Source/Game/saves/ModSystem.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

// Checks how a mod's name and a written path combine: every "%mod%" in exact lower case becomes
// "mods/" plus the name, or nothing for an empty name. An inserted name is not expanded again, and
// a refused name gives an empty path and one error, even without a token.
TEST(ModPath, ModTokensBecomeTheModFolder)
{
    struct Case
    {
        const char* mod;
        const char* path;
        const char* expanded;
        int errors;
    } cases[] = {
        {"Castle", "%mod%/gfx/a.png", "mods/Castle/gfx/a.png", 0},
        {"", "%mod%/gfx/a.png", "/gfx/a.png", 0},
        {"Castle", "gfx/a.png", "gfx/a.png", 0},
        {"", "gfx/a.png", "gfx/a.png", 0},
        {"m", "%mod%/a%mod%b", "mods/m/amods/mb", 0},
        {"%mod%", "%mod%/x", "mods/%mod%/x", 0},
        {"m", "%MOD%/x", "%MOD%/x", 0},
        {"..", "%mod%/x", "", 1},
        {"a/b", "gfx/x", "", 1},
    };
    for (const Case& c : cases)
    {
        // A new capture for each row, so errors do not add up.
        testsupport::CoreLogCapture log;
        EXPECT_EQ(ModSystem::ExpandModPath(c.mod, c.path), c.expanded) << c.mod << " " << c.path;
        EXPECT_EQ(log.Count(CoreServices::kError), c.errors) << c.mod << " " << c.path;
    }
}
