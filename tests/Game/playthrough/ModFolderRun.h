// Runs of the real program in a working folder of their own, where it finds its mods folder: the
// build folder's data pack and atlas linked in, mods copied into "mods/" and switched on in the
// list file "mods/mods.txt" in the lines the mods window writes ("order;name;enabled").
#pragma once

#include "Tarnex/src/LinuxEngine.h"
#include "tests/Game/playthrough/PlaySupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace modrun
{
namespace fs = std::filesystem;

// The build folder: one folder above the tests' own.
inline fs::path BuildFolder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

// A path under the source tree; empty when the tests were not told where it is.
inline fs::path SourcePath(const char* relative)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    return source ? fs::path(source) / relative : fs::path();
}

// The working folder with the build's game data and an empty mods folder.
inline void MakeWorkingFolder(const fs::path& work)
{
    const fs::path build = BuildFolder();
    fs::create_directories(work / "mods");
    for (const char* name : {"main.pak", "gfx_atlas"})
        if (fs::exists(build / name))
            fs::create_directory_symlink(build / name, work / name);
}

// Copies a mod folder into the working folder's mods under that name.
inline void InstallMod(const fs::path& work, const fs::path& from, const std::string& name)
{
    fs::copy(from, work / "mods" / name, fs::copy_options::recursive);
}

// The mod list with each named mod switched on, in this order.
inline void EnableMods(const fs::path& work, const std::vector<std::string>& names)
{
    std::ofstream list(work / "mods/mods.txt");
    for (size_t i = 0; i < names.size(); ++i)
        list << i << ';' << names[i] << ";enabled\n";
}

// Runs the body in a child process in the working folder with the user folder home, SDL's dummy
// drivers and the process's engine made as playsupport::MakeRunEngine makes it, the program's
// further words from extra; the child's exit status, as playsupport::WaitChild gives it.
template <class Body>
int RunIn(const fs::path& home, const fs::path& work, const std::vector<std::string>& extra, Body body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        fs::current_path(work);
        static char program[] = "quarrymoot";
        static char novsync[] = "-novsync";
        static std::vector<std::string> words;
        words = extra;
        static std::vector<char*> argv;
        argv = {program, novsync};
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        playsupport::MakeRunEngine(argv);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    return playsupport::WaitChild(pid);
}

// Runs the application that make() returns in the working folder (as RunIn) and answers the
// lines it noted, one a line; a last line "exit N" when the child did not end with 0.
template <class Make>
std::vector<std::string> RunApp(const fs::path& home, const fs::path& work, const std::string& tag, Make make,
                                const std::vector<std::string>& extra = {})
{
    const fs::path file = work / (tag + ".txt");
    const int status = RunIn(home, work, extra, [&]() {
        std::vector<std::string> noted;
        {
            auto app = make();
            app->Run();
            noted = app->lines;
        }
        std::ofstream out(file);
        for (const std::string& line : noted)
            out << line << '\n';
    });
    std::vector<std::string> lines = playsupport::ReadLines(file);
    if (status != 0)
        lines.push_back("exit " + std::to_string(status));
    return lines;
}

// The lines of the script log that a run left in the user folder; none without one.
inline std::vector<std::string> ScriptLog(const fs::path& home)
{
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(home, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->path().filename() == "lua.log")
            return playsupport::ReadLines(it->path());
    return {};
}
} // namespace modrun
