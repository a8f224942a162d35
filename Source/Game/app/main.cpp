// Program entry of the game: installs the crash handlers, creates the process's engine, runs the
// application object on it and quits cleanly on SIGINT and SIGTERM.
#include "Source/Game/app/CrashReport.h"
#include "Source/Game/app/ProgramEntry.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/src/LinuxEngine.h"

#include <csignal>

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
    CreateAppAndRun();
    return 0;
}
