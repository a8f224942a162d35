// Dropped resources in motion and at rest: the fixed-step physics on the block grid, and the
// per-frame logic of lifetime, hatching, revalidation, water and waking.
#include "Source/Game/items/DynamicEntity.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "Source/Game/world/WorldDropChanges.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// Water in a cell comes in five units, bit 0 the lowest.
constexpr int32_t kDropWaterUnits = 5;
// Lies outside the unit bits (mask 0x1F), so tests for water must mask it off.
constexpr uint8_t kDropWaterChangeMark = 0x80;
// How close a colony unit (squared cells) or a magic portal (squared cells) makes a drop known.
constexpr int32_t kDropUnitReach = 5 * 5;
// Compared with a squared distance: 5 and 6 cells off gives 61 and is in reach, 6 and 6 gives 72
// and is not.
constexpr int32_t kDropPortalReach = 8 * 8;
// Breaking throws the pieces at this speed.
constexpr float kDropBreakSpeed = 160.0f;
// A water drop that falls this many cells onto dry ground becomes water.
constexpr float kDropWaterFallCells = 2.0f;
// The splash of a fall deeper than this many cells is the big one; the speed in water.
constexpr float kDropBigSplashCells = 2.0f;
constexpr float kDropWaterSpeed = 100.0f;
constexpr int32_t kDropSplashLayer = 97;

// Falls back to 60 without a world or a positive size, so callers can divide by the result.
float DropCellSize(const World* world)
{
    const int32_t size = world ? world->GetCellSize() : 0;
    return static_cast<float>(size > 0 ? size : 60);
}

// The water unit at the point: its cell and the unit's bit; false outside the grid.
bool DropWaterUnitAt(const World& world, const vec2f& point, const WorldCell*& cell, int32_t& unit)
{
    const CellPos c = world.PointToCell(point);
    cell = world.GetCell(c.x, c.y);
    if (!cell)
        return false;
    const float size = DropCellSize(&world);
    const float local = point.y - static_cast<float>(c.y) * size;
    // Rows grow downward while units count upward, hence the reversal. In a cell of 60, a point 50
    // below the top gives 4 from the top and so unit 0; one 10 below gives unit 4. The clamp holds
    // rounding at the cell's edge within the five units.
    const int32_t fromTop = std::clamp(static_cast<int32_t>(local * kDropWaterUnits / size), 0, kDropWaterUnits - 1);
    unit = kDropWaterUnits - 1 - fromTop;
    return true;
}

bool DropWaterAt(const World& world, const vec2f& point)
{
    const WorldCell* cell = nullptr;
    int32_t unit = 0;
    return DropWaterUnitAt(world, point, cell, unit) && (cell->water & (1u << unit)) != 0;
}

// The unit at the point holds water and the one above it does not.
bool DropAtWaterSurface(const World& world, const vec2f& point)
{
    if (!DropWaterAt(world, point))
        return false;
    // One unit up is 12 in a cell of 60, so from the top unit the test reaches the lowest unit of
    // the cell above. A point outside the grid counts as dry.
    return !DropWaterAt(world, point - vec2f(0.0f, DropCellSize(&world) / kDropWaterUnits));
}

// One unit of water on top of the column at the cell: the lowest free unit of the first cell
// going down that is not full, or the cell itself.
void DropAddWaterUnit(World& world, CellPos cell)
{
    // Goes down while the next cell is inside, open and not full, so the unit lands in the lowest
    // cell it can reach.
    while (world.IsInside(cell.x, cell.y + 1))
    {
        const WorldCell* below = world.GetCell(cell.x, cell.y + 1);
        if (!below || (below->water & 0x1F) == 0x1F || world.IsCellBlockedAt(cell.x, cell.y + 1))
            break;
        ++cell.y;
    }
    WorldCell* c = world.GetCell(cell.x, cell.y);
    if (!c)
        return;
    for (int32_t unit = 0; unit < kDropWaterUnits; ++unit)
        if ((c->water & (1u << unit)) == 0)
        {
            // Water 00011 gains bit 2 and becomes 00111, with the change mark set beside it. A
            // cell that is already full is left as it was.
            c->water = static_cast<uint8_t>(c->water | (1u << unit) | kDropWaterChangeMark);
            break;
        }
    world.WakeWaterAround(cell.x, cell.y);
}

// The names are made once: a landing or a splash happens many times a second among many drops.
void PlayDropSound(const String& name, const vec2f& at, Ref<SoundInstance>* keep)
{
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!sounds)
        return;
    Ref<SoundInstance> sound = sounds->Play(name, at, vec2f(0.0f, 0.0f));
    // The kept handle lets the caller ask later whether the sound is still playing, as
    // PlayLandingSound does.
    if (keep)
        *keep = sound;
}

bool DropSoundPlaying(const Ref<SoundInstance>& sound) { return sound && sound->IsPlaying(); }
} // namespace

// One set of hooks shared by all drops, made on first use and handed out for writing. A hook may
// be unset, so each use tests it first.
DynamicEntity::Services& DynamicEntity::GetServices()
{
    static Services s_services;
    return s_services;
}

bool DynamicEntity::IsWaterAt(const World& world, const vec2f& point) { return DropWaterAt(world, point); }

bool DynamicEntity::IsAtWaterSurface(const World& world, const vec2f& point)
{
    return DropAtWaterSurface(world, point);
}

// The cast lets const methods such as InSolidBlock use GetWorld, while they get back a world they
// cannot change.
const World* DynamicEntity::WorldOrCurrent() const { return const_cast<DynamicEntity*>(this)->GetWorld(); }

bool DynamicEntity::InSolidBlock() const
{
    const World* world = WorldOrCurrent();
    if (!world)
        return false;
    const CellPos c = world->PointToCell(GetTransform()->GetPosition());
    const BlockType* front = world->GetFrontBlock(c.x, c.y);
    return front && !front->through && !front->HasProperty(Prop_door);
}

// Setting m_landed stops FixedUpdate and hands the drop to UpdateLanded, whose next check comes a
// full rest period later. The velocity is left alone here; UpdateLanded clears it.
void DynamicEntity::Rest()
{
    m_landed = 1;
    m_restCheck = kRestCheckSeconds;
    if (World* world = GetWorld())
    {
        const CellPos c = world->PointToCell(GetTransform()->GetPosition());
        world->QueueDynamicCell(c.x, c.y, false);
        NoteDropMoved(*world, *this);
    }
}

// Callers return straight after this, since the drop is no longer to be worked on; the cleared
// first flag also keeps Draw from showing it.
void DynamicEntity::Vanish()
{
    SetFirstFlag(0);
    GameObject::Destroy(this);
}

void DynamicEntity::PlayLandingSound()
{
    // The silent mark is good for one landing. A sound still playing also mutes the next one, so
    // quick bounces do not pile up.
    if (m_silentLanding || DropSoundPlaying(m_impactSound))
    {
        m_silentLanding = 0;
        return;
    }
    static const String kDefaultDrop("item_default_drop");
    static const String kWaterDrop("water_drop");
    static const String kStoneDrop("stone_drop");
    const VoduvResource* resource = VoduvResource::Get(m_resource);
    const String* name = &kDefaultDrop;
    if (resource && resource->HasProperty(Prop_water))
        name = &kWaterDrop;
    else if (resource && resource->HasProperty(Prop_stone))
        name = &kStoneDrop;
    PlayDropSound(*name, GetTransform()->GetPosition(), &m_impactSound);
}

// One step moves the drop, asks the collide hook for an overlap and pushes the drop out of it. The
// contact then ends in one of four ways: it turns to water, breaks, comes to rest or bounces on.
void DynamicEntity::FixedUpdate(float dt)
{
    if (m_landed || IsFlying() || m_captured)
        return;
    World* world = GetWorld();
    // Taken before the move; it scales both gravity and the speed kept after a bounce.
    const float k = world && DropWaterAt(*world, GetTransform()->GetPosition()) ? kWaterFactor : 1.0f;
    if (m_gravity)
        m_velocity = m_velocity + m_acceleration * (dt * k);
    m_velocity.y = std::clamp(m_velocity.y, -kMaxVerticalSpeed, kMaxVerticalSpeed);
    m_previous = GetTransform()->GetPosition();
    m_hasPrevious = 1;
    SetPosition(GetTransform()->GetPosition() + m_velocity * dt);
    // Signed, so rising takes away from the fall. UpdateWaterSurface reads it too, to choose the
    // size of the splash.
    m_fallDistance += m_velocity.y * dt;
    const Services& services = GetServices();
    if (!world || !services.collide)
        return;
    const vec2f position = GetTransform()->GetPosition();
    const CellPos cell = world->PointToCell(position);
    const BBox box(position, GetSizeRect().GetSize(), vec2f(0.5f, 0.5f));
    vec2f overlap(0.0f, 0.0f);
    vec2i side(0, 0);
    // A hit without any overlap counts as no contact, and the drop keeps its new position.
    if (!services.collide(*world, vec2i(cell.x, cell.y), box, overlap, side) ||
        (overlap.x == 0.0f && overlap.y == 0.0f))
        return;
    PlayLandingSound();
    m_silentLanding = 0;
    // Pushes back against the side that was hit: side.y of 1 with an overlap of 4 moves the drop 4
    // up, as y grows downward.
    const vec2f move(overlap.x * static_cast<float>(-side.x), overlap.y * static_cast<float>(-side.y));
    SetPosition(position + move);
    const VoduvResource* resource = VoduvResource::Get(m_resource);
    // Fall distance matters just for a vertical push; touching a wall neither breaks the drop nor
    // resets its fall.
    if (move.y != 0.0f)
    {
        const float cellSize = DropCellSize(world);
        const CellPos at = world->PointToCell(GetTransform()->GetPosition());
        const WorldCell* c = world->GetCell(at.x, at.y);
        // With cells of 60 the fall must reach 120. In a cell that already holds water the drop
        // stays a drop and goes on below.
        if (resource && resource->HasProperty(Prop_water) && m_fallDistance >= kDropWaterFallCells * cellSize && c &&
            (c->water & 0x1F) == 0)
        {
            DropAddWaterUnit(*world, at);
            Vanish();
            return;
        }
        // The limit is in cells: with cells of 60 a fall of 180 is 3, which breaks a resource
        // whose limit is 3 or less.
        if (resource && resource->HasProperty(Prop_break_after_fall) &&
            m_fallDistance / cellSize >= resource->properties.GetFloat(Prop_break_after_fall, 1.0f, 0.0f))
        {
            Break();
            return;
        }
        // Reset after both tests above have read it, so that each bounce starts a new fall.
        m_fallDistance = 0.0f;
    }
    // Without bounce the first contact of any kind lays the drop to rest, even one with a wall;
    // UpdateLanded wakes it if nothing holds it.
    if (!m_bounce)
    {
        Rest();
        return;
    }
    const float f = m_friction * dt;
    const float speed = std::sqrt(m_velocity.x * m_velocity.x + m_velocity.y * m_velocity.y);
    // Friction would take more than the speed that is left, so the drop has run out of motion.
    if (f > speed)
    {
        const CellPos at = world->PointToCell(GetTransform()->GetPosition());
        if (world->IsCellBlockedAt(at.x, at.y + 1))
        {
            Rest();
            return;
        }
        // Nothing under it: kept inside its own column so that it falls on.
        const float cellSize = DropCellSize(world);
        const float half = GetSizeRect().GetWidth() * 0.5f;
        const float left = static_cast<float>(at.x) * cellSize;
        vec2f p = GetTransform()->GetPosition();
        // In column 2 of 60-wide cells, a drop 20 wide is held between 131 and 169: half its width
        // and one more from either side.
        p.x = std::clamp(p.x, left + half + 1.0f, left + cellSize - half - 1.0f);
        if (left + half + 1.0f > left + cellSize - half - 1.0f)
            p.x = left + cellSize * 0.5f;
        SetPosition(p);
    }
    else if (speed > 0.0f)
        m_velocity = m_velocity - m_velocity * (f / speed);
    if (overlap.x != 0.0f)
        m_velocity.x = -m_velocity.x * k;
    // The rebound has a fixed speed, whatever the fall; a hit at or below that speed leaves the
    // vertical velocity as it is. The minus sends the drop away from the side hit.
    if (overlap.y != 0.0f && std::fabs(m_velocity.y) > kBounceSpeed)
        m_velocity.y = kBounceSpeed * k * static_cast<float>(-side.y);
}

// Replaces the drop with its resource's yields at the same place. Without a world or a known
// resource it just vanishes.
void DynamicEntity::Break()
{
    World* world = GetWorld();
    SetFirstFlag(0);
    const VoduvResource* resource = VoduvResource::Get(m_resource);
    if (world && resource)
    {
        const vec2f at = GetTransform()->GetPosition();
        const float size = static_cast<float>(Config::Instance()->resourcesize);
        for (const VoduvResource::Yield& yield : resource->yields)
        {
            // The chance is a percentage, rolled once for the whole yield: at 25 a roll of 0.2
            // gives all its pieces and 0.3 gives none.
            if (Random::Float() * 100.0f > yield.chance)
                continue;
            for (int32_t n = 0; n < yield.count; ++n)
            {
                const VoduvResource* piece = VoduvResource::Get(yield.resource);
                // Gives up this yield alone; the next one is still tried.
                if (!piece)
                    break;
                const VoduvResource* vessel = VoduvResource::Get(piece->linkedResource);
                // Water with no vessel in stock to hold it goes into the grid as one unit per
                // piece instead of becoming a drop.
                if (piece->HasProperty(Prop_water) && (!vessel || vessel->GetStockCount() == 0))
                {
                    DropAddWaterUnit(*world, world->PointToCell(at));
                    continue;
                }
                if (DynamicEntity* made = world->SpawnDroppedResource(yield.resource, at, -1))
                {
                    made->SetSize(size, size);
                    // Pieces fly up at 160 and sideways by chance: a roll of 0.25 gives 80 to the
                    // right, 0.75 gives 80 to the left.
                    made->SetVelocity(vec2f((1.0f - 2.0f * Random::Float()) * kDropBreakSpeed, -kDropBreakSpeed));
                }
            }
        }
    }
    Vanish();
}

// Remote clients create nothing here. Callers clear m_hasSpawn beforehand, so that a drop hatches
// once.
void DynamicEntity::Hatch(const String& kind, bool intoFarm)
{
    if (NetworkHelper::IsRemoteClient() || kind.empty())
        return;
    if (const auto spawn = GetServices().spawnCreature)
        spawn(kind, GetTransform()->GetPosition(), intoFarm);
}

void DynamicEntity::EndOfLife()
{
    const VoduvResource* resource = VoduvResource::Get(m_resource);
    if (m_hatchEnabled && m_hasSpawn && resource && resource->HasProperty(Prop_spawn_hide))
    {
        m_active = 0;
        m_hasSpawn = 0;
        const String kinds = resource->properties.GetString(Prop_spawn);
        // The view points into kinds, which must therefore outlive the loop.
        std::string_view rest(kinds.c_str());
        // Splits at the bars and skips empty parts: "a|b||c" hatches a, b and c.
        while (!rest.empty())
        {
            const size_t bar = rest.find('|');
            const std::string_view kind = rest.substr(0, bar);
            if (!kind.empty())
                Hatch(String(std::string(kind)), true);
            rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        }
    }
    // Reached whether or not anything hatched.
    Vanish();
}

float DynamicEntity::GetFadeAlpha() const
{
    // A lifetime of -1, which Update does not count down, falls under the negative case and stays
    // opaque. With a fade time of 2, a remaining 0.5 gives 0.25.
    if (m_fadeTime <= 0.0f || m_lifeTime < 0.0f || m_lifeTime >= m_fadeTime)
        return 1.0f;
    return std::max(m_lifeTime / m_fadeTime, 0.0f);
}

void DynamicEntity::UpdateRevalidation(float dt)
{
    // A drop that is active, ready and not in overflow needs no check, and its timer stands still.
    if (m_active && m_ready && !m_overflow)
        return;
    m_revalidTimer -= dt;
    if (m_revalidTimer > 0.0f)
        return;
    const World* world = WorldOrCurrent();
    const float period = Config::Instance()->dynamicrevalidtime;
    const Services& services = GetServices();
    // An imp makes the drop active but not ready; the search below still decides whether it is
    // known.
    if (services.anyImp && services.anyImp())
    {
        m_active = 1;
        m_revalidTimer = period;
    }
    if (!world)
        return;
    const CellPos c = world->PointToCell(GetTransform()->GetPosition());
    bool known = services.colonyUnitNear && services.colonyUnitNear(*world, vec2i(c.x, c.y), kDropUnitReach);
    // Portals are searched only if no unit was near, and the first one in reach ends the loop.
    for (size_t i = 0; !known && i < world->GetItemEntities().size(); ++i)
    {
        const ItemEntity* portal = world->GetItemEntities()[i].Get();
        if (!portal->HasProperty(Prop_magic_portal))
            continue;
        const vec2i d = portal->GetCellPos() - vec2i(c.x, c.y);
        known = d.x * d.x + d.y * d.y <= kDropPortalReach;
    }
    // If neither a unit nor a portal is near and no imp restarted the timer, it stays run down and
    // the search is repeated on the next call.
    if (known)
    {
        m_revalidTimer = period;
        m_active = 1;
        m_ready = 1;
        m_overflow = 0;
    }
}

void DynamicEntity::UpdateLanded(float dt)
{
    // Cleared on every call, ahead of the timer, so a woken drop starts falling from standstill.
    m_velocity = vec2f(0.0f, 0.0f);
    m_restCheck -= dt;
    if (m_restCheck > 0.0f)
        return;
    m_restCheck = kRestCheckSeconds;
    World* world = GetWorld();
    if (!world)
        return;
    const VoduvResource* resource = VoduvResource::Get(m_resource);
    const CellPos c = world->PointToCell(GetTransform()->GetPosition());
    // Inside a solid block nothing hatches; the spawn is kept for a later check.
    if (m_hatchEnabled && m_hasSpawn && resource && !InSolidBlock())
    {
        const int32_t phase = world->GetDayPhase();
        // Any one condition is enough. Rows grow downward, so a row beyond the horizon's lies
        // under it.
        if ((resource->HasProperty(Prop_spawn_night) && phase == 3) ||
            (resource->HasProperty(Prop_spawn_day) && phase == 0) ||
            (resource->HasProperty(Prop_spawn_underground) && c.y > world->GetHorizonRow()))
        {
            m_active = 0;
            m_hasSpawn = 0;
            // Hatched at rest, the creature is wild: no farm takes it.
            Hatch(resource->properties.GetString(Prop_spawn), false);
            Vanish();
            return;
        }
    }
    // Only a drop with collect state 0 may be woken; the others stay landed.
    if (m_collectState != 0)
        return;
    // Wakes when one gravity step would no longer touch anything.
    const Services& services = GetServices();
    if (!services.collide)
        return;
    const float k = DropWaterAt(*world, GetTransform()->GetPosition()) ? kWaterFactor : 1.0f;
    // Speed gained in dt, moved for dt: an acceleration of 600 at 0.02 seconds probes 0.24
    // further. The drop itself is not moved.
    const vec2f step = m_acceleration * (dt * dt * k);
    const vec2f position = GetTransform()->GetPosition() + step;
    const BBox box(position, GetSizeRect().GetSize(), vec2f(0.5f, 0.5f));
    vec2f overlap(0.0f, 0.0f);
    vec2i side(0, 0);
    // FixedUpdate takes the drop over again from its next step.
    if (!services.collide(*world, vec2i(c.x, c.y), box, overlap, side) || (overlap.x == 0.0f && overlap.y == 0.0f))
        m_landed = 0;
}

void DynamicEntity::UpdateWaterSurface()
{
    World* world = GetWorld();
    if (!world)
        return;
    const vec2f at = GetTransform()->GetPosition();
    if (!DropAtWaterSurface(*world, at))
    {
        // Forgetting the effect lets the next arrival at a surface start a new splash.
        m_splashEffect = -1;
        return;
    }
    Effecter* effects = Effecter::InstanceIfExists();
    // While the splash is alive no second one starts, though the drop may stay at the surface for
    // many frames.
    if (effects && !effects->IsAlive(m_splashEffect))
    {
        const bool big = m_fallDistance > kDropBigSplashCells * DropCellSize(world);
        m_splashEffect = effects->Play(big ? "water_splash_big" : "water_splash", &at, false, false, 0.0f,
                                       kDropSplashLayer, 0.0f, false, false, 0.0f, 0.0f);
        // Shares m_impactSound with the landing sound, so the two do not overlap.
        if (m_splashSound && !DropSoundPlaying(m_impactSound))
        {
            static const String kWaterSplash("item_drop_w");
            PlayDropSound(kWaterSplash, at, &m_impactSound);
        }
    }
    // Limits sinking only; rising speeds are negative and pass unchanged.
    if (m_velocity.y > kDropWaterSpeed)
        m_velocity.y = kDropWaterSpeed;
}

// Timers and lifetime come first, then knowledge, then place. Steps that may end the drop return
// at once, so nothing later runs on a destroyed one.
void DynamicEntity::Update(float dt)
{
    if (GetThirdFlag() != 0)
        return;
    Entity::Update(dt);
    UpdateFlight(dt);
    UpdateOwnerMarker(dt);
    if (m_collectGuard > 0.0f)
        m_collectGuard -= dt;
    // Exactly -1 means no limit; any other value counts down.
    if (GetFirstFlag() != 0 && m_lifeTime != -1.0f)
    {
        m_lifeTime -= dt;
        if (m_lifeTime <= 0.0f)
        {
            EndOfLife();
            return;
        }
    }
    if (m_fresh > 0.0f)
        m_fresh -= dt;
    UpdateGlowEffect();
    // A collector that gave up loses its claim; without the hook the claim stays.
    if (GameObject* collector = m_claimant.Get())
        if (const auto gaveUp = GetServices().collectorGaveUp; gaveUp && gaveUp(collector))
            m_claimant.Set(nullptr);
    UpdateRevalidation(dt);
    World* world = GetWorld();
    if (!world)
        return;
    const CellPos c = world->PointToCell(GetTransform()->GetPosition());
    // Past the left edge or below the last row the drop is gone.
    if (c.x < 0 || c.y >= world->GetHeight())
    {
        Vanish();
        return;
    }
    if (InSolidBlock())
    {
        // Clearing m_active keeps this from repeating: a buried drop that wakes again falls on,
        // unless revalidation has made it active in between.
        if (!m_landed && m_active)
        {
            m_active = 0;
            Rest();
        }
    }
    else if (const BlockType* front = world->GetFrontBlock(c.x, c.y); front && front->HasProperty(Prop_sea_water))
    {
        m_active = 0;
        // Rest comes before Vanish because it reports the cell and the move to the world while the
        // drop still exists.
        Rest();
        Vanish();
        return;
    }
    // A drop at rest gets the periodic checks; one in motion is tested for splashing instead.
    if (m_landed)
        UpdateLanded(dt);
    else
        UpdateWaterSurface();
}
