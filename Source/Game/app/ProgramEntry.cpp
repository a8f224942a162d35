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

namespace
{
void OnStopSignal(int) { QuarrymootApp::RequestQuit(); }
} // namespace

int RunProgram(int argc, const char* const* argv)
{
    // First of all, so that a fault while the engine is created is reported like any other.
    InstallCrashHandlers();
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // The debug console writes to stdout; a closed pipe there must not end the game.
    std::signal(SIGPIPE, SIG_IGN);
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
