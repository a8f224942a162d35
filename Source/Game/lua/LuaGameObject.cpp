// The GameObjectManager script type.
#include "Source/Game/lua/LuaGameObject.h"

#include "Source/Game/lua/LuaBinding.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"

#include <string>

namespace GameObjectMembers
{
using LuaBinding::ArgFlag;
using LuaBinding::ArgNumber;
using LuaBinding::ArgText;
using LuaBinding::Bind;

// Lets scripts create game objects and behaviours by class name through a handle that carries no
// data. Each method first checks its handle through Self, then hashes the class name and asks a
// factory; both behaviour methods go on through SingletonBehaviour, which hands the new behaviour
// to GameObjectManager. An unknown outcome, meaning a null from a factory, ends the call quietly
// with no Lua result. RegisterBody builds the type and runs inside LuaBinding::Register, so a Lua
// error in it is logged.
void Self(lua_State* state, const char* method) { LuaBinding::CheckHandle(state, 1, kGameObjectManagerType, method); }

int New(lua_State* state)
{
    if (!LuaBinding::IsDefaultConstruction(state, kGameObjectManagerType))
        throw LuaBinding::ScriptError(LuaBinding::kNoMatchingCall);
    // The block's contents are never read; it exists so that the metatable can be attached, which
    // is what CheckHandle tests.
    lua_newuserdata(state, sizeof(luaGameObject));
    luaL_setmetatable(state, kGameObjectManagerType);
    return 1;
}

int Instantiate(lua_State* state)
{
    Self(state, "instantiate");
    GameObject* object = GameObjectFactory::CreateInstance()->Create(HashString(ArgText(state, 2)));
    if (!object)
        return 0;
    // Missing or non-number coordinates arrive as 0, so a call with the class name alone places
    // the object at (0, 0).
    object->GetTransform()->SetPosition(ArgNumber(state, 3), ArgNumber(state, 4));
    return 0;
}

// The behaviour of the class: a new one on an object of its own, or the one that exists already.
GameBehaviour* SingletonBehaviour(lua_State* state)
{
    GameBehaviour* behaviour = GameBehaviourFactory::CreateInstance()->Create(HashString(ArgText(state, 2)));
    if (!behaviour)
        return nullptr;
    // The answer may belong to an earlier call, so callers must use the returned pointer and not
    // the behaviour created above.
    return GameObjectManager::CreateInstance()->GetOrCreateSingleton(behaviour, String(ArgText(state, 3)),
                                                                     ArgFlag(state, 4));
}

int InstantiateBehaviour(lua_State* state)
{
    Self(state, "instantiateBehaviour");
    SingletonBehaviour(state);
    return 0;
}

int InstantiateBehaviourEx(lua_State* state)
{
    Self(state, "instantiateBehaviourEx");
    GameBehaviour* behaviour = SingletonBehaviour(state);
    // Covers both a behaviour that could not be made and one without an owner; the arguments for
    // the rectangle are then ignored.
    GameObject* object = behaviour ? behaviour->GetOwner() : nullptr;
    if (!object)
        return 0;
    const float x = ArgNumber(state, 5);
    const float y = ArgNumber(state, 6);
    const float width = ArgNumber(state, 7);
    const float height = ArgNumber(state, 8);
    BBox& bounds = object->GetSizeRect();
    // The script gives a corner and a size, the box takes two corners: 10, 20, 30, 40 becomes (10,
    // 20) to (40, 60). GetSizeRect returns a reference, so this changes the object itself, and it
    // must come before the position is read back from the box.
    bounds.SetMinMax(vec2f(x, y), vec2f(x + width, y + height));
    object->GetTransform()->SetPosition(bounds.GetPosition());
    return 0;
}
} // namespace GameObjectMembers

namespace GameObjectMembers
{
int RegisterBody(lua_State* state)
{
    LuaBinding::NewClass(state, kGameObjectManagerType, "GameObjectManager");
    static const luaL_Reg kMethods[] = {{"instantiate", Bind<Instantiate>},
                                        {"instantiateBehaviour", Bind<InstantiateBehaviour>},
                                        {"instantiateBehaviourEx", Bind<InstantiateBehaviourEx>},
                                        {"new", Bind<New>}};
    for (const luaL_Reg& method : kMethods)
        LuaBinding::AddMethod(state, kGameObjectManagerType, method.name, method.func);
    return 0;
}
} // namespace GameObjectMembers

void LuaState::RegisterGameObjectManagerUsertype()
{
    if (m_state)
        LuaBinding::Register(m_state, GameObjectMembers::RegisterBody);
}
