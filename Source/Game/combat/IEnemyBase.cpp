// Where an attackable object stands: through the game object that is it or carries it.
#include "Source/Game/combat/IEnemyBase.h"

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <typeinfo>

namespace
{
// How the objects of one dynamic type reach their game object. In an object of a given type the
// attackable part, the game object part and the behaviour part lie at fixed distances from each
// other (none of them is a virtual base), so the answer of the two casts, made once per type, holds
// for every object of that type.
struct GameObjectRoute
{
    enum Kind : uint8_t
    {
        kNone,
        kSelf,
        kBehaviour
    };
    const std::type_info* type = nullptr;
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
        return behaviour->GetOwner();
    }
    route.kind = GameObjectRoute::kNone;
    return nullptr;
}

// The routes of the types met so far, per thread (the registry's queries ask this of every entry,
// many times a frame; the casts through the deep creature classes are slow). Open addressing on
// the type's address; once full, further types take the casts each time.
constexpr size_t kRouteSlots = 64;
thread_local std::array<GameObjectRoute, kRouteSlots> t_routes{};
} // namespace

const GameObject* IEnemyBase::GetGameObject() const
{
    const std::type_info* type = &typeid(*this);
    const size_t start = (reinterpret_cast<uintptr_t>(type) >> 4) & (kRouteSlots - 1);
    GameObjectRoute* empty = nullptr;
    for (size_t probe = 0; probe < kRouteSlots; ++probe)
    {
        GameObjectRoute& route = t_routes[(start + probe) & (kRouteSlots - 1)];
        if (route.type == type)
        {
            const char* at = reinterpret_cast<const char*>(this) + route.offset;
            switch (route.kind)
            {
            case GameObjectRoute::kSelf: return reinterpret_cast<const GameObject*>(at);
            case GameObjectRoute::kBehaviour: return reinterpret_cast<const GameBehaviour*>(at)->GetOwner();
            case GameObjectRoute::kNone: return nullptr;
            }
        }
        if (!route.type)
        {
            empty = &route;
            break;
        }
    }
    GameObjectRoute found;
    const GameObject* object = CastToGameObject(this, found);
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
    if (!object)
        return std::numeric_limits<int64_t>::max();
    const vec2i& own = object->GetTransform()->GetCell();
    const int64_t dx = static_cast<int64_t>(own.x) - cell.x;
    const int64_t dy = static_cast<int64_t>(own.y) - cell.y;
    return dx * dx + dy * dy;
}
