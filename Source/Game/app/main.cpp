// Program entry of the game: runs the application object on the process's engine and quits
// cleanly on SIGINT and SIGTERM.
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/Portable/EngineVersion.h"

#include <csignal>
#include <cstdio>

namespace
{
void OnStopSignal(int) { QuarrymootApp::RequestQuit(); }
} // namespace

int main(int, char**)
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    // Until the engine object is linked in, the program only names its engine version.
    if (!GetEngine())
    {
        std::printf("Quarrymoot on engine %s\n", Tarnex::kEngineVersion.ShortText().c_str());
        return 0;
    }
    QuarrymootApp app;
    app.Run();
    return 0;
}
