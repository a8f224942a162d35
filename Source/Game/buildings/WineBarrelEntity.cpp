// The wine barrel's slowed idle, its bottles at the "drop" events, its end and its record.
#include "Source/Game/buildings/WineBarrelEntity.h"

#include "Source/Game/buildings/BuildingRecordVersions.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "core/MathUtils.h"
#include "core/PropertyEnum.h"
#include "core/RecordIo.h"

#include <vector>

// Runs a barrel through its idle, drop and death states and lets bottles fall while the drop
// animation plays. Each update advances the animations, then the placed entity, then matches the
// state to the skeleton; where the flag is 0 it also handles drop events and publishes the bottle
// count. Entering a state sets the skeleton's pace, and entering idle without bottles leads to
// death instead. Saved pace and animation time wait in fields until the skeleton can take them.
REGISTER_GAME_OBJECT(WineBarrelEntity)

const HashString WineBarrelEntity::kIdle("idle");
const HashString WineBarrelEntity::kDrop("drop");
const HashString WineBarrelEntity::kDeath("death");

WineBarrelEntity::~WineBarrelEntity() = default;

void WineBarrelEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    AddStates(item->states);
    m_bottles = ClampedInt(item->properties.GetFloat(Prop_count, 0.0f, kDefaultCount));
}

float WineBarrelEntity::GetIdleTime() const
{
    const Item* item = GetItem();
    return item ? item->properties.GetFloat(Prop_time, 0.0f, kDefaultTime) : kDefaultTime;
}

void WineBarrelEntity::SetTimeScale(float scale)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    skeleton->SetSpeed(scale);
    // The instance already playing gets the new pace as well, so the change shows at once.
    if (SpineAnimationEntity* instance = skeleton->GetInstance())
        instance->SetSpeed(scale);
}

void WineBarrelEntity::Update(float dt)
{
    UpdateAnimations(dt);
    if (IsDestroyed())
        return;
    // Media are requested until they are ready; once the flag is set, the saved pace is not
    // applied again over the one OnStateChanged chose.
    if (!m_prepared && PrecacheMedia())
    {
        // A loaded barrel resumes at its saved pace.
        m_prepared = true;
        SetTimeScale(m_savedTimeScale);
    }
    ItemEntity::Update(dt);
    SyncAnimationState();
    // A replica stops here: it neither drops bottles nor publishes a count, which reaches it
    // through OnNetParamChanged.
    if (GetFlag() != 0)
        return;
    SpineAniWrapper* skeleton = GetSkeleton();
    if (IsState(kDrop) && skeleton && skeleton->GetEvent() == "drop" && m_bottles > 0)
        DropBottle();
    SetIntParam(kBottlesParam, m_bottles, false);
}

void WineBarrelEntity::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    // A replica shows the host's count; the host owns its bottles.
    if (nameHash == kBottlesParam && GetFlag() != 0)
        m_bottles = value;
}

void WineBarrelEntity::DropBottle()
{
    const vec2f position = GetTransform()->GetPosition();
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("new_bottle"), position, vec2f(0.0f, 0.0f));
    // The bottle is used up before the world and the resource are looked up, so the count still
    // falls, and the barrel still reaches its end, when nothing can be dropped.
    --m_bottles;
    World* world = GetWorld();
    if (!world)
        return;
    const int32_t wine = world->FindResourceIndex(HashString("wine"));
    if (wine < 0)
        return;
    std::vector<DynamicEntity*> dropped;
    world->DropResources(dropped, wine, 1, position.x, position.y, 0);
}

void WineBarrelEntity::OnStateChanged(const HashString& name)
{
    const bool idle = name.Hash() == kIdle.Hash();
    // The count is tested only on entering idle, so a drop state that releases the last bottle is
    // not cut short by it.
    if (idle && m_bottles <= 0)
    {
        SetState(kDeath);
        return;
    }
    SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    // The pace is the inverse of the time: 1200 gives 1/1200, so an idle animation one second long
    // at normal pace lasts 1200 seconds.
    const float time = GetIdleTime();
    // A zero "time" would stop the idle for good; it plays at the normal pace instead.
    SetTimeScale(idle && time > 0.0f ? 1.0f / time : 1.0f);
    if (idle && m_savedAnimationTime > 0.0f)
    {
        SpineAnimationEntity* instance = skeleton->GetInstance();
        if (Skel::TrackEntry* entry = instance ? instance->GetCurrentEntry() : nullptr)
            entry->time = m_savedAnimationTime;
        // Cleared even when no entry took it, so the saved time serves one idle at most and later
        // cycles start from their beginning.
        m_savedAnimationTime = 0.0f;
    }
}

void WineBarrelEntity::SaveState(IByteStream& stream)
{
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    // Without a playing instance the loaded values are written back, so saving before the skeleton
    // exists does not lose the progress.
    float scale = instance ? instance->GetSpeed() : m_savedTimeScale;
    float time = instance ? instance->GetTime() : m_savedAnimationTime;
    RecordIo::Writer(stream).Float(scale).Float(time).Int(m_bottles);
    StateEntity::SaveState(stream);
    ItemEntity::SaveState(stream);
}

bool WineBarrelEntity::LoadState(IByteStream& stream)
{
    // Reset first, so a record without the animation time starts its idle from the beginning
    // rather than from a value left in the object.
    m_savedTimeScale = 1.0f;
    m_savedAnimationTime = 0.0f;
    if (!RecordIo::Reader(stream)
             .Float(m_savedTimeScale)
             .Float(m_savedAnimationTime, SaveVersion::kWineBarrelAnimationTime)
             .Int(m_bottles)
             .Ok())
        return false;
    // The version test comes first: an older file has no state record, and reading one would
    // consume the bytes of the placed entity's record.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kWineBarrelStateRecord && !StateEntity::LoadState(stream))
        return false;
    return ItemEntity::LoadState(stream);
}

IAnimation* WineBarrelEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String WineBarrelEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(state) : String();
}

bool WineBarrelEntity::IsStateOwnerReady() { return PrecacheMedia(); }

bool WineBarrelEntity::IsStateOwnerAwaitingServer() const { return GetFlag() != 0; }
