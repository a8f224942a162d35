// The two-component float value that scripts know as "Vector": positions, cells and sizes handed
// to scripts, held by value (every operation makes a new one).
#pragma once

#include <lua5.3/lua.hpp>

struct luaVector
{
    float x = 0.0f;
    float y = 0.0f;

    // x*x + y*y in single precision, its square root in double precision rounded to a float.
    static float Length(const luaVector& v);
    // (x * f, y * f) with f = 1 / length in single precision; no guard for the zero length.
    static luaVector Normalized(const luaVector& v);
    // Both components exactly equal (a NaN never is).
    static bool Equal(const luaVector& a, const luaVector& b);
    // Turned by angle radians: cosine and sine in double precision rounded to floats, the products
    // in floats.
    static luaVector Rotate(const luaVector& v, float angle);
    static luaVector Add(const luaVector& a, const luaVector& b);
    static luaVector Sub(const luaVector& a, const luaVector& b);
    // Component by component.
    static luaVector Mul(const luaVector& a, const luaVector& b);
    static luaVector New(float x, float y);
};

// The name of the Vector's handle metatable.
inline constexpr const char* kVectorType = "Vector";

// Registers the global type "Vector" (fields x and y, length, normalized, equal, rotate, the
// operators +, - and *, and new with no arguments or two numbers) in the state.
void RegisterVectorUsertype(lua_State* state);
// Pushes a new Vector holding v.
void PushVector(lua_State* state, const luaVector& v);
// The Vector at the index, or null when the value is none.
const luaVector* ToVector(lua_State* state, int index);
