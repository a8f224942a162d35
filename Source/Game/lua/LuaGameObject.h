// The GameObjectManager script type: scripts create game objects and behaviours of the program's
// registered classes by class name. A handle holds nothing; every method works on the object
// system's singletons.
#pragma once

struct luaGameObject
{
};

// The name of the GameObjectManager's handle metatable.
inline constexpr const char* kGameObjectManagerType = "GameObjectManager";
