// Program entry of the game.
#include "Tarnex/src/Portable/EngineVersion.h"

#include <cstdio>

int main(int, char**)
{
    std::printf("Quarrymoot on engine %s\n", Tarnex::kEngineVersion.ShortText().c_str());
    return 0;
}
