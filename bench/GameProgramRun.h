// The set-up of a benchmark that runs the whole game program headless: dummy video and sound, a
// user folder of its own, and the build folder with main.pak as the working folder.
#pragma once

#include "tests/Game/playthrough/WindowAnswers.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport
{
// The main menu waits for the player: a run goes on with the world the loading sequence made
// behind it, as the menu's "ok" does (the play-throughs' player's answer).
using playsupport::AnswerStartMenu;

// The folder holding main.pak: the build folder above the program's.
inline std::filesystem::path BuildFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

// homeTemplate: a mkdtemp pattern for the user folder. Answers the user folder made, or an empty
// path (the run skipped with the reason) when it cannot be made or main.pak is not built.
inline std::string PrepareGameRun(benchmark::State& state, const char* homeTemplate)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string home = homeTemplate;
    if (!mkdtemp(home.data()))
    {
        state.SkipWithError("no temporary folder");
        return std::string();
    }
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    std::filesystem::current_path(BuildFolder());
    if (!std::filesystem::exists("main.pak"))
    {
        state.SkipWithError("main.pak is not built next to the benchmarks' folder");
        std::filesystem::remove_all(home);
        return std::string();
    }
    return home;
}
} // namespace benchsupport
