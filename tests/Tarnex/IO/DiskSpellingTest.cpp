// The disk spelling of a lower-case path: components found ignoring case, missing ones as given.
#include "Tarnex/src/IO/POSIX/DiskSpelling.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using namespace Tarnex;

// Builds one small folder tree with mixed-case names and compares each answer as an exact string,
// so a wrong letter case or a kept trailing slash fails.
TEST(DiskSpelling, MatchesEachComponentIgnoringCase)
{
    testsupport::TempDir dir;
    dir.Write("Data/Tolvarin/Game/file.txt", "x");
    // In "data/missing/game" the found "data" becomes "Data"; "missing" and what follows it stay
    // as asked.
    const struct
    {
        std::string asked;
        std::string expected;
    } cases[] = {
        {dir / "Data/Tolvarin/Game", dir / "Data/Tolvarin/Game"},
        {dir / "data/tolvarin/game", dir / "Data/Tolvarin/Game"},
        {dir / "data/tolvarin/game/", dir / "Data/Tolvarin/Game"},
        {dir / "data/missing/game", dir / "Data/missing/game"},
        {"relative/path", "relative/path"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskSpelling(c.asked), c.expected) << c.asked;
}
