// Environment of every fuzz program: headless SDL drivers and a user folder inside the build tree
// (a fuzzer never writes into the real one). The sanitizers' settings come from
// tests/support/SanitizerDefaults.cpp.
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
