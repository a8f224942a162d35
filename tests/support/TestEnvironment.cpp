// Environment of every test program: headless SDL drivers, a user folder inside the build tree
// (tests never touch the real one), the source folder, and the sanitizers' settings.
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

// Read by the sanitizer runtimes before main; a test program links these from the support library.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
extern "C" const char* __lsan_default_suppressions()
{
    // Third-party libraries that keep allocations for the life of the process.
    return "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libfontconfig\n";
}
