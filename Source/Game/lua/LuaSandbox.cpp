// The sandbox of the script states. The C functions here that raise Lua errors own no C++ object
// at that moment: the file reading that needs C++ strings runs in helpers that end first.
#include "Source/Game/lua/LuaSandbox.h"

#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/PathUtils.h"
#include "framework/engFile.h"

#include <cstdlib>
#include <cstring>

namespace LuaSandbox
{
namespace
{
void CountHook(lua_State* state, lua_Debug*)
{
    Memory& memory = MemoryOf(state);
    memory.instructionsLeft -= kBudgetStep;
    if (memory.instructionsLeft > 0)
        return;
    // From now on every instruction looks, so that a script catching the error with pcall ends at
    // its next instruction outside the catch.
    lua_sethook(state, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(state, "the script ran past its instruction budget");
}

// Pushes the text of a file of the running mod named by the string at nameIndex (prefix put before
// the name), or pushes nothing and answers false.
bool PushModFile(lua_State* state, int nameIndex, const char* prefix)
{
    Memory& memory = MemoryOf(state);
    ++memory.bindingDepth;
    bool found = false;
    {
        size_t length = 0;
        const char* name =
            lua_type(state, nameIndex) == LUA_TSTRING ? lua_tolstring(state, nameIndex, &length) : nullptr;
        std::string text;
        if (name && ReadModFile(std::string(prefix) + std::string(name, length), text))
        {
            lua_pushlstring(state, text.data(), text.size());
            found = true;
        }
    }
    --memory.bindingDepth;
    return found;
}

// load, with its mode forced to text chunks; the environment argument keeps its presence.
int SafeLoad(lua_State* state)
{
    const int arguments = lua_gettop(state) >= 4 ? 4 : 3;
    lua_settop(state, arguments);
    lua_pushliteral(state, "t");
    lua_replace(state, 3);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state);
}

// loadfile(name [, mode [, env]]): a text file of the running mod, as load would take its text.
int SafeLoadFile(lua_State* state)
{
    const bool hasEnv = lua_gettop(state) >= 3;
    if (!PushModFile(state, 1, ""))
    {
        lua_pushnil(state);
        lua_pushfstring(state, "cannot open %s", lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : "?");
        return 2;
    }
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    lua_pushfstring(state, "@%s", lua_tostring(state, 1));
    if (luaL_loadbufferx(state, text, length, lua_tostring(state, -1), "t") != LUA_OK)
    {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    if (hasEnv)
    {
        lua_pushvalue(state, 3);
        if (!lua_setupvalue(state, -2, 1))
            lua_pop(state, 1);
    }
    return 1;
}

// dofile(name): runs a text file of the running mod and returns what it returns.
int SafeDoFile(lua_State* state)
{
    lua_settop(state, 1);
    if (!PushModFile(state, 1, ""))
        return luaL_error(state, "cannot open %s", lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : "?");
    size_t length = 0;
    const char* text = lua_tolstring(state, 2, &length);
    lua_pushfstring(state, "@%s", lua_tostring(state, 1));
    if (luaL_loadbufferx(state, text, length, lua_tostring(state, -1), "t") != LUA_OK)
        return lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - 3;
}

// The searcher of require: "a.b" is the text file "scripts/a/b.lua" of the running mod.
int ModSearcher(lua_State* state)
{
    size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    lua_settop(state, 1);
    luaL_gsub(state, name, ".", "/");
    lua_pushliteral(state, ".lua");
    lua_concat(state, 2);
    const char* relative = lua_tostring(state, 2);
    const bool isBase = ScriptRoot() == "scripts/";
    if (!PushModFile(state, 2, isBase ? "" : "scripts/"))
    {
        lua_pushfstring(state, "\n\tno file 'scripts/%s' in the mod's folder", relative);
        return 1;
    }
    size_t textLength = 0;
    const char* text = lua_tolstring(state, 3, &textLength);
    lua_pushfstring(state, "@scripts/%s", relative);
    if (luaL_loadbufferx(state, text, textLength, lua_tostring(state, 4), "t") != LUA_OK)
        return luaL_error(state, "error loading module '%s':\n\t%s", name, lua_tostring(state, -1));
    lua_pushvalue(state, 4);
    return 2;
}

void SetField(lua_State* state, int table, const char* name) { lua_setfield(state, table, name); }
} // namespace

void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    Memory* memory = static_cast<Memory*>(ud);
    const size_t old = block ? oldSize : 0;
    if (newSize == 0)
    {
        std::free(block);
        memory->used -= old;
        return nullptr;
    }
    if (newSize > old && memory->bindingDepth == 0 && memory->used - old + newSize > memory->limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (!grown)
        return nullptr;
    memory->used = memory->used - old + newSize;
    return grown;
}

Memory& MemoryOf(lua_State* state)
{
    void* ud = nullptr;
    lua_getallocf(state, &ud);
    return *static_cast<Memory*>(ud);
}

void OpenLibraries(lua_State* state)
{
    static const luaL_Reg kLibraries[] = {{"_G", luaopen_base},
                                          {LUA_LOADLIBNAME, luaopen_package},
                                          {LUA_MATHLIBNAME, luaopen_math},
                                          {LUA_TABLIBNAME, luaopen_table},
                                          {LUA_DBLIBNAME, luaopen_debug}};
    for (const luaL_Reg& library : kLibraries)
    {
        luaL_requiref(state, library.name, library.func, 1);
        lua_pop(state, 1);
    }

    // Base: load of text only, dofile and loadfile inside the mod.
    lua_getglobal(state, "load");
    lua_pushcclosure(state, SafeLoad, 1);
    lua_setglobal(state, "load");
    lua_pushcfunction(state, SafeLoadFile);
    lua_setglobal(state, "loadfile");
    lua_pushcfunction(state, SafeDoFile);
    lua_setglobal(state, "dofile");

    // Package: require over the mod's scripts alone.
    lua_getglobal(state, LUA_LOADLIBNAME);
    const int package = lua_gettop(state);
    for (const char* name : {"loadlib", "searchpath", "cpath", "path"})
    {
        lua_pushnil(state);
        SetField(state, package, name);
    }
    lua_createtable(state, 2, 0);
    lua_getfield(state, package, "searchers");
    lua_rawgeti(state, -1, 1); // the preload searcher
    lua_rawseti(state, -3, 1);
    lua_pop(state, 1);
    lua_pushcfunction(state, ModSearcher);
    lua_rawseti(state, -2, 2);
    SetField(state, package, "searchers");

    // Debug: traceback alone, in the global and in package.loaded.
    lua_getglobal(state, LUA_DBLIBNAME);
    lua_createtable(state, 0, 1);
    lua_getfield(state, -2, "traceback");
    lua_setfield(state, -2, "traceback");
    lua_pushvalue(state, -1);
    lua_setglobal(state, LUA_DBLIBNAME);
    lua_getfield(state, package, "loaded");
    lua_insert(state, -2);
    lua_setfield(state, -2, LUA_DBLIBNAME);
    lua_settop(state, package - 1);

    lua_sethook(state, CountHook, LUA_MASKCOUNT, kBudgetStep);
}

void BeginCall(lua_State* state)
{
    Memory& memory = MemoryOf(state);
    memory.bindingDepth = 0;
    memory.instructionsLeft = memory.instructionBudget;
    lua_sethook(state, CountHook, LUA_MASKCOUNT, kBudgetStep);
}

CallScope::CallScope(lua_State* state) : m_memory(MemoryOf(state)), m_bindingDepth(m_memory.bindingDepth)
{
    if (m_memory.callDepth == 0)
        BeginCall(state);
    m_memory.bindingDepth = 0;
    ++m_memory.callDepth;
}

CallScope::~CallScope()
{
    --m_memory.callDepth;
    m_memory.bindingDepth = m_memory.callDepth > 0 ? m_bindingDepth : 0;
}

std::string ScriptRoot()
{
    const String mod = ModSystem::GetModPath(CurrentScriptMod);
    return mod.empty() ? std::string("scripts/") : std::string(mod);
}

bool ReadModFile(const std::string& name, std::string& text)
{
    if (!PathUtils::IsRelativeInside(name))
        return false;
    engFile file;
    if (!file.Open(ScriptRoot() + name, engFile::kReadAll))
        return false;
    const int size = file.GetSize();
    text.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    int read = 0;
    if (size > 0 && !file.Read(text.data(), size, &read))
        read = 0;
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    file.Close();
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return true;
}
} // namespace LuaSandbox
