// Settings the sanitizer runtimes read before main, shared by the test and the fuzz programs.

// A report stops the program with its stack, so that a failure cannot go unseen.
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

extern "C" const char* __lsan_default_suppressions()
{
    // Third-party libraries that keep allocations for the life of the process.
    return "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libfontconfig\n";
}
