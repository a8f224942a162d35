// The small binding between Lua 5.3's C API and the program's script types: argument conversions
// by parameter type, class tables with their index and new-index rules, handles checked before a
// method uses them, and the guard that turns a C++ exception into a Lua error only after every
// C++ scope of the binding has closed (a Lua error is a long jump, which must never cross a C++
// frame that owns something).
#pragma once

#include <lua5.3/lua.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace LuaBinding
{
// What a binding throws for a script error of its own making (a method called without its
// handle, an operand of the wrong type); the guard raises it as a Lua error with this text.
class ScriptError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The text of the no-matching-overload error that constructors raise.
inline constexpr const char* kNoMatchingCall =
    "sol: no matching function call takes this number of arguments and the specified types";

// ---- Arguments, converted by parameter type without type checks ----
// A string, or a number in its text form; "" for any other value (a missing one included).
std::string ArgText(lua_State* state, int index);
// A number as a single float; 0 for a non-number.
float ArgNumber(lua_State* state, int index);
// An integer narrowed to 32 bits; any other number rounded to the nearest integer, halves away
// from zero, and held to the 32-bit range; 0 for a non-number.
int32_t ArgInt(lua_State* state, int index);
// False for nil, false and a missing value; true for everything else.
bool ArgFlag(lua_State* state, int index);
// A cell coordinate: the number as a single float, truncated toward zero and held to the 32-bit
// range; 0 for a non-number.
int32_t ArgCell(lua_State* state, int index);
// A float as a 32-bit integer, truncated toward zero; non-finite values give 0 and values past the
// range its ends.
int32_t TruncateToInt(float value);

// Pops the value on top of the stack into the global of that name without the globals table's
// metamethods, so that a script that put a metatable on _G cannot intercept or fail the program's
// registrations.
void SetGlobal(lua_State* state, const char* name);
// Runs the program's registration body in protected mode; a failure (a memory error) is logged and
// leaves the state usable.
void Register(lua_State* state, lua_CFunction body);

// ---- Class tables ----
// Makes the handle metatable of a type (registered under typeName) and the type table that
// scripts see as the global globalName: reading a name the type lacks gives nil, a name assigned
// on the type table joins the type (handles see it too), assigning on a handle is an error, and two
// handles are equal only when they are the same handle. Leaves nothing on the stack. The methods
// are added with AddMethod afterwards.
void NewClass(lua_State* state, const char* typeName, const char* globalName);
// The handle metatable keeps the type table under this key, so that a script that replaces the
// global still reaches the type's methods through its handles.
inline constexpr const char* kMethodsKey = "__methods";
// Puts a function into the type table of the type.
void AddMethod(lua_State* state, const char* typeName, const char* name, lua_CFunction function);
// Pushes the type table of the type (nil when the type is not registered).
void PushTypeTable(lua_State* state, const char* typeName);
// Whether the value at the index is the type table of the type.
bool IsTypeTable(lua_State* state, int index, const char* typeName);

// The handle of the type at the index, or throws ScriptError naming the method when the value is
// not one (a method called in the dot form, or with another value first).
void* CheckHandle(lua_State* state, int index, const char* typeName, const char* method);
// Whether the arguments of a constructor are none, or the type table itself alone (the colon
// form), the two forms a default constructor takes.
bool IsDefaultConstruction(lua_State* state, const char* typeName);

// ---- Guarded calls ----
// Runs body as the binding of a Lua function: a C++ exception leaving it becomes a Lua error with
// the exception's text ("caught (...) exception" for one without text), raised only after the
// body's scope has closed. While the body runs, the state's memory limit lets its allocations
// through, so that a push never jumps out of a C++ frame.
int Guarded(lua_State* state, int (*body)(lua_State*));

template <int (*Body)(lua_State*)>
int Bind(lua_State* state)
{
    return Guarded(state, Body);
}
} // namespace LuaBinding
