// The MobLogic script type, the mob scripts' state and the wander path of script-driven mobs,
// registered with MonsterLogicBehaviour at program start.
#include "Source/Game/lua/LuaMobLogic.h"

#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/lua/LuaBinding.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/lua/LuaVector.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/PathGoblinWalk.h"
#include "framework/engFileSys.h"

#include <cstring>
#include <memory>
#include <string>

namespace MobLogicMembers
{
using LuaBinding::Bind;

// Gives each script-driven mob a Lua state of its own and lets its script steer it through
// MobLogic handles. MonsterLogicBehaviour calls MakeMobScript, which builds a MobScript, registers
// the type with the behaviour as the upvalue of "getLogic", and loads the file. Handles from
// "getLogic" read and write that behaviour directly, while those from "new" have a null owner and
// use their own fields. Later the behaviour's calls to Update and RequestDestination run the
// script's globals, which answer by calling methods such as setDest.
luaMobLogic& Self(lua_State* state, const char* method)
{
    return *static_cast<luaMobLogic*>(LuaBinding::CheckHandle(state, 1, kMobLogicType, method));
}

// Returns a reference so that Index and NewIndex share one choice of storage: the behaviour's
// field for a bound handle, the handle's own for a detached one.
bool& NearPoint(luaMobLogic& handle) { return handle.owner ? handle.owner->patrolNearPoint : handle.patrolNearPoint; }
int32_t& Radius(luaMobLogic& handle) { return handle.owner ? handle.owner->patrolRadius : handle.patrolRadius; }

void PushHandle(lua_State* state, MonsterLogicBehaviour* owner)
{
    // Lua frees this block without running a destructor, so luaMobLogic has to stay a plain
    // struct. The owner pointer is borrowed, and the behaviour must outlive every use of the
    // handle.
    auto* handle = static_cast<luaMobLogic*>(lua_newuserdata(state, sizeof(luaMobLogic)));
    *handle = luaMobLogic{owner, false, 5};
    luaL_setmetatable(state, kMobLogicType);
}

// Which field a key names: 0 none, 1 patrolNearPoint, 2 patrolRadius.
int Field(lua_State* state, int index)
{
    // Number keys are turned away before lua_tostring, which would change them into strings in
    // place and spoil the lookup Index does afterwards.
    if (lua_type(state, index) != LUA_TSTRING)
        return 0;
    const char* key = lua_tostring(state, index);
    return std::strcmp(key, "patrolNearPoint") == 0 ? 1 : std::strcmp(key, "patrolRadius") == 0 ? 2 : 0;
}

int Index(lua_State* state)
{
    luaMobLogic& handle = Self(state, "__index");
    switch (Field(state, 2))
    {
    case 1: lua_pushboolean(state, NearPoint(handle)); return 1;
    case 2: lua_pushinteger(state, Radius(handle)); return 1;
    default: break;
    }
    // Any key that is not a field is looked up in the type table, which is how handle:setDest
    // finds its function. The raw read gives nil for an unknown name and ignores a metatable that
    // a script put on the table.
    LuaBinding::PushTypeTable(state, kMobLogicType);
    if (!lua_istable(state, -1))
        return 0;
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    return 1;
}

int NewIndex(lua_State* state)
{
    luaMobLogic& handle = Self(state, "__newindex");
    switch (Field(state, 2))
    {
    case 1: NearPoint(handle) = LuaBinding::ArgFlag(state, 3); return 0;
    // Rounded and not truncated: 2.5 is stored as 3, and a value that is not a number as 0.
    case 2: Radius(handle) = LuaBinding::ArgInt(state, 3); return 0;
    // Thrown as a C++ exception; the Guarded call around this body raises it as the Lua error.
    default: throw LuaBinding::ScriptError("sol: cannot set this field on a MobLogic");
    }
}

void PushCell(lua_State* state, const vec2i& cell)
{
    PushVector(state, luaVector{static_cast<float>(cell.x), static_cast<float>(cell.y)});
}

const Transform* TransformOf(const luaMobLogic& handle)
{
    return handle.owner ? handle.owner->GetTransform() : nullptr;
}

int SetDest(lua_State* state)
{
    luaMobLogic& handle = Self(state, "setDest");
    // Cells are truncated toward zero, so -3.7 gives -3. Both arguments are converted even when a
    // detached handle has nowhere to store them.
    const int32_t x = LuaBinding::ArgCell(state, 2);
    const int32_t y = LuaBinding::ArgCell(state, 3);
    if (handle.owner)
        handle.owner->destination = CellPos{x, y};
    return 0;
}

int GetPosition(lua_State* state)
{
    // A detached handle, or a mob without a transform, reports (0, 0), which a script cannot tell
    // from a real position there.
    const Transform* transform = TransformOf(Self(state, "getPosition"));
    const vec2f at = transform ? transform->GetPosition() : vec2f(0.0f, 0.0f);
    PushVector(state, luaVector{at.x, at.y});
    return 1;
}

int GetPositionCell(lua_State* state)
{
    const Transform* transform = TransformOf(Self(state, "getPositionCell"));
    PushCell(state, transform ? transform->GetCell() : vec2i(0, 0));
    return 1;
}

int GetSpawnCell(lua_State* state)
{
    const luaMobLogic& handle = Self(state, "getSpawnCell");
    const CellPos cell = handle.owner ? handle.owner->spawnCell : CellPos{0, 0};
    PushCell(state, vec2i(cell.x, cell.y));
    return 1;
}

int New(lua_State* state)
{
    if (!LuaBinding::IsDefaultConstruction(state, kMobLogicType))
        throw LuaBinding::ScriptError(LuaBinding::kNoMatchingCall);
    PushHandle(state, nullptr);
    return 1;
}

int GetLogic(lua_State* state)
{
    // Every call makes a new handle on the same behaviour: two of them compare unequal, yet a
    // field written through one is seen through the other.
    PushHandle(state, static_cast<MonsterLogicBehaviour*>(lua_touserdata(state, lua_upvalueindex(1))));
    return 1;
}

void Register(lua_State* state, MonsterLogicBehaviour* owner)
{
    LuaBinding::NewClass(state, kMobLogicType, "MobLogic");
    luaL_getmetatable(state, kMobLogicType);
    static const luaL_Reg kMeta[] = {{"__index", Bind<Index>}, {"__newindex", Bind<NewIndex>}, {nullptr, nullptr}};
    // Replaces the "__index" table and the refusing "__newindex" that NewClass installed, so this
    // must follow NewClass. luaL_setfuncs stops at the null entry that ends kMeta; kMethods needs
    // none because it is walked by range.
    luaL_setfuncs(state, kMeta, 0);
    lua_pop(state, 1);
    static const luaL_Reg kMethods[] = {{"setDest", Bind<SetDest>},
                                        {"getPosition", Bind<GetPosition>},
                                        {"getPositionCell", Bind<GetPositionCell>},
                                        {"getSpawnCell", Bind<GetSpawnCell>},
                                        {"new", Bind<New>}};
    for (const luaL_Reg& method : kMethods)
        LuaBinding::AddMethod(state, kMobLogicType, method.name, method.func);
    lua_pushlightuserdata(state, owner);
    lua_pushcclosure(state, Bind<GetLogic>, 1);
    LuaBinding::SetGlobal(state, "getLogic");
}

// The script of one mob.
class MobScript final : public IMobScript
{
public:
    explicit MobScript(MonsterLogicBehaviour& behaviour)
    {
        m_state.RegisterWorldUsertype();
        if (lua_State* state = m_state.Get())
        {
            LuaSandbox::Memory& memory = LuaSandbox::MemoryOf(state);
            // Register runs here without Guarded or a protected call around it, so a refused
            // allocation would have nothing to catch its error. A depth above 0 makes Allocate
            // skip the memory limit.
            ++memory.bindingDepth;
            Register(state, &behaviour);
            --memory.bindingDepth;
        }
    }
    bool Load(const std::string& path) { return m_state.LoadScript(path); }
    void Update(float dt) override { m_state.CallGlobalWithNumber("update", dt); }
    void RequestDestination() override { m_state.CallGlobal("onDestPointRequest"); }

private:
    LuaState m_state;
};

std::unique_ptr<IMobScript> MakeMobScript(MonsterLogicBehaviour& behaviour, const std::string& path)
{
    if (!engFileSys::Instance()->IsFileExist(path))
        return nullptr;
    auto script = std::make_unique<MobScript>(behaviour);
    // A script that fails to load is dropped with its whole state, so the caller gets null just as
    // for a missing file.
    if (!script->Load(path))
        return nullptr;
    return script;
}

PathMaker* MakeWalk(BaseMob* mob, int32_t reach)
{
    return mob ? new PathGoblinWalk(mob, &mob->GetPathContainer(), reach) : nullptr;
}

// The comma expression runs both registrations while the program's static variables are
// initialised; the variable itself only gives them a place to run.
[[maybe_unused]] const bool s_registered =
    (MonsterLogicBehaviour::SetScriptFactory(&MakeMobScript), MonsterLogicBehaviour::SetWalkFactory(&MakeWalk), true);
} // namespace MobLogicMembers

// A registration for tests that make states of their own.
void RegisterMobLogicUsertype(lua_State* state, MonsterLogicBehaviour* owner)
{
    MobLogicMembers::Register(state, owner);
}
