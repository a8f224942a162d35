// Fuzz target: a mod's script as the script loader runs it. The input is the base game's
// "scripts/game.lua", then (after the first zero byte) the module "scripts/lib.lua" that it may
// require or run with dofile. The script runs in a fresh state inside the sandbox with a small
// instruction budget and memory limit, then the World and GameObjectManager types are registered
// and its "generate", "create" and "update" hooks are called. Whatever it does, it ends within its
// budget, the state holds no more than its limit (and what the bindings let through), and the
// state still runs the program's own text afterwards.
// fuzz-link: game
#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaState.h"
#include "fuzz/support/QuietFileEngine.h"

#include <cstdint>

using fuzzsupport::Check;

namespace
{
const char16_t* const kFiles[] = {u"scripts/game.lua", u"scripts/lib.lua"};
constexpr size_t kLimit = 4u * 1024u * 1024u;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = fuzzsupport::QuietFileEngine();
    engine->FillFromParts(kFiles, data, size);
    CurrentScriptMod.clear();
    LuaState lua;
    lua.SetInstructionBudget(200'000);
    lua.SetMemoryLimit(kLimit);
    Check(lua.LoadScript("scripts/game.lua"));
    // Registered after the script's own code, as for a generation script (no world: every World
    // method ends in a script error).
    lua.RegisterWorldUsertype();
    lua.RegisterGameObjectManagerUsertype();
    lua.CallGlobal("generate");
    lua.CallGlobal("create");
    lua.CallGlobalWithNumber("update", 0.016f);
    Check(lua.GetMemoryUsed() <= kLimit + 64u * 1024u);

    // The program's own text still runs: it leaves its mark in the registry, which scripts
    // cannot reach.
    lua.RunString("collectgarbage()");
    lua_State* state = lua.Get();
    Check(lua_gettop(state) == 0);
    lua_pushinteger(state, 7);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kLimit);
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kLimit);
    Check(lua_tointeger(state, -1) == 7);
    lua_settop(state, 0);
    return 0;
}
