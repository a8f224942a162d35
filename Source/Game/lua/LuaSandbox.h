// What keeps a mod's script from the file system, the process and the operating system, and
// bounds the time and memory it takes: scripts are downloaded code.
//   - package keeps require, but without loadlib, the C searchers and searchpath; require finds
//     Lua text files only, in the running mod's "scripts" folder;
//   - load takes text chunks only; dofile and loadfile read text files only inside the running
//     mod's folder (the base game's "scripts" folder for the base game) through the engine's file
//     layer;
//   - debug keeps traceback alone;
//   - every call into a state has an instruction budget, after which the script ends with an error;
//   - a state's memory is held to a limit, past which an allocation fails as out of memory.
#pragma once

#include <lua5.3/lua.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace LuaSandbox
{
// The instruction budget of one call into a state, and how many instructions pass between two
// looks at it.
constexpr int64_t kInstructionBudget = 50'000'000;
constexpr int kBudgetStep = 1000;
// The memory one state may hold.
constexpr size_t kMemoryLimit = 64u * 1024u * 1024u;

// The allocator's book of one state; the state is made with it and it outlives the state.
struct Memory
{
    size_t used = 0;
    size_t limit = kMemoryLimit;
    // Set while a binding runs: its few allocations pass the limit, so that a failing push never
    // jumps out of a C++ frame.
    int bindingDepth = 0;
    // How many calls into the state are running: a script calls the program, which runs another
    // script (a snippet of a block that the first one broke) in the same state.
    int callDepth = 0;
    // The instructions left in the current call, and the budget each call starts with.
    int64_t instructionsLeft = kInstructionBudget;
    int64_t instructionBudget = kInstructionBudget;
};

// The allocator of every script state (lua_newstate with a Memory as its user data).
void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize);
// The book of a state made with Allocate.
Memory& MemoryOf(lua_State* state);

// Opens base, package, math, table and debug as globals and then cuts them down as above.
void OpenLibraries(lua_State* state);
// Starts a call into the state: a full instruction budget, and the binding flag cleared (a binding
// that ended in a memory error left it set).
void BeginCall(lua_State* state);

// A call into the state for as long as it lives. The outermost starts with BeginCall; a nested one
// shares the budget of the call it runs in and holds the memory limit while it runs, and gives
// the binding flag back to the binding that called it.
class CallScope
{
public:
    explicit CallScope(lua_State* state);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

private:
    Memory& m_memory;
    int m_bindingDepth;
};

// The folder a script of the running mod may read its files from ("mods/<name>/" for a mod,
// "scripts/" for the base game), with a trailing "/".
std::string ScriptRoot();
// Reads a text file of the running mod: the name must be one relative path inside ScriptRoot()
// (no absolute path, no ".."); the text ends at its first NUL. False when refused or unreadable.
bool ReadModFile(const std::string& name, std::string& text);
} // namespace LuaSandbox
