// The registry of the world's attackable objects: its list, its box queries and the sprites of the
// order marks.
#include "Source/Game/combat/EnemyManager.h"

#include "Source/Game/combat/EnemyGameBehaviour.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/AncientSpawner.h"
#include "Source/Game/world/IBlockAttackers.h"
#include "core/BBox.h"

#include <algorithm>
#include <string>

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

namespace
{
// An object the box queries may answer: alive, and not an attackable behaviour that was removed.
bool IsLiveEntry(const IEnemyBase* object)
{
    if (!object->IsAlive())
        return false;
    const auto* behaviour = dynamic_cast<const EnemyGameBehaviour*>(object);
    return !behaviour || !behaviour->IsRemoved();
}

bool MeetsBox(const IEnemyBase* object, const BBox& box)
{
    const GameObject* owner = object->GetGameObject();
    if (!owner)
        return false;
    const vec2f& at = owner->GetTransform()->GetPosition();
    const vec2f& size = owner->GetSizeRect().GetSize();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return box.Contains(at);
    return BBox(at, size, vec2f(0.5f, 0.5f)).Intersects(box);
}
} // namespace

IEnemyBase* EnemyManager::FindLiveInBox(const BBox& box, uint32_t groupMask) const
{
    for (IEnemyBase* object : m_active)
        if ((static_cast<uint32_t>(object->GetSide()) & groupMask) != 0 && IsLiveEntry(object) && MeetsBox(object, box))
            return object;
    return nullptr;
}

IEnemyBase* EnemyManager::FindLiveOfTypeInBox(const BBox& box, int32_t typeCode) const
{
    for (IEnemyBase* object : m_active)
        if (object->IsType(typeCode) && IsLiveEntry(object) && MeetsBox(object, box))
            return object;
    return nullptr;
}

namespace
{
// The type codes of the dwarves that wake an ancient spawner: the dwarf and its two other forms.
constexpr int32_t kDwarfTypes[] = {1, 0x8C22, 41};

bool IsDwarfNear(const CellPos& cell, float radius)
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return false;
    const vec2i at(cell.x, cell.y);
    for (const IEnemyBase* object : registry->GetActive())
        for (int32_t type : kDwarfTypes)
            if (object->IsType(type))
            {
                if (static_cast<double>(radius) * radius >= static_cast<double>(object->CellDistanceSqTo(at)))
                    return true;
                break;
            }
    return false;
}

// An attacker of a block stands where its game object stands.
bool AttackerPosition(const IEnemyBase& attacker, vec2f& position)
{
    const GameObject* object = attacker.GetGameObject();
    if (!object)
        return false;
    position = object->GetTransform()->GetPosition();
    return true;
}

const bool kSpawnerTestInstalled =
    (AncientSpawner::SetNearTest(&IsDwarfNear), IBlockAttackers::Install(&AttackerPosition), true);
} // namespace

EnemyManager::EnemyManager() { (void)kSpawnerTestInstalled; }

EnemyManager::~EnemyManager() = default;
