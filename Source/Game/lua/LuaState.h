// One Lua 5.3 runtime state of the program, set up the same way wherever scripts run: the base,
// package, math, table and debug libraries inside the sandbox (LuaSandbox.h), the script's own
// print writing to lua.log, and the Vector type. Files and texts run in protected mode; every
// failure of loading or running them is written to lua.log, and the state stays usable.
#pragma once

#include "Source/Game/lua/LuaSandbox.h"

#include <lua5.3/lua.hpp>

#include <cstdint>
#include <memory>
#include <string>

class LuaState
{
public:
    // A state with its libraries (OpenLibraries).
    LuaState();
    // The same, then LoadScript(path); the result of the load is not kept.
    explicit LuaState(const std::string& path);
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // The raw state, for registering types and globals.
    lua_State* Get() const { return m_state; }

    // Logs "loading lua script: " and the path, reads the file through the engine's file layer
    // (the path as given), ends its text at the first NUL and runs it with RunString. False only
    // when the file cannot be opened; a script that fails still answers true.
    bool LoadScript(const std::string& path);
    // Runs the text as one chunk named after its first 28 characters ("..." added when longer);
    // text chunks only. A failure of loading or running it is logged as "sol: <status> error: "
    // and the runtime's message with its stack traceback; what the chunk returns is dropped.
    void RunString(const std::string& text);
    // Calls the global function of that name without arguments. A missing (nil) global does
    // nothing; an error inside the function is dropped; an error of the call itself (a global
    // that cannot be read or called) is logged.
    void CallGlobal(const char* name);
    // The same with one number argument, the single float value.
    void CallGlobalWithNumber(const char* name, float value);

    // The World type and the recipe and resource functions (LuaWorld.cpp).
    void RegisterWorldUsertype();
    // The GameObjectManager type (LuaGameObject.cpp).
    void RegisterGameObjectManagerUsertype();

    // The sandbox's bounds of this state: instructions per call, bytes held.
    void SetInstructionBudget(int64_t instructions) { m_memory->instructionBudget = instructions; }
    void SetMemoryLimit(size_t bytes) { m_memory->limit = bytes; }
    size_t GetMemoryUsed() const { return m_memory->used; }

private:
    void OpenLibraries();
    void Call(const char* name, const float* value);

    std::unique_ptr<LuaSandbox::Memory> m_memory;
    lua_State* m_state = nullptr;
};

// The script's print: one lua.log entry of every argument's text without separators: a Vector as
// "%.2f,%.2f", a string as is, an integer in decimal, a float as a single float with "%.7g";
// other values add nothing.
int LuaPrint(lua_State* state);
