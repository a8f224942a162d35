// The registry that creates game objects by class name for saves and creature definitions, and
// creates creatures from their definitions.
#pragma once

#include "Source/Game/objects/ClassFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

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

    // A creature of the kind named: null when its kind is not enabled, its definition is marked
    // "disabled" or the class its definition names ("params/ai") is not registered. The creature
    // stands at the position at once and is awoken and started by the manager's next passes.
    GameObject* CreateMob(const String& name, const vec2f& position);
};

// Registers a game object class under its own name before the program's entry runs. Used once,
// in the class's source file.
#define REGISTER_GAME_OBJECT(Class) \
    namespace \
    { \
    [[maybe_unused]] const bool s_registered##Class = GameObjectFactory::RegisterClass<Class>(#Class); \
    }
