// The Vector script type.
#include "Source/Game/lua/LuaVector.h"

#include "Source/Game/lua/LuaBinding.h"

#include <cmath>
#include <cstring>

// Does the Vector arithmetic and offers it to scripts. The static functions of luaVector compute
// on plain values; the functions in VectorMembers fetch operands from the Lua stack, call them and
// push the result as a new userdata through PushVector. A value counts as a Vector by its
// metatable, looked up under kVectorType, so RegisterVectorUsertype has to run on a state before
// Vectors are pushed there.
float luaVector::Length(const luaVector& v)
{
    // (3, 4) gives 25 and then 5. The sum is held in a float, so a component of 2e19 already
    // overflows it and the length is infinite.
    const float sum = v.x * v.x + v.y * v.y;
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}

// (3, 4) gives f = 0.2 and (0.6, 0.8). For (0, 0) f is infinite and both components become NaN.
luaVector luaVector::Normalized(const luaVector& v)
{
    const float f = 1.0f / Length(v);
    return {v.x * f, v.y * f};
}

bool luaVector::Equal(const luaVector& a, const luaVector& b) { return a.x == b.x && a.y == b.y; }

// A positive angle turns the x axis towards the y axis: (1, 0) by half of pi gives about (0, 1).
luaVector luaVector::Rotate(const luaVector& v, float angle)
{
    const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const float x = v.x * c - v.y * s;
    const float y = v.x * s + v.y * c;
    return {x, y};
}

luaVector luaVector::Add(const luaVector& a, const luaVector& b) { return {a.x + b.x, a.y + b.y}; }
luaVector luaVector::Sub(const luaVector& a, const luaVector& b) { return {a.x - b.x, a.y - b.y}; }
// (2, 3) * (4, 5) is (8, 15), not a dot product.
luaVector luaVector::Mul(const luaVector& a, const luaVector& b) { return {a.x * b.x, a.y * b.y}; }
luaVector luaVector::New(float x, float y) { return {x, y}; }

// Copies v into memory owned by Lua's collector, so v may be a temporary. luaVector is two floats,
// so a byte copy is enough and nothing needs releasing.
void PushVector(lua_State* state, const luaVector& v)
{
    void* block = lua_newuserdata(state, sizeof(luaVector));
    std::memcpy(block, &v, sizeof v);
    luaL_setmetatable(state, kVectorType);
}

// Raises no error on a mismatch. The pointer leads into the userdata itself and holds only while
// Lua still references that value.
const luaVector* ToVector(lua_State* state, int index)
{
    return static_cast<const luaVector*>(luaL_testudata(state, index, kVectorType));
}

namespace VectorMembers
{
using LuaBinding::Bind;

const luaVector& Self(lua_State* state, const char* method)
{
    return *static_cast<const luaVector*>(LuaBinding::CheckHandle(state, 1, kVectorType, method));
}

// Lua calls an operator's metamethod when either side has one, so 2 * v arrives with a number at
// index 1 and is refused here.
const luaVector& Operand(lua_State* state, int index, const char* operation)
{
    const luaVector* v = ToVector(state, index);
    if (!v)
        throw LuaBinding::ScriptError(std::string("an operand of Vector ") + operation + " is not a Vector");
    return *v;
}

// Which component a key names: 0 none, 1 x, 2 y.
int Component(lua_State* state, int index)
{
    // The type test comes first because lua_tostring turns a number key into a string in place,
    // and Index would then look up "1" instead of 1.
    if (lua_type(state, index) != LUA_TSTRING)
        return 0;
    const char* key = lua_tostring(state, index);
    return std::strcmp(key, "x") == 0 ? 1 : std::strcmp(key, "y") == 0 ? 2 : 0;
}

// x and y are answered from the value, other keys from the type table. The raw lookup bypasses the
// table's metamethods, and an unknown key gives nil.
int Index(lua_State* state)
{
    const luaVector& v = Self(state, "__index");
    if (const int component = Component(state, 2))
    {
        lua_pushnumber(state, component == 1 ? v.x : v.y);
        return 1;
    }
    LuaBinding::PushTypeTable(state, kVectorType);
    if (!lua_istable(state, -1))
        return 0;
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    return 1;
}

// Writes into the userdata itself, so after a = v, setting a.x changes v.x too.
int NewIndex(lua_State* state)
{
    luaVector& v = *static_cast<luaVector*>(LuaBinding::CheckHandle(state, 1, kVectorType, "__newindex"));
    const int component = Component(state, 2);
    if (!component)
        throw LuaBinding::ScriptError("sol: cannot set this field on a Vector: only x and y can be written");
    // A value that is no number and cannot be converted to one is stored as 0; the string "2.5" is
    // stored as 2.5.
    const float value = static_cast<float>(lua_tonumberx(state, 3, nullptr));
    (component == 1 ? v.x : v.y) = value;
    return 0;
}

int Length(lua_State* state)
{
    lua_pushnumber(state, luaVector::Length(Self(state, "length")));
    return 1;
}

int Normalized(lua_State* state)
{
    PushVector(state, luaVector::Normalized(Self(state, "normalized")));
    return 1;
}

int Equal(lua_State* state)
{
    const luaVector& a = Self(state, "equal");
    lua_pushboolean(state, luaVector::Equal(a, Operand(state, 2, "equal")));
    return 1;
}

int Rotate(lua_State* state)
{
    const luaVector& v = Self(state, "rotate");
    PushVector(state, luaVector::Rotate(v, LuaBinding::ArgNumber(state, 2)));
    return 1;
}

// The operation is a template argument, so each instance is a plain function that Bind can take;
// its address also picks the sign for the error text.
template <luaVector (*Operation)(const luaVector&, const luaVector&)>
int Operator(lua_State* state)
{
    const char* name = Operation == &luaVector::Add ? "+" : Operation == &luaVector::Sub ? "-" : "*";
    PushVector(state, Operation(Operand(state, 1, name), Operand(state, 2, name)));
    return 1;
}

int New(lua_State* state)
{
    // The colon form passes the type table first.
    const int first = lua_gettop(state) >= 1 && LuaBinding::IsTypeTable(state, 1, kVectorType) ? 2 : 1;
    // Vector:new(1, 2) has three stack values with first = 2, Vector.new(1, 2) has two with first
    // = 1; both count 2.
    const int count = lua_gettop(state) - first + 1;
    if (count == 0)
    {
        PushVector(state, luaVector{});
        return 1;
    }
    // Both types are checked strictly, so numeric strings are refused, as are one or three
    // arguments.
    if (count == 2 && lua_type(state, first) == LUA_TNUMBER && lua_type(state, first + 1) == LUA_TNUMBER)
    {
        PushVector(state, luaVector::New(LuaBinding::ArgNumber(state, first), LuaBinding::ArgNumber(state, first + 1)));
        return 1;
    }
    throw LuaBinding::ScriptError(LuaBinding::kNoMatchingCall);
}
} // namespace VectorMembers

void RegisterVectorUsertype(lua_State* state)
{
    using namespace VectorMembers;
    LuaBinding::NewClass(state, kVectorType, "Vector");
    luaL_getmetatable(state, kVectorType);
    static const luaL_Reg kMeta[] = {{"__index", Bind<Index>},
                                     {"__newindex", Bind<NewIndex>},
                                     {"__add", Bind<Operator<&luaVector::Add>>},
                                     {"__sub", Bind<Operator<&luaVector::Sub>>},
                                     {"__mul", Bind<Operator<&luaVector::Mul>>},
                                     {nullptr, nullptr}};
    // Runs after NewClass, so these entries replace any that the metatable holds under the same
    // names.
    luaL_setfuncs(state, kMeta, 0);
    lua_pop(state, 1);
    static const luaL_Reg kMethods[] = {{"length", Bind<Length>}, {"normalized", Bind<Normalized>},
                                        {"equal", Bind<Equal>},   {"rotate", Bind<Rotate>},
                                        {"new", Bind<New>},       {nullptr, nullptr}};
    for (const luaL_Reg* method = kMethods; method->name; ++method)
        LuaBinding::AddMethod(state, kVectorType, method->name, method->func);
}
