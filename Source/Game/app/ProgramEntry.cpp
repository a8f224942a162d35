// The program's outer steps.
#include "Source/Game/app/ProgramEntry.h"

#include "Source/Game/app/CrashReport.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/LinuxEngine.h"
#include "Tarnex/src/System/ICrashServices.h"
#include "framework/engLog.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace
{
void OnStopSignal(int) { QuarrymootApp::RequestQuit(); }

// "-userdir:FOLDER" puts the user folder (settings, profile, log, store statistics) under FOLDER
// instead of the system's data folder, so that two games on one machine keep theirs apart. Read
// before the engine starts, as the engine fixes the user folder then; a relative folder is taken
// from the working folder.
void ApplyUserFolderOption(int argc, const char* const* argv)
{
    constexpr const char kOption[] = "-userdir:";
    constexpr size_t kLength = sizeof kOption - 1;
    for (int i = 1; i < argc; ++i)
    {
        if (!argv[i] || strncasecmp(argv[i], kOption, kLength) != 0)
            continue;
        std::string folder = argv[i] + kLength;
        if (folder.empty())
        {
            std::fprintf(stderr, "Option '-userdir' needs a folder; the usual user folder is used\n");
            continue;
        }
        if (folder[0] != '/')
        {
            char* working = getcwd(nullptr, 0);
            folder = std::string(working ? working : "") + "/" + folder;
            std::free(working);
        }
        // The engine's data folder follows XDG_DATA_HOME.
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
}
} // namespace

int RunProgram(int argc, const char* const* argv)
{
    // First of all, so that a fault while the engine is created is reported like any other.
    InstallCrashHandlers();
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // The debug console writes to stdout; a closed pipe there must not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    ApplyUserFolderOption(argc, argv);
    Tarnex::LinuxEngine::Create(argc, argv);
    if (CreateAppAndRun())
        return 0;
    // The lines above say why; the log file keeps them with the rest. The engine's paths are
    // lower case: the player is shown the file as the disk spells it.
    const engLog* log = engLog::Instance();
    std::string logFile = GetCrashServices()->DiskPath(log->GetFilePath());
    if (logFile.empty())
        logFile = WideToUtf8String(log->GetFilePath());
    if (log->WritesToStandardError())
        std::fprintf(stderr, "Quarrymoot could not start; the log above says why\n");
    else
        std::fprintf(stderr, "Quarrymoot could not start; see %s\n", logFile.c_str());
    return 1;
}

bool CreateAppAndRun()
{
    QuarrymootApp app;
    return app.Run();
}

void StoreWarningHook(int severity, const char* text)
{
    (void)severity;
    engLog::Instance()->Write(engLogMessage(engLogInfo, text ? std::string_view(text) : std::string_view()));
}
