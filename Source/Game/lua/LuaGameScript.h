// The Lua state of the running game that runs every enabled mod's game script and its hooks.
// Stand-in: no script is loaded yet; the per-frame "update" hook only records that it ran for the
// frame's order. Loading the mods' scripts and the create and start hooks come with the scripting.
#pragma once

#include "core/Singleton.h"

class LuaGameScript : public IInstance<LuaGameScript>
{
public:
    // Calls the scripts' "update" hook.
    void Update(float dt);
};
