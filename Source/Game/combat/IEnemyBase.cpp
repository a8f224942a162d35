// The attackable interface: registration, the mark, the base damage step, the base network
// messages, the attackable record and where an attackable object stands.
#include "Source/Game/combat/IEnemyBase.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/BBox.h"
#include "core/FileUtils.h"
#include "core/IByteStream.h"
#include "core/SaveVersion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>

namespace
{
// How the objects of one dynamic type reach their game object. In an object of a given type the
// attackable part, the game object part and the behaviour part lie at fixed distances from each
// other (none of them is a virtual base), so the answer of the two casts, made once per type, holds
// for every object of that type.
struct GameObjectRoute
{
    // Which cast succeeded for the type. kNone is stored as well, so a type that is neither a game
    // object nor a behaviour does not repeat the failed casts.
    enum Kind : uint8_t
    {
        kNone,
        kSelf,
        kBehaviour
    };
    // Null marks a free slot, and the search in GetGameObject stops at it.
    const std::type_info* type = nullptr;
    // Bytes from the IEnemyBase part to the GameObject or GameBehaviour part. It is signed because
    // the other part may lie in front.
    std::ptrdiff_t offset = 0;
    Kind kind = kNone;
};

// The casts themselves, with the route they took.
const GameObject* CastToGameObject(const IEnemyBase* object, GameObjectRoute& route)
{
    const char* base = reinterpret_cast<const char*>(object);
    if (const auto* self = dynamic_cast<const GameObject*>(object))
    {
        route.kind = GameObjectRoute::kSelf;
        route.offset = reinterpret_cast<const char*>(self) - base;
        return self;
    }
    if (const auto* behaviour = dynamic_cast<const GameBehaviour*>(object))
    {
        route.kind = GameObjectRoute::kBehaviour;
        route.offset = reinterpret_cast<const char*>(behaviour) - base;
        // For a behaviour only the way to the behaviour part is kept in the route. The owner
        // differs from object to object, so it is asked for on each call.
        return behaviour->GetOwner();
    }
    route.kind = GameObjectRoute::kNone;
    return nullptr;
}

// The routes of the types met so far, per thread (the registry's queries ask this of every entry,
// many times a frame; the casts through the deep creature classes are slow). Open addressing on
// the type's address; once full, further types take the casts each time.
constexpr size_t kRouteSlots = 64;
// One table per thread, so lookups need no lock. Each thread fills its own.
thread_local std::array<GameObjectRoute, kRouteSlots> t_routes{};
} // namespace

// Looks up the dynamic type in the table and replays the stored offset. On a miss it makes the
// casts and stores their route.
const GameObject* IEnemyBase::GetGameObject() const
{
    const std::type_info* type = &typeid(*this);
    // The shift drops the low address bits and the mask keeps 0 to 63, so kRouteSlots has to stay
    // a power of two. A type at 0x1230 gives 0x123, and masked with 0x3F that is slot 35.
    const size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) & (kRouteSlots - 1);
    GameObjectRoute* empty = nullptr;
    for (size_t probe = 0; probe < kRouteSlots; ++probe)
    {
        GameObjectRoute& route = t_routes[(start + probe) & (kRouteSlots - 1)];
        if (route.type == type)
        {
            // Valid only because the type matched exactly: the offset was measured on an object of
            // this same dynamic type.
            const char* at = reinterpret_cast<const char*>(this) + route.offset;
            switch (route.kind)
            {
            case GameObjectRoute::kSelf: return reinterpret_cast<const GameObject*>(at);
            case GameObjectRoute::kBehaviour: return reinterpret_cast<const GameBehaviour*>(at)->GetOwner();
            case GameObjectRoute::kNone: return nullptr;
            }
        }
        // Routes are never removed, so a free slot proves the type is not stored further along.
        if (!route.type)
        {
            empty = &route;
            break;
        }
    }
    GameObjectRoute found;
    const GameObject* object = CastToGameObject(this, found);
    // With all 64 slots taken by other types, empty is still null and the answer is returned
    // without being stored.
    if (empty)
    {
        found.type = type;
        *empty = found;
    }
    return object;
}

int64_t IEnemyBase::CellDistanceSqTo(const vec2i& cell) const
{
    const GameObject* object = GetGameObject();
    // The largest value rather than 0, so an object with no place does not compare as standing on
    // the cell.
    if (!object)
        return std::numeric_limits<int64_t>::max();
    const vec2i& own = object->GetTransform()->GetCell();
    // Widened before the subtraction, so the difference of two far cells cannot overflow 32 bits.
    // From (3, 4) to (0, 0) the result is 9 + 16 = 25.
    const int64_t dx = static_cast<int64_t>(own.x) - cell.x;
    const int64_t dy = static_cast<int64_t>(own.y) - cell.y;
    return dx * dx + dy * dy;
}

// Derived parts do not exist yet at this point: a virtual call made on the object during Register
// reaches the versions of this base, not the overrides.
IEnemyBase::IEnemyBase() { EnemyManager::Instance()->Register(this); }

// The delegated constructor registers the copy under an entry of its own. The mark, owner player,
// removed flag, damage total and the hit, miss, hunter and selection counts keep their starting
// values.
IEnemyBase::IEnemyBase(const IEnemyBase& other) : IEnemyBase()
{
    // The base's own figures that owners set by hand are copied; the registry's own state is not.
    m_typeCode = other.m_typeCode;
    m_side = other.m_side;
    m_kind = other.m_kind;
    m_health = other.m_health;
    m_maxHealth = other.m_maxHealth;
    m_alive = other.m_alive;
    m_attackDamage = other.m_attackDamage;
    m_attackInterval = other.m_attackInterval;
    m_bodySize = other.m_bodySize;
}

// Copies nothing, so the target keeps its registration, mark and figures. A derived class's
// assignment that calls this one changes only what that class adds.
IEnemyBase& IEnemyBase::operator=(const IEnemyBase& other)
{
    (void)other;
    return *this;
}

IEnemyBase::~IEnemyBase()
{
    // Instance() would make a new registry when there is none, so an object destroyed after the
    // registry must not ask through it.
    if (EnemyManager* registry = EnemyManager::InstanceIfExists())
        registry->Unregister(this);
}

void IEnemyBase::SetMarked(bool on)
{
    // The list is emptied even when the mark stays the same. The return below then keeps
    // m_wasMarked intact: marking an unmarked object twice leaves it false, not true.
    m_markList.clear();
    if (on == m_marked)
        return;
    m_wasMarked = m_marked;
    m_marked = on;
    EnemyManager* registry = EnemyManager::Instance();
    if (on)
    {
        m_markValue = 0;
        registry->AddMarked(this);
    }
    else
    {
        registry->RemoveMarked(this);
        // Only clearing resets the kind. SetMark therefore writes its kind after this method, and
        // only for a set mark.
        m_markKind = kMarkTarget;
    }
}

uint64_t IEnemyBase::GetNetworkId() const
{
    const GameObject* object = GetGameObject();
    if (!object)
        return 0;
    // A placed entity is its own identity; other objects carry one.
    const BaseIdentifierItem* identity = object->GetIdentity();
    // An attached identity wins over the object's own. SetNetworkId searches in the same order, so
    // the id it sets is the one read back here.
    if (!identity)
        identity = dynamic_cast<const BaseIdentifierItem*>(object);
    return identity ? identity->GetIdentifier() : 0;
}

void IEnemyBase::SetNetworkId(uint64_t id)
{
    GameObject* object = GetGameObject();
    if (!object)
        return;
    BaseIdentifierItem* identity = object->GetIdentity();
    if (!identity)
        identity = dynamic_cast<BaseIdentifierItem*>(object);
    // An existing identity is changed in place and so keeps its flag. Only an object without one
    // gets a new identity, which is handed to the object and not freed here.
    if (identity)
        identity->SetIdentifier(id);
    else
        object->SetIdentity(new BaseIdentifierItem(id));
}

vec2f IEnemyBase::GetPosition() const
{
    const GameObject* object = GetGameObject();
    return object ? object->GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
}

vec2i IEnemyBase::GetCell() const
{
    const GameObject* object = GetGameObject();
    return object ? object->GetTransform()->GetCell() : vec2i(0, 0);
}

void IEnemyBase::GetBounds(BBox& out) const
{
    const GameObject* object = GetGameObject();
    if (!object)
    {
        out = BBox();
        return;
    }
    const vec2f at = object->GetTransform()->GetPosition();
    const vec2f& size = object->GetSizeRect().GetSize();
    // One missing side empties the whole box: a size of 40 by 0 becomes 0 by 0, not a line.
    // IntersectsBox relies on this to fall back to its point test.
    if (size.x <= 0.0f || size.y <= 0.0f)
        out = BBox(at, vec2f(0.0f, 0.0f), vec2f(0.5f, 0.5f));
    else
        out = BBox(at, size, vec2f(0.5f, 0.5f));
}

bool IEnemyBase::IntersectsBox(const BBox& box) const
{
    // Without this check, the fallback position (0, 0) would count as hit by a box that covers the
    // world's origin.
    if (!GetGameObject())
        return false;
    BBox own;
    GetBounds(own);
    const vec2f& size = own.GetSize();
    if (size.x <= 0.0f || size.y <= 0.0f)
        return box.Contains(GetPosition());
    return own.Intersects(box);
}

bool IEnemyBase::ContainsPoint(const vec2f& point, bool sized) const
{
    (void)sized;
    if (!GetGameObject())
        return false;
    BBox own;
    GetBounds(own);
    return own.Contains(point);
}

// Tells the attacker first, then adds to the total and the hit count. It does not lower m_health,
// so an override that calls this step has to handle the health itself.
void IEnemyBase::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    if (attacker)
        attacker->OnDamageDealt(this, amount);
    m_damageTaken += amount;
    ++m_hits;
    if (!NetworkHelper::IsHlkGameRunning() || !IsReplica())
        return;
    // Layout: id at byte 0, the victim's network id at 1 and again at 9, the attacker's at 17 (0
    // for none), amount at 25, kind at 29 and the world clock at 33, which ends at 37.
    std::array<uint8_t, kDamageMessageSize> record{};
    const uint64_t id = GetNetworkId();
    record[0] = kDamageMessage;
    NetBytes::PutU64(record.data() + 1, id);
    NetBytes::PutU64(record.data() + 9, id);
    NetBytes::PutU64(record.data() + 17, attacker ? attacker->GetNetworkId() : 0);
    NetBytes::PutF32(record.data() + 25, amount);
    NetBytes::PutI32(record.data() + 29, kind);
    NetBytes::PutF32(record.data() + 33, WorldClock);
    // The last argument asks for reliable sending. The state and value messages pass false.
    NetworkHelper::SendMessage(record.data(), record.size(), true);
}

bool IEnemyBase::HandleNetMessage(const uint8_t* data, size_t size)
{
    // Nine bytes are the message id and the 64-bit network id, which the base's own messages start
    // with.
    if (!data || size < 9)
        return false;
    switch (data[0])
    {
    case kTextMessage:
    {
        const uint8_t* text = data + 9;
        // The terminator must lie within the received bytes, or building the String would read
        // past them. The text "hi" needs at least 9 + 2 + 1 = 12 bytes.
        const void* end = std::memchr(text, 0, size - 9);
        if (!end)
            return false;
        auto* exchange = dynamic_cast<MsgExchange*>(this);
        if (!exchange)
            return false;
        exchange->Post(String(reinterpret_cast<const char*>(text)));
        return true;
    }
    case kNetStateMessage:
        if (size < kNetStateMessageSize)
            return false;
        // The result of ReadNetState is not passed on: a record of full length counts as handled
        // even if the object reads nothing from it.
        ReadNetState(data + 9, kNetStateBytes);
        return true;
    case NetParamMessage::kId:
    {
        // A named parameter of an object that keeps a parameter list: checked (its tag, a known
        // name, a finite value), and only for this object as an attackable one.
        auto* params = dynamic_cast<NetworkParamsManager*>(this);
        NetParamMessage message;
        // The order matters: Read fills the message before its fields are compared. Owner 0 is
        // refused because an object without an id also answers 0 and would match.
        if (!params || !NetParamMessage::Read(data, size, message) ||
            message.ownerKind != NetParamMessage::kOwnerAttackable || message.owner == 0 ||
            message.owner != GetNetworkId())
            return false;
        params->SetParam(message.paramId, message.value, message.force);
        return true;
    }
    default: return false;
    }
}

void IEnemyBase::SendNetState()
{
    if (!NetworkHelper::IsHlkGameRunning())
        return;
    std::array<uint8_t, kNetStateMessageSize> record{};
    const size_t length = WriteNetState(record.data() + 9, kNetStateBytes);
    // Length 0 means the object has no extra state, so nothing is sent. A shorter state still goes
    // out as a full 59-byte record: 12 written bytes are followed by 38 zeros.
    if (length == 0 || length > kNetStateBytes)
        return;
    record[0] = kNetStateMessage;
    NetBytes::PutU64(record.data() + 1, GetNetworkId());
    NetworkHelper::SendMessage(record.data(), record.size(), false);
}

void IEnemyBase::SendNetValue(int32_t code, int32_t value1, float value2)
{
    if (IsReplica() || !NetworkHelper::IsHlkGameRunning())
        return;
    // Layout: id at byte 0, network id at 1, code at 9, the integer at 13 and the float at 17,
    // which ends at 21.
    std::array<uint8_t, kNetValueMessageSize> record{};
    record[0] = kNetValueMessage;
    NetBytes::PutU64(record.data() + 1, GetNetworkId());
    NetBytes::PutI32(record.data() + 9, code);
    NetBytes::PutI32(record.data() + 13, value1);
    NetBytes::PutF32(record.data() + 17, value2);
    NetworkHelper::SendMessage(record.data(), record.size(), false);
}

void IEnemyBase::SendNetEvent(int32_t kind, float x, float y)
{
    // The integer field carries the bits of x, not its rounded value: 1.0 travels as 0x3F800000.
    // The receiver has to copy the bits back into a float.
    int32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    SendNetValue(kind, bits, y);
}

void IEnemyBase::SaveEnemyState(IByteStream& stream) const
{
    const GameObject* object = GetGameObject();
    const BaseIdentifierItem* identity = object ? object->GetIdentity() : nullptr;
    // Saved through a copy, so an object without an attached identity still writes a record, with
    // id 0, and the stream keeps the same shape. LoadEnemyState must read in this same order.
    BaseIdentifierItem copy(identity ? identity->GetIdentifier() : 0);
    if (identity)
        copy.SetFlag(identity->GetFlag());
    copy.SaveState(stream);
    // The owner -1 is stored as 0xFFFFFFFF, and the cast on loading turns it back into -1.
    FileUtils::WriteRaw32(stream, static_cast<uint32_t>(m_ownerPlayerIndex));
    FileUtils::WriteRaw8(stream, m_removed ? 1 : 0);
}

bool IEnemyBase::LoadEnemyState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (version < SaveVersion::kEnemyIdentity)
        return true;
    // Read into a temporary, so a failed read leaves the object's identity alone. The record is
    // also consumed when there is no game object, which keeps the stream in step.
    BaseIdentifierItem read(0);
    if (!read.LoadState(stream))
        return false;
    if (GameObject* object = GetGameObject())
    {
        if (BaseIdentifierItem* identity = object->GetIdentity())
        {
            identity->SetIdentifier(read.GetIdentifier());
            identity->SetFlag(read.GetFlag());
        }
        else
        {
            auto* fresh = new BaseIdentifierItem(read.GetIdentifier());
            fresh->SetFlag(read.GetFlag());
            object->SetIdentity(fresh);
        }
    }
    if (version < SaveVersion::kEnemyOwnerRemoved)
        return true;
    uint32_t owner = 0;
    uint8_t removed = 0;
    // Both values go to locals first, so a failure here changes neither field. The identity read
    // above has already been applied by then.
    if (!FileUtils::ReadRaw32(stream, owner) || !FileUtils::ReadRaw8(stream, removed))
        return false;
    m_ownerPlayerIndex = static_cast<int32_t>(owner);
    m_removed = removed != 0;
    return true;
}

IEnemyBase* IEnemyBase::Of(GameObject* object)
{
    // Casting const away is allowed here because the caller passed a non-const object.
    return const_cast<IEnemyBase*>(Of(static_cast<const GameObject*>(object)));
}

const IEnemyBase* IEnemyBase::Of(const GameObject* object)
{
    if (!object)
        return nullptr;
    // The object itself is asked before its behaviours, so it wins when both are attackable. Among
    // behaviours, the first in the list wins.
    if (const auto* self = dynamic_cast<const IEnemyBase*>(object))
        return self;
    for (const GameBehaviour* behaviour : object->GetBehaviours())
        if (const auto* found = dynamic_cast<const IEnemyBase*>(behaviour))
            return found;
    return nullptr;
}
