// The explosion spell: its cast, its fuse and its blast, and the sweep of built blocks.
#include "Source/Game/combat/MExplosion.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <cmath>
#include <vector>

REGISTER_GAME_OBJECT(MExplosion)

namespace
{
// The smoke of the cast: its effect, life and layer.
constexpr const char* kSmokeEffect = "battle_smoke1";
constexpr float kSmokeSeconds = 2.0f;
constexpr int32_t kSmokeLayer = 97;
// The camera shake of the blast: frequency, amplitude and seconds.
constexpr float kShakeFrequency = 15.0f;
constexpr float kShakeAmplitude = 25.0f;
constexpr float kShakeSeconds = 0.3f;

// The spell takes its place in the table of casts by kind at program start.
const bool kExplosionCastRegistered = (SpellCasts::Register(Prop_magic_explosion, &MExplosion::Cast), true);

vec2f CellCentre(const CellPos& cell, int32_t cellSize)
{
    const float size = static_cast<float>(cellSize);
    return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
}

// Whether the box of a placed entity of the world covers the cell. The spell itself stands at its
// cell without shielding it, and an entity already broken shields nothing.
bool IsCoveredByEntity(const World& world, const CellPos& cell, const ItemEntity* spell)
{
    const vec2i at(cell.x, cell.y);
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity.Get() != spell && !entity->IsFinished() && entity->ContainsCell(at))
            return true;
    return false;
}
} // namespace

bool MExplosion::Cast(World& world, const CellPos& cell, Item* spell)
{
    (void)kExplosionCastRegistered;
    if (!spell || world.IsCellHidden(cell))
        return false;
    ItemEntity* entity = world.CreateItemEntity(spell, cell, nullptr, -1);
    auto* explosion = dynamic_cast<MExplosion*>(entity);
    if (!explosion)
    {
        // A template that makes another class is no explosion: it does not stay.
        if (entity)
            entity->Vanish();
        return false;
    }
    if (++s_casts >= kAchievementCasts)
        StoreAchievements::SetAchievement(StoreAchievements::kExplosionsAchievement);
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f position = explosion->GetTransform()->GetPosition();
        effects->Play(kSmokeEffect, &position, false, false, kSmokeSeconds, kSmokeLayer, 0.0f, false, false, 0.0f,
                      0.0f);
    }
    explosion->SetCountdown(kFuseSeconds);
    return true;
}

void MExplosion::Update(float dt)
{
    MTimeredSpell::Update(dt);
    if (!IsRemoveMarked() && IsDone())
    {
        Explode();
        MarkRemoved();
    }
}

void MExplosion::DrawImage(float dx, float dy, int32_t index) { (void)dx, (void)dy, (void)index; }

void MExplosion::Explode()
{
    World* world = GetWorld();
    if (!world)
        return;
    const vec2i& own = GetCellPos();
    const CellPos centreCell{own.x, own.y};
    const vec2f centre = CellCentre(centreCell, world->GetCellSize());
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("spell_explosion"), centre, vec2f(0.0f, 0.0f));
    if (IGameCamera* camera = IGameCamera::Get())
        camera->GetCameraAnimation().AddAnimation(new AniShake(kShakeFrequency, kShakeAmplitude, kShakeSeconds, 0));

    const Item* item = GetItem();
    const int32_t radius =
        static_cast<int32_t>(item ? item->properties.GetFloat(Prop_radius, 0.0f, kDefaultRadius) : kDefaultRadius);
    std::vector<CellPos> disc;
    RasterizeCircle(centreCell, radius, disc);
    const size_t dropsBefore = world->GetDroppedEntities().size();

    for (const CellPos& cell : disc)
    {
        if (!world->IsInside(cell) || IsCoveredByEntity(*world, cell, this))
            continue;
        if (const int32_t front = world->GetFrontBlockIndex(cell.x, cell.y); front >= 0)
            world->CrashBlock(cell.x, cell.y, front, 0, 0, false, true);
        if (const int32_t back = world->GetBackBlockIndex(cell.x, cell.y); back >= 0)
            world->CrashBlock(cell.x, cell.y, back, 0, 0, false, true);
        // Indexed: a crash may change the list.
        const vec2i at(cell.x, cell.y);
        for (size_t i = 0; i < world->GetItemEntities().size(); ++i)
        {
            ItemEntity* entity = world->GetItemEntities()[i].Get();
            if (entity == this || entity->IsRemoveMarked() || entity->IsFinished() || entity->GetCellPos() != at)
                continue;
            auto* attackable = dynamic_cast<IEnemyBase*>(entity);
            if (attackable && entity->HasProperty(kSturdyEntityProperty))
                attackable->SetCurrentHealth(attackable->GetHealth() * kSturdyHealthFactor);
            else if (entity->IsRemovable())
            {
                entity->MarkRemoved();
                // The world breaks it so that it drops what it is made of.
                world->CrashBlock(cell.x, cell.y, -1, 0, entity->GetIdentifier(), false, true);
            }
        }
    }

    const std::vector<Ref<DynamicEntity>>& drops = world->GetDroppedEntities();
    for (size_t i = dropsBefore; i < drops.size(); ++i)
    {
        const vec2f away = drops[i]->GetTransform()->GetPosition() - centre;
        const float length = std::sqrt(away.x * away.x + away.y * away.y);
        // A drop at the very centre has no direction to fly in.
        drops[i]->SetVelocity(length > 0.0f ? away * (kDropSpeed / length) : vec2f(0.0f, 0.0f));
    }

    const float attack =
        std::max(item ? item->properties.GetFloat(Prop_attack, 0.0f, kDefaultAttack) : kDefaultAttack, 0.0f);
    const int64_t reach = static_cast<int64_t>(radius) * radius;
    // A copy: damage may change the registry.
    const std::vector<IEnemyBase*> registered = EnemyManager::Instance()->GetActive();
    for (IEnemyBase* target : registered)
    {
        if (!dynamic_cast<Battle*>(target) || target->CellDistanceSqTo(own) > reach)
            continue;
        target->ApplyDamage(nullptr, std::min(target->GetHealth() * 0.5f, attack), 0);
    }
}

void MExplosion::CrashBuiltBlocks(const CellPos& centre, int32_t radius, World& world, const ItemEntity* spell)
{
    std::vector<CellPos> disc;
    if (radius == 1)
        disc.push_back(centre);
    else
        RasterizeCircle(centre, radius, disc);
    for (const CellPos& cell : disc)
        if (world.IsInside(cell) && world.TestCellFlags(cell.x, cell.y, CellFlags::kBuilt) &&
            !IsCoveredByEntity(world, cell, spell))
            world.CrashBlock(cell.x, cell.y, -1, 0, 0, false, true);
}
