// The level-generation script hook, installed in the level generator at program start.
#include "Source/Game/lua/GenerateScript.h"

#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/lua/LuaWorld.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/worldgen/LevelGenerator.h"
#include "framework/engFileSys.h"

#include <string>
#include <utility>
#include <vector>

namespace GenerateScriptHook
{
// Runs the generate.lua scripts against a freshly generated world. A static initializer hands
// RunGenerateScript to the level generator; each run borrows CurrentWorld and the home position
// for the scripts and puts both back at the end.
int32_t s_calls = 0;

[[maybe_unused]] const bool s_hookInstalled = (LevelGenerator::SetGenerateScriptHook(&RunGenerateScript), true);
} // namespace GenerateScriptHook

void RunGenerateScript(World& world)
{
    ++GenerateScriptHook::s_calls;
    // The World handles of the scripts address the world being generated.
    World* const previous = CurrentWorld;
    // An early return added between here and the restore would leave CurrentWorld pointing at this
    // world.
    CurrentWorld = &world;
    const CellPos home = LendStartObjectAsHome(world);
    std::vector<std::pair<std::string, bool>> entries{{"", true}};
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
        entries.emplace_back(std::string(mod.name), mod.enabled);
    for (const auto& [name, enabled] : entries)
    {
        if (!enabled)
            continue;
        const std::string folder = ModSystem::GetModPath(name);
        // An empty folder is valid only for the base game, giving "scripts/generate.lua"; for a
        // named mod it would run the base script again.
        if (folder.empty() && !name.empty())
            continue;
        const std::string path = folder + "scripts/generate.lua";
        if (!engFileSys::Instance()->IsFileExist(path))
            continue;
        CurrentScriptMod = name;
        // Local to the iteration, so one script's state is destroyed before the next is made.
        LuaState state(path);
        state.RegisterWorldUsertype();
        state.RegisterGameObjectManagerUsertype();
        state.CallGlobal("generate");
    }
    RestoreHome(world, home);
    CurrentWorld = previous;
}

int32_t GetGenerateScriptCalls() { return GenerateScriptHook::s_calls; }
