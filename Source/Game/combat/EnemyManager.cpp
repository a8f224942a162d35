// The registry of the world's attackable objects: the sprites of the order marks.
#include "Source/Game/combat/EnemyManager.h"

#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/Sprite.h"

#include <algorithm>
#include <string>

EnemyManager::EnemyManager() = default;

EnemyManager::~EnemyManager() = default;

Sprite* EnemyManager::GetMarkSprite(int32_t kind)
{
    static constexpr const char* kPictures[] = {"gfx/extra/target", "gfx/extra/scissors", "gfx/extra/lasso",
                                                "gfx/extra/release"};
    if (kind < 0 || kind >= static_cast<int32_t>(m_markSprites.size()))
        return nullptr;
    Ref<Sprite>& sprite = m_markSprites[static_cast<size_t>(kind)];
    if (!sprite)
    {
        sprite = Ref<Sprite>(new Sprite());
        if (!sprite->SetImage(std::string(kPictures[kind])))
            m_markFailed[static_cast<size_t>(kind)] = true;
    }
    return m_markFailed[static_cast<size_t>(kind)] ? nullptr : sprite.Get();
}

void EnemyManager::AddActive(IEnemyBase* object)
{
    if (object && !IsActive(object))
        m_active.push_back(object);
}

void EnemyManager::RemoveActive(IEnemyBase* object)
{
    m_active.erase(std::remove(m_active.begin(), m_active.end(), object), m_active.end());
}

bool EnemyManager::IsActive(const IEnemyBase* object) const
{
    return object && std::find(m_active.begin(), m_active.end(), object) != m_active.end();
}

void EnemyManager::UnmarkAll()
{
    for (IEnemyBase* object : m_active)
        if (object->IsMarked())
            object->SetMark(false, IEnemyBase::kMarkTarget);
}

IEnemyBase* EnemyManager::FindByIdRef(uint64_t id) const
{
    for (IEnemyBase* object : m_active)
    {
        // The game object's identity holds the network id.
        const GameObject* owner = object->GetGameObject();
        const BaseIdentifierItem* identity = owner ? owner->GetIdentity() : nullptr;
        if (identity && identity->GetIdentifier() == id)
            return object;
    }
    return nullptr;
}
