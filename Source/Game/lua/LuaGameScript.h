// The Lua state of the running game that runs every enabled mod's game script and its hooks.
// Stand-in: no script is loaded yet; the per-frame "update" hook only records that it ran for the
// frame's order, and loading and the "create" and "start" hooks record their calls in order.
// Loading the mods' scripts and running their hooks come with the scripting.
#pragma once

#include "core/Singleton.h"

#include <string>
#include <vector>

class LuaGameScript : public IInstance<LuaGameScript>
{
public:
    // Calls the scripts' "update" hook.
    void Update(float dt);
    // A new Lua state with every enabled mod's game script.
    void Load() { m_calls.emplace_back("load"); }
    // The scripts' "create" hook (a new world) and "start" hook (a world made ready).
    void Create() { m_calls.emplace_back("create"); }
    void Start() { m_calls.emplace_back("start"); }
    // "load", "create" and "start", in the order they were asked for.
    const std::vector<std::string>& GetCalls() const { return m_calls; }

private:
    std::vector<std::string> m_calls;
};
