// Program entry of the game: installs the crash handlers, creates the process's engine, runs the
// application object on it, quits cleanly on SIGINT and SIGTERM, and ends with a failure when the
// engine cannot start.
#include "Source/Game/app/CrashReport.h"
#include "Source/Game/app/ProgramEntry.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/src/LinuxEngine.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engLog.h"

#include <csignal>
#include <cstdio>

namespace
{
void OnStopSignal(int) { QuarrymootApp::RequestQuit(); }
} // namespace

int main(int argc, char** argv)
{
    // First of all, so that a fault while the engine is created is reported like any other.
    InstallCrashHandlers();
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // The debug console writes to stdout; a closed pipe there must not end the game.
    std::signal(SIGPIPE, SIG_IGN);
    Tarnex::LinuxEngine::Create(argc, argv);
    if (!CreateAppAndRun())
    {
        // The log file says why; the terminal is told where it is.
        std::fprintf(stderr, "Quarrymoot could not start; see %s\n",
                     WideToUtf8String(engLog::Instance()->GetFilePath()).c_str());
        return 1;
    }
    return 0;
}
