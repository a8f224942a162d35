// Placed items that fall into place, and the grid contact that dropped entities use.
#include "Source/Game/items/DynamicItemEntity.h"

#include "Source/Game/ai/CollideWithGrid.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/RecordIo.h"

#include <algorithm>

// Moves a placed item by its own velocity and acceleration until a vertical grid contact stops it.
// Each Update integrates the motion, handles the water surface, then asks the collision callback
// that DynamicEntity's services hold, installed here during static initialisation, how far the
// item overlaps the grid. Splash and landing share one sound handle, so neither starts while the
// other still plays. Once m_landed is set, only the ItemEntity part of Update runs.
REGISTER_GAME_OBJECT(DynamicItemEntity)

namespace
{
// Dropped entities touch the blocks and the collision objects around their cell.
[[maybe_unused]] const bool s_dropCollideInstalled = (
    DynamicEntity::GetServices().collide =
        [](const World& world, const vec2i& cell, const BBox& box, vec2f& overlap, vec2i& side) {
            // Both outputs start from zero on each call, so values left by the caller cannot pass
            // for an overlap.
            overlap = vec2f(0.0f, 0.0f);
            side = vec2i(0, 0);
            return CollideWithGrid(cell, box, overlap, side, &world, false, nullptr, true);
        },
    true);

constexpr float kItemWaterFactor = 0.125f;
constexpr float kItemBigSplashCells = 2.0f;
constexpr int32_t kItemSplashLayer = 97;

bool ItemSoundPlaying(const Ref<SoundInstance>& sound) { return sound && sound->IsPlaying(); }

// The names are made once: landings and splashes happen many times a second among many drops.
const String& ItemSoundName(bool splash)
{
    static const String kSplash("item_drop_w");
    static const String kLanding("item_default_drop");
    return splash ? kSplash : kLanding;
}

// Without a Sounds instance, keep stays as it was.
void PlayItemSound(const String& name, const vec2f& at, Ref<SoundInstance>& keep)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        keep = sounds->Play(name, at, vec2f(0.0f, 0.0f));
}
} // namespace

DynamicItemEntity::DynamicItemEntity() = default;
DynamicItemEntity::~DynamicItemEntity() = default;

void DynamicItemEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    if (m_landed)
        return;
    World* world = GetWorld();
    const vec2f start = GetTransform()->GetPosition();
    // Water is sampled where the step starts and scales only the acceleration, not the speed
    // already gained: at 400 units and dt 0.05 the item gains 20 dry but 2.5 in water.
    const float k = world && DynamicEntity::IsWaterAt(*world, start) ? kItemWaterFactor : 1.0f;
    if (m_acceleration.x != 0.0f || m_acceleration.y != 0.0f)
        m_velocity = m_velocity + m_acceleration * (dt * k);
    // Positive y points down, so this caps falling only; upward and sideways speeds are not
    // limited.
    m_velocity.y = std::min(m_velocity.y, m_maxFallSpeed);
    const vec2f position = start + m_velocity * dt;
    SetPosition(position);
    m_fallDistance += m_velocity.y * dt;
    if (!world)
        return;
    const IGameWorld* grid = IGameWorld::Of(world);
    const float cellSize = static_cast<float>(grid->GetCellSize() > 0 ? grid->GetCellSize() : 60);
    if (DynamicEntity::IsAtWaterSurface(*world, position))
    {
        Effecter* effects = Effecter::InstanceIfExists();
        // A living splash blocks another one, so an item that stays at the surface does not start
        // an effect every frame. The splash sound depends on the same check.
        if (effects && !effects->IsAlive(m_splashEffect))
        {
            const char* name = m_fallDistance > kItemBigSplashCells * cellSize ? "water_splash_big" : "water_splash";
            m_splashEffect =
                effects->Play(name, &position, false, false, 0.0f, kItemSplashLayer, 0.0f, false, false, 0.0f, 0.0f);
            if (!ItemSoundPlaying(m_impactSound))
                PlayItemSound(ItemSoundName(true), position, m_impactSound);
        }
        // The move is already done, so this cap shapes the next step: with the default limit of
        // 300, the item leaves here at no more than 100.
        m_velocity.y = std::min(m_velocity.y, m_maxFallSpeed / 3.0f);
    }
    else
        m_splashEffect = -1;
    const auto collide = DynamicEntity::GetServices().collide;
    if (!collide)
        return;
    const CellPos cell = grid->PointToCell(position);
    const BBox box(position, GetSizeRect().GetSize(), vec2f(0.5f, 0.5f));
    vec2f overlap(0.0f, 0.0f);
    vec2i side(0, 0);
    // A contact without any overlap is ignored; otherwise it would play the landing sound without
    // moving the item.
    if (!collide(*world, vec2i(cell.x, cell.y), box, overlap, side) || (overlap.x == 0.0f && overlap.y == 0.0f))
        return;
    if (!ItemSoundPlaying(m_impactSound))
        PlayItemSound(ItemSoundName(false), position, m_impactSound);
    // The overlap is pushed back against the contact side: an overlap.y of 3 with side.y 1 gives a
    // move of -3, which is upward.
    const vec2f move(overlap.x * static_cast<float>(-side.x), overlap.y * static_cast<float>(-side.y));
    SetPosition(position + move);
    // A purely sideways correction only shifts the item, and it goes on falling.
    if (move.y != 0.0f)
    {
        m_fallDistance = 0.0f;
        m_landed = 1;
    }
}

void DynamicItemEntity::SaveState(IByteStream& stream)
{
    // The order must match LoadState. The fall distance and the fall speed limit are not part of
    // the record.
    int32_t layer = GetDrawLayer();
    RecordIo::Writer(stream)
        .Byte(m_landed)
        .Float(m_velocity.x)
        .Float(m_velocity.y)
        .Int(layer)
        .Float(m_acceleration.x)
        .Float(m_acceleration.y);
    ItemEntity::SaveState(stream);
}

bool DynamicItemEntity::LoadState(IByteStream& stream)
{
    int32_t layer = 0;
    RecordIo io = RecordIo::Reader(stream);
    if (!io.Byte(m_landed)
             .Float(m_velocity.x)
             .Float(m_velocity.y)
             .Int(layer)
             .Float(m_acceleration.x)
             .Float(m_acceleration.y)
             .Ok())
        return false;
    // The layer is read into a local and applied only once all six fields have been read, so a
    // failed read leaves the draw layer alone.
    SetDrawLayer(layer);
    return ItemEntity::LoadState(stream);
}
