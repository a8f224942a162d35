// The MobLogic script type and the state of a script-driven mob: its script's own state with the
// World and MobLogic types and "getLogic", made for MonsterLogicBehaviour when it starts.
#pragma once

#include <cstdint>

class MonsterLogicBehaviour;

struct luaMobLogic
{
    // The behaviour whose fields the handle reads and writes; null for a handle made with "new",
    // which keeps its own fields and is bound to no mob.
    MonsterLogicBehaviour* owner = nullptr;
    bool patrolNearPoint = false;
    int32_t patrolRadius = 5;
};

// The name of the MobLogic's handle metatable.
inline constexpr const char* kMobLogicType = "MobLogic";

struct lua_State;
// Registers the MobLogic type and "getLogic" (answering a handle on owner) in a state.
void RegisterMobLogicUsertype(lua_State* state, MonsterLogicBehaviour* owner);
