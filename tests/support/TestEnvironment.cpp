// Environment of every test program: headless SDL drivers, a user folder inside the build tree
// (tests never touch the real one) and the source folder. The sanitizers' settings are in
// SanitizerDefaults.cpp, shared with the fuzz programs; the game program that tests start carries
// its own LeakSanitizer suppressions (lsan-suppressions.txt), so it runs there as it runs by hand.
#include <cstdlib>

#ifndef QM_TEST_HOME
#error "QM_TEST_HOME must name the tests' user-data folder"
#endif

namespace
{
struct TestEnvironment
{
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", QM_TEST_HOME, 1);
        setenv("QM_SOURCE_DIR", QM_SOURCE_DIR, 1);
    }
};
const TestEnvironment s_environment;
} // namespace
