// Environment of every fuzz program: headless SDL drivers, a user folder inside the build tree
// (a fuzzer never writes into the real one) and the sanitizers' settings.
#include <cstdlib>

#ifndef QM_FUZZ_HOME
#error "QM_FUZZ_HOME must name the fuzz programs' user-data folder"
#endif

namespace
{
struct FuzzEnvironment
{
    FuzzEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", QM_FUZZ_HOME, 1);
    }
};
const FuzzEnvironment s_environment;
} // namespace

// Read by the sanitizer runtimes before main.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
extern "C" const char* __lsan_default_suppressions()
{
    // Third-party libraries that keep allocations for the life of the process.
    return "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libfontconfig\n";
}
