// The level-generation script hook: the function "generate" of "scripts/generate.lua", run at the
// end of every generated world.
// Stand-in: no script runs yet; the calls are counted. Running the script comes with the
// scripting.
#pragma once

#include <cstdint>

class World;

// Runs the level-generation script on the freshly generated world.
void RunGenerateScript(World& world);
// How many times the hook was called since the program started.
int32_t GetGenerateScriptCalls();
