// Dropped resources: their save record, the glow effect and the owner marker's time.
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/GameSession.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sprite.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldDropChanges.h"
#include "core/BBox.h"
#include "core/FileUtils.h"
#include "core/KeptList.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Gives 0 for a missing world and for an index outside the list, -1 included. ResourceByHash takes
// 0 as "none", so an invalid index goes through a save without matching a definition.
uint32_t ResourceHash(const World* world, int32_t index)
{
    if (!world || index < 0 || static_cast<size_t>(index) >= world->GetResources().size())
        return 0;
    return world->GetResources()[static_cast<size_t>(index)].name.Hash();
}

// The recipe side of the same pairing: a drop without a recipe (-1) is written as 0, and
// RecipeByHash turns that back into -1.
uint32_t RecipeHash(World* world, int32_t index)
{
    if (!world || index < 0 || static_cast<size_t>(index) >= world->GetRecipes().size())
        return 0;
    return world->GetRecipes()[static_cast<size_t>(index)].name.Hash();
}

// The index of the resource whose name has the hash; -1 for none and for hash 0.
int32_t ResourceByHash(const World* world, uint32_t hash)
{
    if (!world || hash == 0)
        return -1;
    for (const VoduvResource& r : world->GetResources())
        if (r.name.Hash() == hash)
            return r.index;
    return -1;
}

// A linear search that returns the position in the list, which is what RecipeHash takes as its
// index. The first of several equal hashes wins.
int32_t RecipeByHash(World* world, uint32_t hash)
{
    if (!world || hash == 0)
        return -1;
    const std::vector<Recipe>& recipes = world->GetRecipes();
    for (size_t i = 0; i < recipes.size(); ++i)
        if (recipes[i].name.Hash() == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// The exchange's resource packs are dropped entities of the resource "resource_pack".
constexpr float kPackSide = 30.0f;
// The upward speed of a new pack; Launch also draws its sideways share from this value.
constexpr float kPackToss = 100.0f;
constexpr float kPackFade = 1.0f;

// Returns null when there is no current world, no pack resource or no spawned entity. The pack
// comes back empty: its units are put in separately through the fillPack service.
DynamicEntity* MakeCargoPack(int32_t state, const vec2f& point)
{
    World* world = CurrentWorld;
    if (!world)
        return nullptr;
    const int32_t resource = world->FindResourceIndex(HashString("resource_pack"));
    if (resource < 0)
        return nullptr;
    DynamicEntity* pack = world->SpawnDroppedResource(resource, point, -1);
    if (!pack)
        return nullptr;
    pack->SetPosition(point);
    // The base call is deliberate: DynamicEntity::SetSize would fit the box to the picture's
    // shape, while a pack is to be a 30 by 30 square.
    pack->Entity::SetSize(kPackSide, kPackSide);
    pack->Launch(kPackToss);
    // A pack's state keeps the scans for free drops away from it.
    pack->SetCollectState(state);
    return pack;
}

// Hands the units of a pack back to the caller: those of an import pack are appended to returns,
// those of an export pack to refunds. A pack in another state is left untouched.
void CancelCargoPack(DynamicEntity* pack, std::vector<int32_t>& returns, std::vector<int32_t>& refunds)
{
    const int32_t state = pack->GetCollectState();
    if (state != HLK_CargoController::kImportPack && state != HLK_CargoController::kExportPack)
        return;
    std::vector<int32_t>& to = state == HLK_CargoController::kImportPack ? returns : refunds;
    to.insert(to.end(), pack->GetContents().begin(), pack->GetContents().end());
    // CountUnitsInPacks selects packs by this state, so the contents may stay in the fading pack
    // without being counted under its former state.
    pack->SetCollectState(HLK_CargoController::kCancelledPack);
    // A lifetime of 0 plus the fade of 1 gives 1 second, all of it spent fading.
    pack->SetLifeTime(0.0f, kPackFade);
}

// The initialiser exists for its side effects: the comma operators install the three functions
// during static initialisation, and the final true merely gives the constant a value.
[[maybe_unused]] const bool s_cargoPacksInstalled = (
    HLK_CargoController::GetServices().makePack = MakeCargoPack,
    HLK_CargoController::GetServices().fillPack =
        [](DynamicEntity* pack, std::vector<int32_t> units) { pack->SetContents(std::move(units)); },
    HLK_CargoController::GetServices().cancelPack = CancelCargoPack, true);

// The exchange's units lying in the running world's packs of the state.
int32_t CountUnitsInPacks(int32_t state, int32_t resource)
{
    // A negative resource counts every unit. For a pack holding 4, 4 and 7, resource 4 adds 2 and
    // resource -1 adds 3.
    const World* world = CurrentWorld;
    if (!world)
        return 0;
    int32_t count = 0;
    for (const Ref<DynamicEntity>& entity : world->GetDroppedEntities())
    {
        if (!entity || entity->GetCollectState() != state)
            continue;
        const std::vector<int32_t>& contents = entity->GetContents();
        count += resource < 0 ? static_cast<int32_t>(contents.size())
                              : static_cast<int32_t>(std::count(contents.begin(), contents.end(), resource));
    }
    return count;
}

// Installed in the same way as the pack services above, by a comma expression evaluated at
// start-up.
[[maybe_unused]] const bool s_packCountInstalled =
    (HLK_ImportResourcesManager::GetTransitSources().inPacks = CountUnitsInPacks, true);

// The room a dropped item's list of dwarves that cannot reach it takes at once: a colony's worth,
// so that the list seldom grows while the dwarves fail one after the other.
constexpr size_t kUnreachableRoom = 64;
// The lists of items that went, kept for the next items that no dwarf could reach (at most this
// many).
constexpr size_t kKeptUnreachableLists = 256;

// Declared without a body because it serves purely as a template argument, which keeps this
// shelf's type apart from other shelves of integer lists.
struct UnreachableListsTag;
using UnreachableListShelf = ThreadListShelf<std::vector<int32_t>, kKeptUnreachableLists, UnreachableListsTag>;

// The result can be null, so each user tests it and then does without the shelf.
std::vector<std::vector<int32_t>>* UnreachableLists() { return UnreachableListShelf::Lists(); }

// The kept lists a new item leaves on the shelf at least: the items that no dwarf reaches between
// two drops take them.
constexpr size_t kSpareUnreachableLists = 16;
// The collectors waiting for it that a new item has room for, and the kept blocks of waiting
// collectors' references a new item leaves at least.
constexpr size_t kWaitingRoom = 4;
constexpr size_t kSpareWaitingRefs = 16;
} // namespace

// Besides setting up the drop, the constructor tops up two shared stores, the waiting-reference
// blocks and the unreachable lists, which AddWaiting and AddUnreachableFor draw on later.
DynamicEntity::DynamicEntity(int32_t resource, int32_t recipe) : m_resource(resource), m_recipe(recipe)
{
    SetDrawLayer(kDrawLayer);
    SetLayerMask(4);
    MarkGlowsChanged();
    InitFromResource();
    // Made in the frame of the drop, which makes objects anyway: the refused claims and failed
    // walks of the dwarves in later frames then allocate nothing.
    m_waiting.reserve(kWaitingRoom);
    // Fewer kept blocks of waiting references than the spares: as many references made and let go
    // at once leave that many blocks on the shelf (the kept ones among them come back too).
    if (BlockPool<WaitingRef>::KeptCount() < kSpareWaitingRefs)
    {
        // The references have to be alive together. Made and freed one at a time they would keep
        // reusing a single block, and the shelf would not grow to 16.
        std::array<std::unique_ptr<WaitingRef>, kSpareWaitingRefs> spares;
        for (std::unique_ptr<WaitingRef>& spare : spares)
            spare = std::make_unique<WaitingRef>(nullptr);
    }
    if (std::vector<std::vector<int32_t>>* kept = UnreachableLists())
        while (kept->size() < kSpareUnreachableLists)
        {
            // Each list is stored empty but with room for 64 ids, so taking it in
            // AddUnreachableFor brings the storage along.
            kept->emplace_back();
            kept->back().reserve(kUnreachableRoom);
        }
}

// Depends on m_resource alone, so it has to run again whenever a load may have changed the
// resource; LoadState calls it last for that reason.
void DynamicEntity::InitFromResource()
{
    const VoduvResource* resource = VoduvResource::Get(m_resource);
    m_hasSpawn = resource && resource->HasProperty(Prop_spawn) ? 1 : 0;
    // The owner marker is made on its first need (OwnerMarker); a pack leaves the cargo
    // controller's list when it is destroyed.
}

void DynamicEntity::SetSize(float width, float height)
{
    (void)height;
    // The fallback is a square of the given width, used when there is no definition, no picture
    // that loads, or a picture without a size.
    vec2f size(width, width);
    if (const VoduvResource* resource = VoduvResource::Get(m_resource))
        if (qoMPImage* image = resource->GetImage(0); image && image->Precache())
        {
            const vec2i own = image->GetSize();
            // Scaling by the larger side keeps the shape: a 40 by 20 picture at width 30 gives 30
            // by 15, and a 20 by 40 one gives 15 by 30.
            const float larger = static_cast<float>(std::max(own.x, own.y));
            if (larger > 0.0f)
                size = vec2f(static_cast<float>(own.x) * width / larger, static_cast<float>(own.y) * width / larger);
        }
    Entity::SetSize(size.x, size.y);
}

void DynamicEntity::Launch(float speed)
{
    // The random value is spread over both directions: at speed 100, a value of 0.25 gives 50
    // sideways and 0.75 gives -50. Up is negative y, so the vertical part is the full speed.
    m_velocity = vec2f((1.0f - 2.0f * Random::Float()) * speed, -speed);
    // The physics step does nothing for a landed entity, so the mark must go or the throw would
    // have no effect.
    m_landed = 0;
}

// The fade comes on top of the lifetime: 5 seconds with a fade of 1 store 6 and 1, so the drop
// stays opaque for the first 5. A negative fade counts as 0. Without a world just the times are
// stored.
void DynamicEntity::SetLifeTime(float lifeTime, float fade)
{
    m_lifeTime = lifeTime;
    m_fadeTime = fade > 0.0f ? fade : 0.0f;
    if (fade > 0.0f)
        m_lifeTime += fade;
    if (World* world = GetWorld())
    {
        const CellPos c = world->PointToCell(GetTransform()->GetPosition());
        world->QueueDynamicCell(c.x, c.y, false);
        NoteDropMoved(*world, *this);
    }
}

// Outside a network game, and for the local player's own drop, the owner's time does not matter.
// For others, a time above 0 or exactly -1 refuses the drop.
bool DynamicEntity::CanBePicked() const
{
    if (!GameSession::IsNetworkGame() || NetworkHelper::IsLocalPlayer(m_owner))
        return true;
    return !(m_ownerOnlyTime > 0.0f || m_ownerOnlyTime == -1.0f);
}

// Changes nothing on the entity. It tests the paths that the middles of the top and bottom edges
// took from the previous position to the current one, so a fast drop that passed the box between
// two steps still hits. The width plays no part in this test.
bool DynamicEntity::SweepIntersects(const BBox& box) const
{
    const vec2f& now = GetTransform()->GetPosition();
    // Without an earlier position there is no path to test, so the box centred on the current
    // position is used.
    if (!m_hasPrevious)
        return BBox(now, GetSizeRect().GetSize(), vec2f(0.5f, 0.5f)).Intersects(box);
    const float half = GetSizeRect().GetHeight() * 0.5f;
    return box.IntersectsSegment(m_previous - vec2f(0.0f, half), now - vec2f(0.0f, half)) ||
           box.IntersectsSegment(m_previous + vec2f(0.0f, half), now + vec2f(0.0f, half));
}

void DynamicEntity::SyncPosition(const vec2f& point)
{
    const vec2f& now = GetTransform()->GetPosition();
    const vec2f d = point - now;
    const World* world = GetWorld();
    const bool otherCell = world && !(world->PointToCell(point) == world->PointToCell(now));
    // Squared distances spare the root: an offset of (20, 25) gives 1025, above 900, and moves the
    // drop, while (20, 20) gives 800 and leaves it unless the cell differs. Small differences are
    // ignored so that the drop does not jerk.
    if (d.x * d.x + d.y * d.y > 30.0f * 30.0f || otherCell)
        SetPosition(point);
}

namespace
{
// Little-endian packing of the network records, field by field.
class NetRecordPacker
{
public:
    // Writes without a bounds check: the buffer must have room for all the fields packed into it.
    explicit NetRecordPacker(uint8_t* bytes) : m_bytes(bytes) {}
    void U8(uint8_t v) { m_bytes[m_at++] = v; }
    // The lowest byte goes first whatever the machine's own order is: 0x01020304 becomes 04 03 02
    // 01.
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[m_at++] = static_cast<uint8_t>(v >> (8 * i));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // The low word precedes the high one, which keeps all eight bytes little-endian.
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    // The comma operator fixes the order, x before y; as two function arguments the calls could
    // run in either order.
    void Vec(const vec2f& v) { F32(v.x), F32(v.y); }
    size_t Size() const { return m_at; }

private:
    uint8_t* m_bytes;
    size_t m_at = 0;
};

// The reading counterpart of NetRecordPacker. It does not know the record's length, so callers
// check that before the first read.
class NetRecordUnpacker
{
public:
    explicit NetRecordUnpacker(const uint8_t* bytes) : m_bytes(bytes) {}
    uint8_t U8() { return m_bytes[m_at++]; }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(m_bytes[m_at++]) << (8 * i);
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    uint64_t U64()
    {
        const uint64_t low = U32();
        return low | (static_cast<uint64_t>(U32()) << 32);
    }
    vec2f Vec()
    {
        // Read into a local first, because the order in which constructor arguments are evaluated
        // is not fixed and y could otherwise be read before x.
        const float x = F32();
        return vec2f(x, F32());
    }
    void Skip(size_t n) { m_at += n; }

private:
    const uint8_t* m_bytes;
    size_t m_at = 0;
};
} // namespace

// The order of these calls is the wire format, and ApplyNetState reads in the same order with
// fixed offsets for the two indices. A field added, moved or resized here needs the same change
// there and in kNetStateSize.
std::array<uint8_t, DynamicEntity::kNetStateSize> DynamicEntity::GetNetState() const
{
    std::array<uint8_t, kNetStateSize> bytes{};
    NetRecordPacker p(bytes.data());
    const vec2f size = GetSizeRect().GetSize();
    p.U64(GetIdentifier());
    p.Vec(GetTransform()->GetPosition());
    p.Vec(m_velocity);
    p.Vec(size);
    p.Vec(size);
    p.Vec(m_acceleration);
    p.U8(IsRemoved() ? 1 : 0);
    p.I32(m_collectState);
    p.U8(m_landed);
    p.U8(m_glow);
    p.U8(m_hasSpawn);
    p.U8(m_hatchEnabled);
    p.U8(GetFirstFlag());
    p.I32(m_resource);
    p.I32(m_recipe);
    p.F32(m_lifeTime);
    p.F32(m_fadeTime);
    p.U8(m_netByte);
    p.U8(m_bounce);
    p.U8(m_splashSound);
    p.U8(m_rotateWithVelocity);
    p.F32(m_spin);
    p.I32(m_imageIndex);
    p.U8(m_wakeOnChange);
    p.F32(m_ownerOnlyTime);
    return bytes;
}

// All checks come before the first assignment, so a refused record leaves no half-applied state
// behind.
bool DynamicEntity::ApplyNetState(const uint8_t* bytes, size_t length)
{
    if (!bytes || length != kNetStateSize)
        return false;
    // A record naming a resource or recipe this machine does not have is refused whole.
    const int32_t resource =
        static_cast<int32_t>(bytes[58] | bytes[59] << 8 | bytes[60] << 16 | static_cast<uint32_t>(bytes[61]) << 24);
    const int32_t recipe =
        static_cast<int32_t>(bytes[62] | bytes[63] << 8 | bytes[64] << 16 | static_cast<uint32_t>(bytes[65]) << 24);
    World* world = GetWorld();
    if (!VoduvResource::Get(resource))
        return false;
    // A recipe of -1 means none and passes; another value needs a world whose recipe list contains
    // it.
    if (recipe != -1 && (!world || recipe < 0 || static_cast<size_t>(recipe) >= world->GetRecipes().size()))
        return false;
    NetRecordUnpacker u(bytes);
    // Steps over the identifier and the position, 8 bytes each; neither is applied here.
    u.Skip(16);
    m_velocity = u.Vec();
    const vec2f size = u.Vec();
    const vec2f again = u.Vec();
    Entity::SetSize(size.x, size.y);
    Entity::SetSize(again.x, again.y);
    m_acceleration = u.Vec();
    const uint8_t removed = u.U8();
    m_collectState = u.I32();
    m_landed = u.U8();
    // Goes through SetGlow instead of the field so that the glow generation advances and the world
    // gathers its glowing entities again.
    SetGlow(u.U8() != 0);
    m_hasSpawn = u.U8();
    m_hatchEnabled = u.U8();
    SetFirstFlag(u.U8());
    m_resource = u.I32();
    m_recipe = u.I32();
    m_lifeTime = u.F32();
    m_fadeTime = u.F32();
    // The sender's m_netByte is passed over and this machine keeps its own value; the skip keeps
    // the following fields aligned.
    u.Skip(1);
    m_bounce = u.U8();
    m_splashSound = u.U8();
    m_rotateWithVelocity = u.U8();
    m_spin = u.F32();
    m_imageIndex = u.I32();
    m_wakeOnChange = u.U8();
    m_ownerOnlyTime = u.F32();
    // Done after the whole record is read. An entity already removed is not destroyed a second
    // time, and a removed byte of 0 does not bring one back.
    if (removed && !IsRemoved())
        GameObject::Destroy(this);
    return true;
}

// The short record for a moving drop: identifier, position and velocity take 24 bytes and the
// three flags 3, which makes 27. ApplyNetMotion relies on this order.
std::array<uint8_t, DynamicEntity::kNetMotionSize> DynamicEntity::GetNetMotion() const
{
    std::array<uint8_t, kNetMotionSize> bytes{};
    NetRecordPacker p(bytes.data());
    p.U64(GetIdentifier());
    p.Vec(GetTransform()->GetPosition());
    p.Vec(m_velocity);
    p.U8(m_landed);
    p.U8(IsRemoved() ? 1 : 0);
    p.U8(GetFirstFlag());
    return bytes;
}

bool DynamicEntity::ApplyNetMotion(const uint8_t* bytes, size_t length)
{
    if (!bytes || length != kNetMotionSize)
        return false;
    NetRecordUnpacker u(bytes);
    // As in the state record, the identifier and the position come first and are not applied here.
    u.Skip(16);
    m_velocity = u.Vec();
    m_landed = u.U8();
    const uint8_t removed = u.U8();
    SetFirstFlag(u.U8());
    if (removed && !IsRemoved())
        GameObject::Destroy(this);
    return true;
}

DynamicEntity::~DynamicEntity()
{
    // The list of dwarves that could not reach the item is kept for the next item.
    if (scratch.capacity() > 0)
        if (std::vector<std::vector<int32_t>>* kept = UnreachableLists(); kept && kept->size() < kKeptUnreachableLists)
        {
            // Clearing drops the ids but keeps the capacity, which is what makes the list worth
            // handing on. When the shelf is full the list is simply freed with the entity.
            scratch.clear();
            kept->push_back(std::move(scratch));
        }
    // Called for every drop, not just packs, so that the controller's list does not keep a pointer
    // to an entity that is gone.
    HLK_CargoController::Get().RemovePack(this);
    // The glow is drawn by the entity alone: left running it would never end.
    StopGlowEffect();
    MarkGlowsChanged();
}

void DynamicEntity::OnDestroy()
{
    Entity::OnDestroy();
    MarkGlowsChanged();
}

// Stricter than CanBePicked: a time of -1 is not above 0, so such a drop shows no marker and its
// time does not run down, yet others are still refused.
bool DynamicEntity::IsGuardedForOthers() const
{
    return GameSession::IsNetworkGame() && !NetworkHelper::IsLocalPlayer(m_owner) && m_ownerOnlyTime > 0.0f;
}

// A failed picture is remembered in m_markerFailed, so the load is not tried again each frame.
Sprite* DynamicEntity::OwnerMarker()
{
    if (!m_ownerMarker && !m_markerFailed)
    {
        m_ownerMarker = Ref<Sprite>(new Sprite());
        if (!m_ownerMarker->SetImage(std::string(kOwnerMarkerImage)))
        {
            m_ownerMarker = Ref<Sprite>();
            m_markerFailed = 1;
        }
    }
    return m_ownerMarker.Get();
}

void DynamicEntity::UpdateOwnerMarker(float dt)
{
    if (!IsGuardedForOthers())
        return;
    Sprite* marker = OwnerMarker();
    if (!marker)
        return;
    m_ownerOnlyTime -= dt;
    // The flag lets the fade be added once. With 1.02 seconds left and a step of 0.03 the time
    // falls to 0.99, and the fade starts in that frame.
    if (m_ownerOnlyTime <= kOwnerMarkerFade && !m_markerFading)
    {
        m_markerFading = 1;
        marker->AddAnimation(new AniFadeOut(kOwnerMarkerFade));
    }
    marker->Update(dt);
    // Free for everyone now: this machine has to find the drop again.
    if (m_ownerOnlyTime <= 0.0f)
        m_ready = 0;
}

// The drop's own glow takes precedence over its resource's shine. With neither, a running effect
// is stopped.
void DynamicEntity::UpdateGlowEffect()
{
    const World* world = GetWorld();
    const VoduvResource* resource = world ? world->GetResource(m_resource) : nullptr;
    const char* name = m_glow ? kGlowEffect : (resource && resource->HasProperty(Prop_shine) ? kShineEffect : nullptr);
    if (!name)
    {
        StopGlowEffect();
        return;
    }
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects)
        return;
    const vec2f& position = GetTransform()->GetPosition();
    // A live effect just follows the drop; one that was not started yet or has ended is played
    // anew and its index kept for the next frames.
    if (effects->IsAlive(m_glowEffect))
        effects->SetPosition(m_glowEffect, position);
    else
        // Drawn by the entity itself (Draw), in the light it makes of its own.
        m_glowEffect = effects->Play(name, &position, true, true, 0.0f, kEffectLayer, 0.0f, false, false, 0.0f, 0.0f);
}

// Can be called repeatedly: the index is reset to -1 even when no Effecter exists, and a negative
// index returns at once. The destructor depends on this, as it may run for drops that had no
// effect.
void DynamicEntity::StopGlowEffect()
{
    if (m_glowEffect < 0)
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->StopWithFade(m_glowEffect, 3, static_cast<int32_t>(Effecter::kDefaultExtraTime));
    m_glowEffect = -1;
}

void DynamicEntity::JoinWorldDrops()
{
    if (World* world = GetWorld())
        world->AddDroppedEntity(this);
}

void DynamicEntity::SetGlow(bool glow)
{
    m_glow = glow ? 1 : 0;
    MarkGlowsChanged();
}

// One chain serves both directions, so its order is the save format and writer and reader cannot
// drift apart. The hatch flag and the amount carry a save version.
void DynamicEntity::MoveFields(RecordIo& io)
{
    int32_t drawLayer = GetDrawLayer();
    io.Byte(m_landed).Float(m_velocity.x).Float(m_velocity.y).Float(m_friction);
    io.Byte(m_active).Byte(m_collectBlocked);
    io.Int(m_collectState).Byte(m_glow).Byte(m_wakeOnChange).Int(drawLayer);
    io.Float(m_lifeTime).Float(m_fadeTime);
    io.Byte(m_gravity).Byte(m_bounce).Float(m_spin).Byte(m_rotateWithVelocity);
    io.Float(m_acceleration.x).Float(m_acceleration.y);
    io.Byte(m_ready).Byte(m_hatchEnabled, SaveVersion::kDroppedHatch).Int(m_amount, SaveVersion::kDroppedAmount);
    // The draw layer travels through a local because it is held behind accessors. It is set back
    // just when the stream is still good, so a failed read does not change it.
    if (io.Ok())
        SetDrawLayer(drawLayer);
}

// Definitions are written as name hashes, not indices, so a saved drop still finds its resource
// when the order of the definitions has changed.
void DynamicEntity::SaveState(IByteStream& stream)
{
    World* world = GetWorld();
    RecordIo io = RecordIo::Writer(stream);
    int32_t resourceHash = static_cast<int32_t>(ResourceHash(world, m_resource));
    int32_t recipeHash = static_cast<int32_t>(RecipeHash(world, m_recipe));
    io.Int(resourceHash).Int(recipeHash);
    MoveFields(io);
    int32_t loadMarker = -1;
    int32_t count = static_cast<int32_t>(m_contents.size());
    io.Int(loadMarker).Int(count);
    for (int32_t content : m_contents)
    {
        // A content without a valid definition is written as 0 to keep the count right, and
        // LoadState then leaves it out.
        int32_t hash = static_cast<int32_t>(ResourceHash(world, content));
        io.Int(hash);
    }
    int32_t marker = kRecordMarker;
    io.Int(marker);
    Entity::SaveState(stream);
}

// Reads in SaveState's order. A false return leaves the fields read so far in place, so the entity
// should not be used as though nothing had happened.
bool DynamicEntity::LoadState(IByteStream& stream)
{
    World* world = GetWorld();
    RecordIo io = RecordIo::Reader(stream);
    int32_t resourceHash = 0, recipeHash = 0;
    if (!io.Int(resourceHash).Int(recipeHash).Ok())
        return false;
    if (const int32_t found = ResourceByHash(world, static_cast<uint32_t>(resourceHash)); found >= 0)
        m_resource = found;
    if (const int32_t found = RecipeByHash(world, static_cast<uint32_t>(recipeHash)); found >= 0)
        m_recipe = found;
    MoveFields(io);
    // MoveFields writes m_glow directly, past SetGlow, so the change is reported here.
    MarkGlowsChanged();
    if (!io.Int(m_loadMarker).Ok())
        return false;
    // Files before this version hold no contents list; reading a count from them would swallow the
    // marker that follows.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kDroppedContents)
    {
        int32_t count = 0;
        // The count comes from the file, so it is checked against the stream at 4 bytes per hash
        // before the loop relies on it.
        if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, 4))
            return false;
        m_contents.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t hash = 0;
            if (!io.Int(hash).Ok())
                return false;
            if (const int32_t found = ResourceByHash(world, static_cast<uint32_t>(hash)); found >= 0)
                m_contents.push_back(found);
        }
    }
    int32_t marker = 0;
    if (!io.Int(marker).Ok() || !Entity::LoadState(stream))
        return false;
    InitFromResource();
    return true;
}

void DynamicEntity::SetRandomSpeed()
{
    m_velocity = vec2f(Random::Float() * 160.0f - 80.0f, Random::Float() * 160.0f - 80.0f);
    m_landed = 0;
}

// Starts from wherever the drop is now, so a call during a flight replaces it. The old flight is
// cleared first, which leaves the drop not flying when it is placed at once.
void DynamicEntity::FlyTo(const vec2f& target, float seconds)
{
    m_flightTime = 0.0f;
    m_flightSeconds = 0.0f;
    // Written as a negated comparison so that a NaN duration is also taken as no time at all.
    if (!(seconds > 0.0f))
    {
        SetPosition(target);
        return;
    }
    m_flightFrom = GetTransform()->GetPosition();
    m_flightTo = target;
    m_flightSeconds = seconds;
}

void DynamicEntity::UpdateFlight(float dt)
{
    if (!IsFlying())
        return;
    m_flightTime += dt;
    if (m_flightTime >= m_flightSeconds)
    {
        // A zero length is what IsFlying reads as the end of the flight. The drop is then put
        // exactly on the target, since the last step may overshoot the time.
        m_flightSeconds = 0.0f;
        SetPosition(m_flightTo);
        return;
    }
    // The share of the time flown is the share of the way: 0.5 of 2 seconds gives 0.25, so 25
    // units of a flight of 100.
    const float t = m_flightTime / m_flightSeconds;
    SetPosition(m_flightFrom + (m_flightTo - m_flightFrom) * t);
}

// A null collector is refused because it would equal the target of a reference whose collector has
// gone.
void DynamicEntity::AddWaiting(GameObject* collector)
{
    if (!collector)
        return;
    for (const auto& ref : m_waiting)
        if (ref->target.Get() == collector)
            return;
    m_waiting.push_back(std::make_unique<WaitingRef>(collector));
}

// Returns the collectors in the order they joined. Entries of gone collectors are skipped here but
// stay in m_waiting.
std::vector<GameObject*> DynamicEntity::GetWaiting() const
{
    std::vector<GameObject*> out;
    for (const auto& ref : m_waiting)
        if (ref->target.Get())
            out.push_back(ref->target.Get());
    return out;
}

void DynamicEntity::AddUnreachableFor(int32_t collectorId)
{
    if (IsUnreachableFor(collectorId))
        return;
    // The first dwarf listed takes the storage of a list an item that went left behind.
    if (scratch.capacity() == 0)
    {
        std::vector<std::vector<int32_t>>* kept = UnreachableLists();
        if (kept && !kept->empty())
        {
            scratch = std::move(kept->back());
            kept->pop_back();
        }
        // Covers an empty or absent shelf and a kept list that is too small; with room for 64
        // already there it does nothing.
        scratch.reserve(kUnreachableRoom);
    }
    scratch.push_back(collectorId);
}

bool DynamicEntity::IsUnreachableFor(int32_t collectorId) const
{
    return std::find(scratch.begin(), scratch.end(), collectorId) != scratch.end();
}

// Restarting a running timer moves its start to now, so the full wait begins again.
void DynamicEntity::RestartWaitTimer()
{
    m_waitStart = WorldClock;
    m_waitRunning = 1;
}

float DynamicEntity::GetWaitTimerSeconds() const { return m_waitRunning != 0 ? WorldClock - m_waitStart : 0.0f; }

// Judges by the clock without clearing the flag. For a start at 100, the timer runs up to and
// including 120; at 121 this gives false while GetWaitTimerSeconds still returns 21.
bool DynamicEntity::IsWaitTimerRunning() const
{
    return m_waitRunning != 0 && WorldClock - m_waitStart <= kUnreachableWait;
}
