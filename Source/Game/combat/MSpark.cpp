// The spark's strike, chain, strip and creation record.
#include "Source/Game/combat/MSpark.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Color3i.h"

#include <algorithm>
#include <cmath>

// Turns one spell template into a short-lived lightning entity. Strike creates it, aims it, gives
// it a countdown and damages the target at once; Chain repeats Strike on the targets that
// FindNextTarget picks. From then on the entity shows the hit: Update creates and ages the strip
// and removes the spark when the base countdown ends, DrawImage stretches the strip between both
// ends, and the light follows the target. The spawn record carries target and countdown but no
// damage.
REGISTER_GAME_OBJECT(MSpark)

namespace
{
// The spark's light: one cell of reach, full strength, white.
constexpr int32_t kSparkLightRange = 1;
constexpr float kSparkLightIntensity = 1.0f;
// Where the fields of the creation record lie.
constexpr size_t kSparkTargetAt = 0;
constexpr size_t kSparkCountdownAt = 8;
constexpr size_t kSparkPaddingAt = 12;

// Falls back to CurrentWorld when the object is null, has no game object or its game object has no
// world, so Strike still has to test the target itself.
World* WorldOf(IEnemyBase* object)
{
    GameObject* body = object ? object->GetGameObject() : nullptr;
    return body && body->GetWorld() ? body->GetWorld() : CurrentWorld;
}

// The casts drop the fraction: with cells of 60 units, a point at x 130 gives 2.17 and so cell 2.
CellPos CellOf(const vec2f& point, int32_t cellSize)
{
    const float size = static_cast<float>(cellSize);
    return CellPos{static_cast<int32_t>(point.x / size), static_cast<int32_t>(point.y / size)};
}
} // namespace

MSpark::MSpark() : DLight(kSparkLightRange, kSparkLightIntensity, Color3i(255, 255, 255), true) {}

bool MSpark::Strike(const vec2f& from, IEnemyBase* target, Item* spell, IEnemyBase* attacker, bool withSound,
                    float factor)
{
    World* world = WorldOf(target);
    if (!world || !spell || !target)
        return false;
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!cells)
        return false;
    // The factory works in whole cells, so the spark first stands at a cell and is moved to the
    // exact point below. A null entity fails the cast too, which lets one test cover both
    // failures.
    ItemEntity* entity = CreateAt(*world, spell, CellOf(from, cells->GetCellSize()));
    auto* spark = dynamic_cast<MSpark*>(entity);
    if (!spark)
    {
        // A template that makes another class is no spark: it does not stay.
        if (entity)
            entity->Vanish();
        return false;
    }
    spark->SetTarget(target);
    spark->GetTransform()->SetPosition(from);
    // Without this the countdown would stay at kNoCountdown, which the base Update does not count
    // down, and the spark would never be done.
    spark->SetCountdown(kStrikeSeconds);
    if (withSound)
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(String("tesla"), from, vec2f(0.0f, 0.0f));
    // The sign of "healt" is dropped, so a template may give the damage as a negative number: -20
    // with a factor of 0.8 deals 16. The default of -1 deals 1 x factor.
    const float damage = spell->properties.GetFloat(Prop_healt, 0.0f, kDefaultDamage);
    target->ApplyDamage(attacker, std::fabs(damage) * factor, kDamageKind);
    return true;
}

bool MSpark::Chain(const vec2f& from, IEnemyBase* first, Item* spell, IEnemyBase* attacker, int32_t jumps,
                   int32_t radius, float factor)
{
    // Holds everything struck so far, so that no target is picked twice. The search only compares
    // these pointers and does not follow them, so an entry may outlive its object.
    std::vector<IEnemyBase*> hit{first};
    if (!Strike(from, first, spell, attacker, true, factor))
        return false;
    if (jumps <= 1)
        return true;
    vec2f point = first->GetPosition();
    // Starts at 1 because the first strike already used one jump: with jumps 3 and a factor of 1,
    // the strengths are 1, 0.8 and 0.64.
    for (int32_t step = 1; step < jumps; ++step)
    {
        IEnemyBase* next = FindNextTarget(point, radius, hit, spell);
        // Neither the point, the list nor the factor changes here, so the steps left repeat the
        // same search with the strength unreduced.
        if (!next)
            continue;
        factor *= kChainFalloff;
        Strike(point, next, spell, attacker, false, factor);
        hit.push_back(next);
        // The strike may have destroyed it: its position is read only while it is registered.
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        // When the struck object is gone the point stays where it was, and the next jump starts
        // from the previous position.
        if (registry && registry->Contains(next))
            point = next->GetPosition();
    }
    return true;
}

// Works in two stages: the quadtree gives a rough set around the centre of the point's cell, then
// each candidate is filtered and measured from the exact point. It searches CurrentWorld, whereas
// Strike takes the world of its target.
IEnemyBase* MSpark::FindNextTarget(const vec2f& point, int32_t radius, const std::vector<IEnemyBase*>& hit, Item* spell)
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    World* world = CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!tree || !spell || !cells)
        return nullptr;
    const int32_t cellSize = cells->GetCellSize();
    const float size = static_cast<float>(cellSize);
    const CellPos from = CellOf(point, cellSize);
    const vec2f centre((static_cast<float>(from.x) + 0.5f) * size, (static_cast<float>(from.y) + 0.5f) * size);
    QuadTrees::QuadTree::PointList found;
    tree->QueryRadius(centre, static_cast<float>(radius) * size, found, kCreatureLayer);
    const std::vector<int32_t>& codes = spell->properties.FindValue(Prop_creature).kinds;
    // Squared, to compare with DistanceSqTo without a root: a radius of 3 cells of 60 units gives
    // 180 x 180 = 32400. The test is needed besides the query because the query circle is centred
    // on the cell, not on the point.
    const float reach = static_cast<float>(radius) * static_cast<float>(radius) * size * size;
    IEnemyBase* best = nullptr;
    float bestDistance = 0.0f;
    for (QuadTrees::IQuadTreePoint* entry : found)
    {
        auto* transform = dynamic_cast<Transform*>(entry);
        GameObject* object = transform ? transform->GetOwner() : nullptr;
        IEnemyBase* candidate = object ? IEnemyBase::Of(object) : nullptr;
        if (!candidate || !candidate->IsAnyTypeInList(codes) || !candidate->IsAlive() || candidate->IsPenned() ||
            std::find(hit.begin(), hit.end(), candidate) != hit.end())
            continue;
        const float d = candidate->DistanceSqTo(point);
        // A candidate within one unit of the point skips both the reach and the sight test.
        if (d > 1.0f)
        {
            const vec2i at = candidate->GetCell();
            if (d > reach || !HasCellLineOfSight(world, from, CellPos{at.x, at.y}))
                continue;
        }
        // The strict comparison keeps the first one found when two are equally near.
        if (!best || d < bestDistance)
        {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

// The strip is made on the first update, not in Strike, so a spark set up from a spawn record gets
// one too. It is made before the base counts down and therefore receives the full countdown as its
// life.
void MSpark::Update(float dt)
{
    if (!m_strip)
        m_strip = Ref<SparkEffect>(new SparkEffect(GetCountdown()));
    else
        m_strip->Update(dt);
    MTimeredSpell::Update(dt);
    if (IsDone())
        MarkRemoved();
}

bool MSpark::LoadState(IByteStream& stream)
{
    // The whole record is read although the spark is dropped, so that the stream stands behind it
    // for whatever is read next. The removal happens even when the read fails.
    const bool ok = MTimeredSpell::LoadState(stream);
    MarkRemoved();
    return ok;
}

bool MSpark::IsInView() const
{
    const IEnemyBase* target = GetTarget();
    return Frustum::IsPointVisibleNow(GetTransform()->GetPosition()) ||
           (target && Frustum::IsPointVisibleNow(target->GetPosition()));
}

void MSpark::DrawImage(float dx, float dy, int32_t index)
{
    (void)index;
    const IEnemyBase* target = GetTarget();
    // There is no strip before the first Update, and the target may be none, for instance after a
    // record with an unknown id.
    if (!target || !m_strip || !IsInView())
        return;
    const float zoom = Scale::GetZoom();
    const vec2f offset(dx, dy);
    // The offset is in world units and is added before the zoom: position 100, offset 10 and zoom
    // 2 give 220.
    m_strip->Draw((GetTransform()->GetPosition() + offset) * zoom, (target->GetPosition() + offset) * zoom, zoom);
}

size_t MSpark::WriteSpawnData(uint8_t* out, size_t maxSize) const
{
    // All or nothing: a buffer that is too small is left untouched.
    if (!out || maxSize < kSpawnDataSize)
        return 0;
    const IEnemyBase* target = GetTarget();
    NetBytes::PutU64(out + kSparkTargetAt, target ? target->GetNetworkId() : 0);
    NetBytes::PutF32(out + kSparkCountdownAt, GetCountdown());
    // Written out so that the last four bytes do not carry whatever the buffer held before.
    NetBytes::PutI32(out + kSparkPaddingAt, 0);
    return kSpawnDataSize;
}

bool MSpark::ReadSpawnData(const uint8_t* data, size_t size)
{
    // Size and countdown are both checked before the first setter runs, so a refused record leaves
    // the spark as it was.
    if (!data || size < kSpawnDataSize)
        return false;
    const float countdown = NetBytes::GetF32(data + kSparkCountdownAt);
    // A countdown that is no finite number would keep the spark forever.
    if (!std::isfinite(countdown))
        return false;
    SetCountdown(countdown);
    const uint64_t id = NetBytes::GetU64(data + kSparkTargetAt);
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    SetTarget(id != 0 && registry ? registry->FindById(id) : nullptr);
    return true;
}

// The light asks for its cell here. A target answers with its own cell, so the passed cell size
// plays no part.
vec2i MSpark::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    const IEnemyBase* target = GetTarget();
    return target ? target->GetCell() : GetCellPos();
}

vec2f MSpark::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    const IEnemyBase* target = GetTarget();
    return target ? target->GetPosition() : GetTransform()->GetPosition();
}
