// A reference to an attackable object that turns empty once the object is gone: through the safe
// reference of its game object (or of the object itself), and through the registry of attackable
// objects, which every attackable leaves when it is destroyed.
#pragma once

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "core/SafeRef.h"

class GuardedEnemy
{
public:
    GuardedEnemy() = default;
    GuardedEnemy(const GuardedEnemy&) = delete;
    GuardedEnemy& operator=(const GuardedEnemy&) = delete;

    void Set(IEnemyBase* object)
    {
        m_object = object;
        SafeRefContainer* guard = object ? dynamic_cast<SafeRefContainer*>(object) : nullptr;
        if (!guard && object)
            guard = object->GetGameObject();
        m_guard.Set(guard);
        m_watched = guard != nullptr;
    }
    // The object, or null when none was given or it has gone since.
    IEnemyBase* Get() const
    {
        if (!m_object || (m_watched && !m_guard))
            return nullptr;
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        return registry && registry->Contains(m_object) ? m_object : nullptr;
    }

private:
    IEnemyBase* m_object = nullptr;
    SafeRef<SafeRefContainer> m_guard;
    bool m_watched = false;
};
