// The level-generation script hook: the function "generate" of "scripts/generate.lua" of the base
// game and of every enabled mod, each in a state of its own, run at the end of every generated
// world.
#pragma once

#include <cstdint>

class World;

// Runs the generation scripts on the freshly generated world: base game first, then the enabled
// mods in mod-list order. Each script's state is made, its file run, then the World and
// GameObjectManager types registered (so its top-level code cannot reach the world), "generate"
// called and the state closed. A missing file is skipped without a log entry.
void RunGenerateScript(World& world);
// How many times the generator called the hook since the program started.
int32_t GetGenerateScriptCalls();
