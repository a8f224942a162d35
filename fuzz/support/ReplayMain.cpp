// The main of the replay program of the test build, which holds every fuzz target:
//     fuzz_replay TARGET PATH...
// feeds every file named (or found beneath a named folder) to TARGET once, in name order, so that
// the seed corpus and the reproducers of past crashes are checked by every test run. Missing
// folders are skipped; finding no input at all is a failure, so a target cannot lose its corpus
// unnoticed. When an input stops the program (a sanitizer report, an abort, a fault), the last
// line names the target and the input.
#include "fuzz/support/ReplayTargets.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace fs = std::filesystem;

namespace
{
// What the program is doing, ready to be written from a signal handler or a sanitizer's death
// callback, where nothing may be formatted or allocated.
char s_doing[4096];
size_t s_doingLength = 0;

template <typename... Args>
void SetDoing(const char* format, Args... args)
{
    const int n = std::snprintf(s_doing, sizeof s_doing, format, args...);
    s_doingLength = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof s_doing - 1);
}

void TellDoing()
{
    if (s_doingLength > 0)
        (void)!write(STDERR_FILENO, s_doing, s_doingLength);
}

void OnFatalSignal(int signal)
{
    TellDoing();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const ReplayTarget* FindTarget(const char* name)
{
    for (size_t i = 0; i < kReplayTargetCount; ++i)
        if (std::strcmp(kReplayTargets[i].name, name) == 0)
            return &kReplayTargets[i];
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "--list") == 0)
    {
        if (argc < 2)
            std::fprintf(stderr, "usage: %s TARGET PATH...\nthe targets:\n", argv[0]);
        for (size_t i = 0; i < kReplayTargetCount; ++i)
            std::printf("%s\n", kReplayTargets[i].name);
        return argc < 2 ? 2 : 0;
    }
    const ReplayTarget* target = FindTarget(argv[1]);
    if (!target)
    {
        std::fprintf(stderr, "fuzz_replay: unknown target \"%s\" (--list names them)\n", argv[1]);
        return 2;
    }

#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reports faults itself and then calls back; an abort is left to the program.
    __sanitizer_set_death_callback(TellDoing);
    for (int signal : {SIGABRT, SIGILL})
        std::signal(signal, OnFatalSignal);
#else
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        std::signal(signal, OnFatalSignal);
#endif

    // libFuzzer's initialisation sees the program's arguments without the target's name.
    int targetArgc = argc - 1;
    char** targetArgv = argv + 1;
    if (target->initialize)
    {
        SetDoing("fuzz_replay: target %s failed in its initialisation\n", target->name);
        target->initialize(&targetArgc, &targetArgv);
    }

    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i)
    {
        const fs::path path(argv[i]);
        std::error_code error;
        if (fs::is_regular_file(path, error))
        {
            inputs.push_back(path);
            continue;
        }
        if (!fs::is_directory(path, error))
            continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error))
            if (entry.is_regular_file(error))
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty())
    {
        std::fprintf(stderr, "fuzz_replay %s: no input files found\n", target->name);
        return 1;
    }

    for (const fs::path& path : inputs)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            std::fprintf(stderr, "fuzz_replay %s: cannot read %s\n", target->name, path.c_str());
            return 1;
        }
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "fuzz_replay %s: %s (%zu bytes)\n", target->name, path.c_str(), bytes.size());
        SetDoing("fuzz_replay: target %s failed on input %s\n", target->name, path.c_str());
        // A heap copy of exactly the file's size (never null, as libFuzzer gives it), so a read
        // past the end is caught by the sanitizer.
        const std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        target->testOneInput(data.get(), bytes.size());
    }
    // A leak is reported when the program ends, after the last input.
    SetDoing("fuzz_replay: target %s failed at exit, after its %zu inputs\n", target->name, inputs.size());
    std::fprintf(stderr, "fuzz_replay %s: %zu inputs done\n", target->name, inputs.size());
    return 0;
}
