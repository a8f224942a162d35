// The monster spawn cube's countdown, releases, pruning, effects, icon and record.
#include "Source/Game/races/SpawnCubeEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/qoMPImage.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <memory>

// Releases creatures from a placed cube, one per Release call, until the item's count of living
// ones is reached. Update counts down and switches to the spawn state; the release itself waits
// until the cube is in the active state with its spawn animation playing. Release records the
// network id of what it made, and PruneSpawned drops the ids of the dead, which makes room under
// the limit again. Copies show the teleport effect but create nothing. The item supplies the
// limit, interval, creature kind, icon and animation names, so SetItem has to come before the cube
// can work.
REGISTER_GAME_OBJECT(SpawnCubeEntity)

const HashString SpawnCubeEntity::kSpawnState("spawn");
const HashString SpawnCubeEntity::kActiveState("_active");

namespace
{
constexpr float kCubeLightIntensity = 0.7f;
constexpr int32_t kCubeLightRange = 4;
constexpr float kTeleportLife = 2.0f;
constexpr float kRedLife = 4.0f;
constexpr float kRedEnd = 5.0f;
constexpr float kAppearSeconds = 0.5f;
} // namespace

SpawnCubeEntity::SpawnCubeEntity() : DLight(kCubeLightRange, kCubeLightIntensity, Color3i(255, 0, 0), true)
{
    m_spawned.reserve(8);
}

SpawnCubeEntity::~SpawnCubeEntity() = default;

void SpawnCubeEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    // Without an item the earlier limit and states stay in place.
    if (!item)
        return;
    AddStates(item->states);
    // The cast drops the fraction, so 3.9 allows three creatures. A limit of zero stops Update
    // before its countdown, so such a cube releases nothing.
    m_limit = static_cast<int32_t>(item->properties.GetFloat(Prop_count, 0.0f, 0.0f));
    if (m_limit < 0)
        m_limit = 0;
    // The 64 caps just the storage taken in advance; a limit of 200 still holds, and the list
    // grows as needed.
    m_spawned.reserve(static_cast<size_t>(std::min(m_limit, 64)));
    // Added when the item lacks it, so that a value the item already carries is not overwritten.
    if (!item->properties.HasFlag(Prop_server_entity))
        item->properties.Set(Prop_server_entity, 0, 0);
}

void SpawnCubeEntity::OnPrecached()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
        {
            // The listener belongs to the skeleton's instance and may be called later, so it holds
            // a SafeRef and tests it at each call instead of capturing a bare this. The shared_ptr
            // lets copies of the listener share that one reference.
            auto self = std::make_shared<SafeRef<SpawnCubeEntity>>(this);
            instance->AddSlotListener(
                std::string_view("monster"),
                [self](SpineAnimationEntity::SlotGeom* geom) {
                    if (SpawnCubeEntity* cube = self->Get(); cube && geom)
                        cube->DrawMonsterIcon(*geom);
                },
                true);
        }
    const Item* item = GetItem();
    if (item && item->properties.HasFlag(Prop_time))
    {
        m_spawnInterval = item->properties.GetFloat(Prop_time, 0.0f, 0.0f);
        m_spawnTimer = m_spawnInterval;
    }
}

vec2f SpawnCubeEntity::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return GetTransform()->GetPosition();
}

vec2i SpawnCubeEntity::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    return GetCellPos();
}

bool SpawnCubeEntity::IsSpawnAnimationPlaying() const
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    // A missing skeleton or instance counts as not playing, so a cube without one does not
    // release.
    return instance && instance->GetCurrentAnimationName() == kSpawnAnimation;
}

vec2f SpawnCubeEntity::CellCentre() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float size = static_cast<float>(world ? world->GetCellSize() : 60);
    const vec2i& cell = GetCellPos();
    // Cell (3, 2) with a cell size of 60 gives (210, 150). The 60 also serves as the size while
    // there is no world.
    return vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
}

void SpawnCubeEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    // The media are made by the entity's update; the slot and the first countdown follow once.
    if (!m_precached && PrecacheMedia())
    {
        m_precached = true;
        OnPrecached();
    }
    SyncAnimationState();
    // Sampled before the countdown can change the state, so the update that calls SetState does
    // not release on the strength of that change.
    const bool releasing = GetCurrentState().Hash() == kActiveState.Hash() && IsSpawnAnimationPlaying();
    if (IsCopy())
    {
        if (releasing)
            if (Effecter* effects = Effecter::InstanceIfExists())
            {
                const vec2f centre = CellCentre();
                effects->Play(kTeleportEffect, &centre, false, false, kTeleportLife, kEffectLayer, 0.0f, false, false,
                              0.0f, 0.0f);
            }
        return;
    }
    // At the limit the countdown stands still and goes on from the same value once PruneSpawned
    // has freed a place. The max keeps a negative limit from turning into a huge unsigned number.
    if (m_spawned.size() >= static_cast<size_t>(std::max(m_limit, 0)))
        return;
    m_spawnTimer -= dt;
    if (m_spawnTimer <= 0.0f)
    {
        // Later waits are shorter than the interval: with an interval of 60 and a random 0.5 the
        // timer becomes 60 + 2.5 - 10 = 52.5. A short interval can give a value below zero, which
        // is due again at the next update.
        m_spawnTimer = m_spawnInterval + 5.0f * Random::Float() - 10.0f;
        // A cube still in the spawn state is not switched again, though its timer has been
        // restarted all the same.
        if (GetCurrentState().Hash() != kSpawnState.Hash())
            SetState(kSpawnState);
    }
    if (releasing)
        Release();
}

void SpawnCubeEntity::Release()
{
    const Item* item = GetItem();
    if (!item)
        return;
    const String kind = item->properties.GetString(Prop_spawn);
    // Checked before the effect and the sound, so a cube with no kind to spawn stays quiet.
    if (kind.empty())
        return;
    const vec2f centre = CellCentre();
    if (Effecter* effects = Effecter::InstanceIfExists())
        effects->Play(kTeleportEffect, &centre, false, false, kTeleportLife, kEffectLayer, 0.0f, false, false, 0.0f,
                      0.0f);
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kTeleportSound), centre, vec2f(0.0f, 0.0f));
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    Creature* creature = monsters ? monsters->CreateCreature(kind, GetCellPos(), true, nullptr) : nullptr;
    // The effect and sound have already played by now, but a creature that was not made takes no
    // place under the limit.
    if (!creature)
        return;
    creature->SpawnAppear(kAppearSeconds);
    // The id is kept rather than the pointer, so a creature destroyed elsewhere leaves nothing
    // dangling here.
    m_spawned.push_back(creature->GetNetworkId());
}

void SpawnCubeEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() != kActiveState.Hash())
        return;
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f centre = CellCentre();
        effects->Play(kRedEffect, &centre, false, false, kRedLife, kRedEffectLayer, 0.0f, false, false, 0.0f, kRedEnd);
    }
}

void SpawnCubeEntity::PruneSpawned()
{
    if (IsCopy())
        return;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    for (size_t i = 0; i < m_spawned.size();)
    {
        // An id that is not found counts as dead, and without an EnemyManager that goes for the
        // whole list.
        const IEnemyBase* object = enemies ? enemies->FindById(m_spawned[i]) : nullptr;
        if (object && object->IsAlive())
        {
            ++i;
            continue;
        }
        // The last id fills the gap and i stays, so that it is tested next: 7, 8, 9 with 7 dead
        // becomes 9, 8. The order of the ids carries no meaning.
        m_spawned[i] = m_spawned.back();
        m_spawned.pop_back();
    }
}

void SpawnCubeEntity::DrawMonsterIcon(const SpineAnimationEntity::SlotGeom& geom)
{
    const Item* item = GetItem();
    qoMPImage* image = item && !item->images.empty() ? item->images.front().Get() : nullptr;
    if (!image || !image->Precache())
        return;
    const vec2i own = image->GetSize();
    const float larger = static_cast<float>(std::max(own.x, own.y));
    // Guards the division below against an image without a size.
    if (larger <= 0.0f)
        return;
    // The min lets an image shrink but not grow: one twice as long as kIconSide is halved, a
    // smaller one keeps its size, and the zoom is applied after that. One scale for both axes
    // keeps the proportions.
    const float scale = std::min(1.0f, kIconSide / larger) * Scale::GetZoom();
    const vec2f size(static_cast<float>(own.x) * scale, static_cast<float>(own.y) * scale);
    ::Render::Instance()->PushTexture(GetDrawLayer(), vec2f(geom.x, geom.y) - size * 0.5f, size, false,
                                      image->GetHandle(), false, 0.0f, Color4i(255, 255, 255, 255));
}

IAnimation* SpawnCubeEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String SpawnCubeEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(state) : String();
}

// ---- The record ----

void SpawnCubeEntity::SaveState(IByteStream& stream)
{
    // LoadState reads in this same order: the timer, the state record, then the item record. A
    // change here needs the same change there and a new version test.
    RecordIo::Writer(stream).Float(m_spawnTimer);
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool SpawnCubeEntity::LoadState(IByteStream& stream)
{
    // A file of the project written before the cube had its record holds the placed entity's
    // record alone; the cube then keeps its fresh countdown.
    const int32_t version = FileUtils::GetLoadVersion();
    const bool ownRecord = version < SaveVersion::kSpawnCubeRecordMissing || version >= SaveVersion::kSpawnCubeRecord;
    if (ownRecord)
    {
        float timer = 0.0f;
        // Read into a local, so a failed read leaves the countdown unchanged.
        if (!RecordIo::Reader(stream).Float(timer).Ok())
            return false;
        m_spawnTimer = timer;
        if (!StateEntity::LoadState(stream))
            return false;
    }
    // Read for both kinds of file, since the placed entity's record is present with or without the
    // cube's own.
    return ItemEntity::LoadState(stream);
}
