// The registry that creates behaviours by class name for data, saves and network requests.
#pragma once

#include "Source/Game/objects/ClassFactory.h"
#include "Source/Game/objects/ExecutionOrder.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/Singleton.h"

class GameBehaviourFactory : public Singleton<GameBehaviourFactory>, public ClassFactory<GameBehaviour>
{
public:
    // Created by the first registration; lives for the whole run.
    static GameBehaviourFactory* CreateInstance() { return Instance(); }

    // The registration of one class: its creator under the name, the name for the class, and the
    // class's place in the execution order when the name is listed there.
    template <class T>
    static bool RegisterClass(const char* name)
    {
        GameBehaviourFactory* factory = CreateInstance();
        factory->BindClassName(typeid(T), name);
        ExecutionOrder::Instance()->Bind(name, typeid(T));
        return factory->Register(name, []() -> GameBehaviour* { return new T(); });
    }
};

// Registers a behaviour class under its own name before the program's entry runs. Used once, in
// the class's source file.
#define REGISTER_GAME_BEHAVIOUR(Class) \
    namespace \
    { \
    [[maybe_unused]] const bool s_registered##Class = GameBehaviourFactory::RegisterClass<Class>(#Class); \
    }
