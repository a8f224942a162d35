// The level-generation script hook, installed in the level generator at program start.
#include "Source/Game/lua/GenerateScript.h"

#include "Source/Game/worldgen/LevelGenerator.h"

namespace
{
int32_t s_calls = 0;

[[maybe_unused]] const bool s_hookInstalled = (LevelGenerator::SetGenerateScriptHook(&RunGenerateScript), true);
} // namespace

void RunGenerateScript(World&) { ++s_calls; }

int32_t GetGenerateScriptCalls() { return s_calls; }
