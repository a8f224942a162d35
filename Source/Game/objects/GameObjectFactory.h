// The registry that creates game objects by class name for saves and creature definitions
// (creatures themselves are made from their definitions by creatures/MobFactory).
#pragma once

#include "Source/Game/objects/ClassFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/Singleton.h"

class GameObjectFactory : public Singleton<GameObjectFactory>, public ClassFactory<GameObject>
{
public:
    // Created by the first registration; lives for the whole run.
    static GameObjectFactory* CreateInstance() { return Instance(); }

    template <class T>
    static GameObject* CreateDefault()
    {
        return new T();
    }

    // The registration of one class: its creator under the name and the name for the class.
    template <class T>
    static bool RegisterClass(const char* name, Creator creator = &CreateDefault<T>)
    {
        GameObjectFactory* factory = CreateInstance();
        factory->BindClassName(typeid(T), name);
        return factory->Register(name, creator);
    }
};

// Registers a game object class under its own name before the program's entry runs. Used once,
// in the class's source file.
#define REGISTER_GAME_OBJECT(Class) \
    namespace \
    { \
    [[maybe_unused]] const bool s_registered##Class = GameObjectFactory::RegisterClass<Class>(#Class); \
    }
