// The binding helpers of the script types.
#include "Source/Game/lua/LuaBinding.h"

#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaSandbox.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>

namespace LuaBinding
{
namespace
{
// Reads script arguments from the Lua stack, builds the tables behind each script type and runs
// native bodies so that their exceptions become Lua errors. NewClass has to run first for a type:
// it links the type table into the handle metatable, and AddMethod, IsTypeTable and
// IsDefaultConstruction all find it there through PushTypeTable. During a call, CheckHandle throws
// on a wrong first argument and Guarded, around the body, turns that into the Lua error. Register
// and Guarded both raise the state's bindingDepth while native code runs and then put the earlier
// value back.
int RefuseHandleField(lua_State* state)
{
    return luaL_error(state, "sol: cannot set the field '%s' on a handle of this type",
                      lua_type(state, 2) == LUA_TSTRING ? lua_tostring(state, 2) : "?");
}

int32_t ClampToInt(double value)
{
    // Tested first because NaN fails both comparisons below and would reach the cast, which is
    // undefined for it. Infinities give 0 here too, not an end of the range.
    if (!std::isfinite(value))
        return 0;
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
} // namespace

std::string ArgText(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return std::string();
    // A copy, so that the number's text form never replaces the caller's argument.
    lua_pushvalue(state, index);
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    // Built before the pop, while the stack still keeps the text alive, and with the length, so
    // that zero bytes inside it survive.
    std::string result(text, length);
    lua_pop(state, 1);
    return result;
}

float ArgNumber(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TNUMBER)
        return 0.0f;
    return static_cast<float>(lua_tonumber(state, index));
}

int32_t ArgInt(lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TNUMBER)
        return 0;
    // Keeps the low 32 bits instead of clamping: 4294967297 gives 1 and 4294967295 gives -1.
    if (lua_isinteger(state, index))
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(lua_tointeger(state, index))));
    // The number passes through a float first, so 16777217.0 gives 16777216; 2.5 gives 3 and 3e9
    // gives 2147483647.
    return ClampToInt(std::round(static_cast<double>(static_cast<float>(lua_tonumber(state, index)))));
}

bool ArgFlag(lua_State* state, int index) { return lua_toboolean(state, index) != 0; }

int32_t TruncateToInt(float value) { return ClampToInt(std::trunc(static_cast<double>(value))); }

int32_t ArgCell(lua_State* state, int index) { return TruncateToInt(ArgNumber(state, index)); }

void NewClass(lua_State* state, const char* typeName, const char* globalName)
{
    lua_newtable(state);
    const int type = lua_gettop(state);
    luaL_newmetatable(state, typeName);
    lua_pushvalue(state, type);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, RefuseHandleField);
    lua_setfield(state, -2, "__newindex");
    lua_pushvalue(state, type);
    // Stored apart from "__index" because a type may put a function there, as MobLogic does, and
    // PushTypeTable must still find the table.
    lua_setfield(state, -2, kMethodsKey);
    lua_pop(state, 1);
    SetGlobal(state, globalName);
}

void SetGlobal(lua_State* state, const char* name)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(state, name);
    // Turns value, globals, name into globals, name, value, the order lua_rawset needs.
    lua_rotate(state, -3, -1);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void Register(lua_State* state, lua_CFunction body)
{
    LuaSandbox::Memory& memory = LuaSandbox::MemoryOf(state);
    const int depth = memory.bindingDepth;
    memory.bindingDepth = depth + 1;
    const int top = lua_gettop(state);
    lua_pushcfunction(state, body);
    if (lua_pcall(state, 0, 0, 0) != LUA_OK)
        AppendLuaLog(std::string("sol: registration error: ") +
                     (lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "?"));
    // An error leaves body by a long jump that skips its own cleanup, so the stack top (with the
    // error message) and the depth are put back from the values saved above.
    lua_settop(state, top);
    memory.bindingDepth = depth;
}

void PushTypeTable(lua_State* state, const char* typeName)
{
    luaL_getmetatable(state, typeName);
    if (lua_istable(state, -1))
        lua_getfield(state, -1, kMethodsKey);
    else
        lua_pushnil(state);
    lua_remove(state, -2);
}

void AddMethod(lua_State* state, const char* typeName, const char* name, lua_CFunction function)
{
    PushTypeTable(state, typeName);
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

void* CheckHandle(lua_State* state, int index, const char* typeName, const char* method)
{
    // Gives null on a mismatch instead of raising a Lua error, so the failure can travel as a C++
    // exception that unwinds the caller's objects.
    void* handle = luaL_testudata(state, index, typeName);
    if (!handle)
        throw ScriptError(std::string("'") + method + "' needs a " + typeName +
                          " as its first argument: call it with ':' on a handle");
    return handle;
}

bool IsTypeTable(lua_State* state, int index, const char* typeName)
{
    PushTypeTable(state, typeName);
    const bool isType = lua_rawequal(state, index, -1) != 0;
    lua_pop(state, 1);
    return isType;
}

bool IsDefaultConstruction(lua_State* state, const char* typeName)
{
    const int arguments = lua_gettop(state);
    if (arguments == 0)
        return true;
    if (arguments != 1)
        return false;
    PushTypeTable(state, typeName);
    const bool isType = lua_rawequal(state, 1, -1) != 0;
    lua_pop(state, 1);
    return isType;
}

int Guarded(lua_State* state, int (*body)(lua_State*))
{
    // A plain array outside the try block: the exception is destroyed before luaL_error jumps
    // away, and its text must outlive it. Text past 511 characters is cut.
    char message[512];
    bool failed = false;
    int results = 0;
    LuaSandbox::Memory& memory = LuaSandbox::MemoryOf(state);
    const int depth = memory.bindingDepth;
    memory.bindingDepth = depth + 1;
    try
    {
        results = body(state);
    }
    catch (const std::exception& error)
    {
        std::snprintf(message, sizeof message, "%s", error.what());
        failed = true;
    }
    catch (...)
    {
        std::snprintf(message, sizeof message, "%s", "caught (...) exception");
        failed = true;
    }
    memory.bindingDepth = depth;
    if (failed)
        return luaL_error(state, "%s", message);
    return results;
}
} // namespace LuaBinding
