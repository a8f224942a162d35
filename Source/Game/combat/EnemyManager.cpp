// The registry of the world's attackable objects: the sprites of the order marks.
#include "Source/Game/combat/EnemyManager.h"

#include "Source/Game/net/BaseIdentifierItem.h"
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

namespace
{
// The network id lives in the identity of the game object the attackable object is or belongs to.
// Null without an identity.
const BaseIdentifierItem* IdentityOf(const IEnemyBase* object)
{
    const GameObject* owner = object->GetGameObject();
    return owner ? owner->GetIdentity() : nullptr;
}
} // namespace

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
        const BaseIdentifierItem* identity = IdentityOf(object);
        if (identity && identity->GetIdentifier() == id)
            return object;
    }
    return nullptr;
}

void EnemyManager::SortRegistry()
{
    std::stable_sort(m_active.begin(), m_active.end(), [](const IEnemyBase* a, const IEnemyBase* b) {
        const BaseIdentifierItem* left = IdentityOf(a);
        const BaseIdentifierItem* right = IdentityOf(b);
        if (!left || !right)
            return left && !right;
        return left->GetIdentifier() < right->GetIdentifier();
    });
}
