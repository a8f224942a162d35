// The registry of the world's attackable objects: membership, the index by network id, the
// queries, the marked list, the mark sprites and the network queues.
#include "Source/Game/combat/EnemyManager.h"

#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/world/AncientSpawner.h"
#include "Source/Game/world/IBlockAttackers.h"
#include "core/BBox.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace
{
// A code or mask of 0 asks for any object.
bool Passes(const IEnemyBase* object, int32_t hostilityMask, int32_t clanMask, int32_t typeCode)
{
    // Masks match on one shared bit: with hostilityMask 6, an object whose hostility is 2 passes,
    // since 2 & 6 is 2, while one whose hostility is 1 is refused. The object must not be null;
    // the lists walked here hold none, because Register refuses it.
    if (hostilityMask != 0 && (object->GetHostility() & hostilityMask) == 0)
        return false;
    if (clanMask != 0 && (object->GetClan() & clanMask) == 0)
        return false;
    return typeCode == 0 || object->IsType(typeCode);
}

// A NaN gives 0 as well, since it fails both comparisons.
int Sign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// std::sort does not keep equal elements in place, so the registration order decides between equal
// ids: (7, order 2) comes before (7, order 5). Orders are unique, so no two entries compare as
// equal.
bool IdLess(uint64_t id, uint64_t order, uint64_t otherId, uint64_t otherOrder)
{
    return id != otherId ? id < otherId : order < otherOrder;
}
} // namespace

void EnemyManager::Register(IEnemyBase* object)
{
    // A second entry for the same object would make the queries count it twice. The check walks
    // the whole object list.
    if (!object || Contains(object))
        return;
    // Order numbers are not reused. An object that is taken out and put back gets a higher number
    // and a place at the end, so it then loses ties to the objects that stayed.
    object->SetRegistrationOrder(m_nextOrder++);
    m_objects.push_back(object);
    // The id is not known yet while the object is being made; the index orders itself again
    // before its next look-up.
    m_registry.push_back(IdEntry{0, object->GetRegistrationOrder(), object});
    m_registrySorted = false;
}

void EnemyManager::Unregister(IEnemyBase* object)
{
    if (!object)
        return;
    // Erasing keeps the remaining elements in their order, so a sorted index stays sorted and the
    // flag need not be cleared. The pointer is only compared. It must not be called from inside a
    // walk over one of these vectors, since erasing invalidates the iterators.
    std::erase(m_objects, object);
    std::erase(m_marked, object);
    std::erase_if(m_registry, [object](const IdEntry& entry) { return entry.object == object; });
}

bool EnemyManager::Contains(const IEnemyBase* object) const
{
    return object && std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

void EnemyManager::SortRegistry() const
{
    // The stored ids are copies and may be out of date, so each is read from its object again
    // before sorting. Every entry must therefore still point to an existing object, which is why
    // Unregister has to clear the index too.
    for (IdEntry& entry : m_registry)
        entry.id = entry.object->GetNetworkId();
    std::sort(m_registry.begin(), m_registry.end(),
              [](const IdEntry& a, const IdEntry& b) { return IdLess(a.id, a.order, b.id, b.order); });
    m_registrySorted = true;
    // Remembers which state of the ids this order belongs to; EnsureSorted sorts again as soon as
    // the count differs.
    m_sortedAtChange = BaseIdentifierItem::ChangeCount();
}

void EnemyManager::EnsureSorted() const
{
    // The index goes stale in two ways: Register adds an entry and clears the flag, or the
    // identity change count moves on. While neither happens, a look-up pays only for these two
    // comparisons.
    if (!m_registrySorted || m_sortedAtChange != BaseIdentifierItem::ChangeCount())
        SortRegistry();
}

IEnemyBase* EnemyManager::FindById(uint64_t id) const
{
    // Fresh entries carry the id 0 until they are sorted, so 0 means "no id yet" and must not find
    // an object.
    if (id == 0)
        return nullptr;
    EnsureSorted();
    // Finds the first entry whose id is not below the wanted one. With ids 3, 7, 7, 9, a search
    // for 7 stops at the earlier registered 7; a search for 8 stops at 9, which the equality test
    // below turns into null.
    const auto found = std::lower_bound(m_registry.begin(), m_registry.end(), id,
                                        [](const IdEntry& entry, uint64_t wanted) { return entry.id < wanted; });
    return found != m_registry.end() && found->id == id ? found->object : nullptr;
}

int32_t EnemyManager::CountAlive(int32_t typeCode) const
{
    int32_t count = 0;
    for (const IEnemyBase* object : m_objects)
        if ((typeCode == 0 || object->IsType(typeCode)) && object->IsAlive())
            ++count;
    return count;
}

void EnemyManager::CollectOfType(int32_t typeCode, std::vector<IEnemyBase*>& out) const
{
    for (IEnemyBase* object : m_objects)
        if (typeCode == 0 || object->IsType(typeCode))
            out.push_back(object);
}

IEnemyBase* EnemyManager::FindAtPoint(const vec2f& point, int32_t hostilityMask, int32_t clanMask,
                                      int32_t typeCode) const
{
    IEnemyBase* best = nullptr;
    float bestDistance = 0.0f;
    for (IEnemyBase* object : m_objects)
    {
        if (!Passes(object, hostilityMask, clanMask, typeCode) || !object->IsAlive() ||
            !object->ContainsPoint(point, false))
            continue;
        const float distance = object->DistanceSqTo(point);
        // The first candidate is taken whatever its distance, so the starting value of
        // bestDistance does not matter. After that the strict comparison keeps the earlier object
        // on a tie.
        if (!best || distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}

IEnemyBase* EnemyManager::FindAtCell(const vec2i& cell, int32_t hostilityMask, int32_t clanMask, int32_t typeCode) const
{
    if (cell.x == 0 && cell.y == 0)
        return nullptr;
    // Life is not tested here, unlike in FindAtPoint and FindInBox, so a dead object that is still
    // registered can be returned.
    for (IEnemyBase* object : m_objects)
        if (Passes(object, hostilityMask, clanMask, typeCode) && object->GetCell() == cell)
            return object;
    return nullptr;
}

IEnemyBase* EnemyManager::FindInBox(const BBox& box, int32_t hostilityMask, int32_t clanMask, int32_t typeCode) const
{
    for (IEnemyBase* object : m_objects)
        if (Passes(object, hostilityMask, clanMask, typeCode) && object->IntersectsBox(box) && object->IsAlive())
            return object;
    return nullptr;
}

int32_t EnemyManager::CountAttackersOnSide(const IEnemyBase* target, const vec2f& point) const
{
    if (!target)
        return 0;
    const float targetX = target->GetPosition().x;
    // With the target at x 100 and the point at x 130 the side is 1: attackers at 105 and 180
    // count, one at 90 does not. A point at exactly the target's x gives side 0, which only
    // attackers at that same x share.
    const int side = Sign(point.x - targetX);
    int32_t count = 0;
    for (const IEnemyBase* object : m_objects)
        if (object->GetTarget() == target && Sign(object->GetPosition().x - targetX) == side)
            ++count;
    return count;
}

int32_t EnemyManager::SendTextMessage(uint64_t id, const std::string& text) const
{
    // A dynamic_cast of null gives null, so the one test below covers both an unknown id and an
    // object that takes no messages.
    auto* exchange = dynamic_cast<MsgExchange*>(FindById(id));
    if (!exchange)
        return 0;
    exchange->Post(String(text.c_str()));
    return 1;
}

void EnemyManager::AddMarked(IEnemyBase* object)
{
    // A duplicate would make UnmarkAll handle the same object twice.
    if (object && std::find(m_marked.begin(), m_marked.end(), object) == m_marked.end())
        m_marked.push_back(object);
}

void EnemyManager::RemoveMarked(IEnemyBase* object) { std::erase(m_marked, object); }

void EnemyManager::UnmarkAll()
{
    // Each object's own step would edit the list being walked; the list is emptied once at the end.
    for (IEnemyBase* object : m_marked)
        object->ClearMarkForUnmarkAll();
    m_marked.clear();
}

namespace
{
// The position in this table is the slot number: 0 to 3 are the order marks by kind, 4 and 5 the
// shields. Its length must match the six slots of m_sprites and m_spriteFailed.
constexpr const char* kSpritePictures[] = {"gfx/extra/target",  "gfx/extra/scissors", "gfx/extra/lasso",
                                           "gfx/extra/release", "gfx/extra/shield",   "gfx/extra/shield_02"};
// Both the number of order marks and the slot of the first shield, so shield index 1 is slot 5.
constexpr int32_t kShieldSprites = 4;
} // namespace

Sprite* EnemyManager::SpriteAt(size_t slot)
{
    // Each slot is tried once. A sprite whose picture failed stays in its slot with the flag set,
    // so later calls return null without loading again.
    if (!m_sprites[slot])
    {
        m_sprites[slot] = Ref<Sprite>(new Sprite());
        if (!m_sprites[slot]->SetImage(std::string(kSpritePictures[slot])))
            m_spriteFailed[slot] = true;
    }
    return m_spriteFailed[slot] ? nullptr : m_sprites[slot].Get();
}

Sprite* EnemyManager::GetMarkSprite(int32_t kind)
{
    // Slots 4 and 5 exist but are refused here; they are reached through GetShieldSprite.
    return kind >= 0 && kind < kShieldSprites ? SpriteAt(static_cast<size_t>(kind)) : nullptr;
}

Sprite* EnemyManager::GetShieldSprite(int32_t index)
{
    return index == 0 || index == 1 ? SpriteAt(static_cast<size_t>(kShieldSprites + index)) : nullptr;
}

void EnemyManager::QueueMessage(const uint8_t* data, size_t size, bool sendAtOnce, bool reliable)
{
    if (!data || size == 0)
        return;
    // The bytes are copied, so the caller may reuse its buffer after the call.
    m_queuedMessages.push_back(QueuedMessage{sendAtOnce, reliable, std::vector<uint8_t>(data, data + size)});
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
    // Squares are compared, in double, so no root is needed: radius 3 accepts a squared distance
    // of 8 and refuses 10. A negative radius acts like its positive value. Life is not tested, so
    // a dead dwarf that is still registered counts.
    for (const IEnemyBase* object : registry->GetActive())
        if (object->IsAnyTypeInRange(std::begin(kDwarfTypes), std::end(kDwarfTypes)) &&
            static_cast<double>(radius) * radius >= static_cast<double>(object->CellDistanceSqTo(at)))
            return true;
    return false;
}

// An attacker of a block stands where its game object stands.
bool AttackerPosition(const IEnemyBase& attacker, vec2f& position)
{
    // When there is no game object the position is left as the caller set it.
    const GameObject* object = attacker.GetGameObject();
    if (!object)
        return false;
    position = object->GetTransform()->GetPosition();
    return true;
}

// The comma expression runs both installations during static initialisation and then yields true.
const bool kSpawnerTestInstalled =
    (AncientSpawner::SetNearTest(&IsDwarfNear), IBlockAttackers::Install(&AttackerPosition), true);
} // namespace

// Naming the constant only makes it count as used; its initialiser installs the tests, not this
// constructor.
EnemyManager::EnemyManager() { (void)kSpawnerTestInstalled; }

// Defined here, where Sprite is a complete type, because the sprite references are released with
// the manager. The registered objects are held by plain pointers and are not deleted.
EnemyManager::~EnemyManager() = default;
