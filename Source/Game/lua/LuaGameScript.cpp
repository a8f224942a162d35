// The game's Lua scripts.
#include "Source/Game/lua/LuaGameScript.h"

#include "core/UpdateTrace.h"

void LuaGameScript::Update(float dt) { UpdateTrace::Record("LuaGameScript", dt); }
