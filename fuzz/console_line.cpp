// Fuzz target: lines typed into the debug console ("-console": the terminal the game was started
// from), run as commands; the bytes are split into lines at line feeds. The commands drive the
// multiplayer layers' stand-ins.
// fuzz-link: game
#include "Source/Game/app/ConsoleCmd.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/Lobby.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConsoleCmd* console = ConsoleCmd::Instance();
    std::string line;
    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == '\n')
        {
            console->Execute(line);
            line.clear();
        }
        else
            line.push_back(static_cast<char>(data[i]));
    }
    HLK_Client::DestroyInstance();
    Lobby::DestroyInstance();
    return 0;
}
