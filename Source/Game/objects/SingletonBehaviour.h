// Mix-in of a behaviour class that exists once in the scene: the instance is placed by data, found
// on first request through the object manager's type lookup and forgotten when it is destroyed.
#pragma once

#include "Source/Game/objects/GameObjectManager.h"

template <class T>
class SingletonBehaviour
{
public:
    // The scene's instance; looked up once through the manager (which this never creates) while
    // none is known. Null when the scene holds none.
    static T* Instance()
    {
        if (!s_instance)
            if (GameObjectManager* manager = GameObjectManager::InstanceIfExists())
                s_instance = manager->FindObjectOfType<T>();
        return s_instance;
    }

protected:
    SingletonBehaviour() = default;
    ~SingletonBehaviour() = default;
    // Called by the class's destructor, while the instance is still whole.
    static void ForgetInstance(const T* instance)
    {
        if (s_instance == instance)
            s_instance = nullptr;
    }

private:
    static inline T* s_instance = nullptr;
};
