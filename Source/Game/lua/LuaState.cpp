// The script state: set-up, protected runs and calls, the log of their failures.
#include "Source/Game/lua/LuaState.h"

#include "Source/Game/lua/LuaBinding.h"
#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaVector.h"
#include "framework/engFile.h"

#include <cinttypes>
#include <cstdio>

namespace StateCalls
{
// Builds one Lua state on the sandbox's allocator, runs script text and named global functions in
// it, and turns failures into log lines. The constructor makes the state, sets the panic handler
// and opens the libraries. RunString and Call follow one pattern: open a CallScope, note the stack
// top, push Traceback below the function, run lua_pcall and cut the stack back. That pattern also
// holds when a running script's binding enters the same state again. If lua_newstate fails,
// m_state stays null and later calls return early.
const char* StatusWord(int status)
{
    switch (status)
    {
    case LUA_ERRRUN: return "runtime";
    case LUA_ERRSYNTAX: return "syntax";
    case LUA_ERRMEM: return "memory";
    case LUA_ERRGCMM: return "gc";
    case LUA_ERRERR: return "handler";
    case LUA_YIELD: return "yielded";
    default: return "unknown";
    }
}

// The message handler of protected calls: the message with the stack traceback.
int Traceback(lua_State* state)
{
    // A script may raise a table or nil with error(); such values, numbers included, are replaced
    // by the fixed text. Level 1 below leaves this handler itself out of the trace.
    const char* message = lua_type(state, 1) == LUA_TSTRING
                              ? lua_tostring(state, 1)
                              : "An unknown error has triggered the default error handler";
    luaL_traceback(state, state, message, 1);
    return 1;
}

// Reached when an error is raised outside any lua_pcall. Lua aborts the process once this returns,
// so the log entry is written first.
int Panic(lua_State* state)
{
    const char* message = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : "?";
    AppendLuaLog(std::string("lua: unprotected error: ") + message);
    return 0;
}

// Reads the error value from the stack top and leaves it there; the callers remove it with
// lua_settop. A syntax error gives "sol: syntax error: " and the message, a non-string value just
// "sol: runtime error".
std::string FailureText(lua_State* state, int status)
{
    std::string text = std::string("sol: ") + StatusWord(status) + " error";
    if (lua_type(state, -1) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* message = lua_tolstring(state, -1, &length);
        text += ": ";
        text.append(message, length);
    }
    return text;
}

// Handed to CallByName as a light userdata, a bare pointer: the struct lives in Call's frame,
// which outlasts the lua_pcall. A null value means no argument.
struct GlobalCall
{
    const char* name;
    const float* value;
};

// Looks the global up and calls it with its own traceback handler, inside the outer protected
// call: a global whose lookup fails (a script's metatable on _G) fails the outer call, which is
// logged; what the function itself raises is dropped.
int CallByName(lua_State* state)
{
    // The pointer is taken before lua_settop clears it away. The cleared stack puts Traceback at
    // index 1, the handler index the inner lua_pcall names.
    const GlobalCall* call = static_cast<const GlobalCall*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_pushcfunction(state, Traceback);
    lua_getglobal(state, call->name);
    if (lua_isnil(state, -1))
        return 0;
    int arguments = 0;
    if (call->value)
    {
        lua_pushnumber(state, *call->value);
        arguments = 1;
    }
    lua_pcall(state, arguments, 0, 1);
    return 0;
}

// Appends a number as the runtime writes it in this number model.
void AppendNumber(std::string& line, lua_State* state, int index)
{
    char text[64];
    // The integer subtype must be tested first, since large integers would lose digits as a float.
    // Integer 12345678 prints in full, while 12345678.0 prints as 1.234568e+07.
    if (lua_isinteger(state, index))
        std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(lua_tointeger(state, index)));
    else
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(static_cast<float>(lua_tonumber(state, index))));
    line += text;
}

int Print(lua_State* state)
{
    std::string line;
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i)
    {
        if (const luaVector* v = ToVector(state, i))
        {
            // The longest finite float takes 43 characters here (sign, 39 digits, point, two
            // decimals), so two with the comma and the NUL need 88.
            char text[96];
            std::snprintf(text, sizeof text, "%.2f,%.2f", static_cast<double>(v->x), static_cast<double>(v->y));
            line += text;
        }
        else if (lua_type(state, i) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* bytes = lua_tolstring(state, i, &length);
            line.append(bytes, length);
        }
        else if (lua_type(state, i) == LUA_TNUMBER)
            AppendNumber(line, state, i);
    }
    AppendLuaLog(line);
    return 0;
}
} // namespace StateCalls

int LuaPrint(lua_State* state) { return LuaBinding::Guarded(state, StateCalls::Print); }

LuaState::LuaState() : m_memory(std::make_unique<LuaSandbox::Memory>())
{
    m_state = lua_newstate(LuaSandbox::Allocate, m_memory.get());
    if (m_state)
        lua_atpanic(m_state, StateCalls::Panic);
    OpenLibraries();
}

LuaState::LuaState(const std::string& path) : LuaState() { LoadScript(path); }

LuaState::~LuaState()
{
    // m_memory is destroyed after this body, so the allocator still has its book while lua_close
    // frees the blocks.
    if (m_state)
    {
        // Finalisers that scripts set run at the close under a fresh budget.
        LuaSandbox::BeginCall(m_state);
        lua_close(m_state);
    }
}

void LuaState::OpenLibraries()
{
    AppendLuaLog("Lua 5.3");
    if (!m_state)
        return;
    // The set-up is the program's own: its allocations pass the state's limit.
    ++m_memory->bindingDepth;
    LuaSandbox::OpenLibraries(m_state);
    // Set after the libraries are open, because the base library brings its own print, which would
    // otherwise replace this one.
    lua_pushcfunction(m_state, LuaPrint);
    lua_setglobal(m_state, "print");
    RegisterVectorUsertype(m_state);
    --m_memory->bindingDepth;
}

bool LuaState::LoadScript(const std::string& path)
{
    AppendLuaLog("loading lua script: " + path);
    engFile file;
    if (!file.Open(path, engFile::kReadAll))
        return false;
    const int size = file.GetSize();
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    int read = 0;
    // A failed read counts as zero bytes, so an empty chunk runs and the load still answers true.
    // A short read is trimmed to the bytes that arrived.
    if (size > 0 && !file.Read(text.data(), size, &read))
        read = 0;
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    RunString(text);
    file.Close();
    return true;
}

void LuaState::RunString(const std::string& text)
{
    if (!m_state)
        return;
    // A 40-byte text gets a name of 28 + 3 = 31 bytes.
    std::string name = text.substr(0, 28);
    if (text.size() > 28)
        name += "...";
    const LuaSandbox::CallScope call(m_state);
    const int top = lua_gettop(m_state);
    // The handler sits at top + 1, beneath the chunk. The index is counted from top, as a nested
    // run starts on a stack that already holds values.
    lua_pushcfunction(m_state, StateCalls::Traceback);
    // The handler serves lua_pcall alone, so a syntax error is logged without a traceback.
    int status = luaL_loadbufferx(m_state, text.data(), text.size(), name.c_str(), "t");
    if (status == LUA_OK)
        status = lua_pcall(m_state, 0, 0, top + 1);
    if (status != LUA_OK && status != LUA_YIELD)
        AppendLuaLog(StateCalls::FailureText(m_state, status));
    // Drops the handler and any error message, so a binding further up finds its stack as it left
    // it.
    lua_settop(m_state, top);
}

void LuaState::CallGlobal(const char* name) { Call(name, nullptr); }

void LuaState::CallGlobalWithNumber(const char* name, float value) { Call(name, &value); }

void LuaState::Call(const char* name, const float* value)
{
    if (!m_state || !name)
        return;
    const LuaSandbox::CallScope scope(m_state);
    const int top = lua_gettop(m_state);
    StateCalls::GlobalCall call{name, value};
    lua_pushcfunction(m_state, StateCalls::Traceback);
    lua_pushcfunction(m_state, StateCalls::CallByName);
    lua_pushlightuserdata(m_state, &call);
    const int status = lua_pcall(m_state, 1, 0, top + 1);
    if (status != LUA_OK)
        AppendLuaLog(StateCalls::FailureText(m_state, status));
    lua_settop(m_state, top);
}
