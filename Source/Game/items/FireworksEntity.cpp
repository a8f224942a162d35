// The fireworks launcher's show: start time, launches at the animation's events and bursts.
#include "Source/Game/items/FireworksEntity.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/items/FireworksSparkEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Tarnex/portable/Portable.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

// Carries one launcher through its show. A "start" message arms a timer, Update counts it down and
// moves the launcher from idle to action, and there the events of the launch animation queue
// shots. When a queued shot's flight time is over, Burst turns it into a spark entity placed along
// a skeleton bone. SetItem has to come before all this, because it supplies the states, spark
// names and light curve that the later steps use. State changes and movement call Changed, so that
// the launcher's light follows what the entity does.
REGISTER_GAME_OBJECT(FireworksEntity)

const HashString FireworksEntity::kIdle("idle");
const HashString FireworksEntity::kAction("action");
const HashString FireworksEntity::kEnd("end");

namespace
{
// A world coordinate truncated to an integer, held inside the integers for points far off any world.
int32_t TruncateCoordinate(float value)
{
    // NaN is the one value unequal to itself and becomes 0. The clamp comes before the cast
    // because converting a float outside the int32 range is undefined; 2.0e9 still fits. For
    // example 130.7 gives 130 and 1.0e12 gives 2000000000.
    return value == value ? static_cast<int32_t>(std::clamp(value, -2.0e9f, 2.0e9f)) : 0;
}

void PlayLauncherSound(const String& name, const vec2f& position)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(name, position, vec2f(0.0f, 0.0f));
}
} // namespace

FireworksEntity::FireworksEntity() : DLight(2, 0.5f, Color3i(255, 255, 255), true) {}

FireworksEntity::~FireworksEntity() = default;

void FireworksEntity::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    // Cleared before the null check, so a launcher that loses its item keeps no old names, and a
    // second item does not add to the first one's lists.
    m_sparkNames.clear();
    m_lightCurve.clear();
    if (!item)
        return;
    item->GetParam(HashString("sparks")).Split(',', m_sparkNames);
    std::vector<String> samples;
    item->GetParam(HashString("light_curve")).Split(',', samples);
    for (const String& sample : samples)
        m_lightCurve.push_back(EngStrToFloat(sample.c_str()));
    AddStates(item->states);
}

String FireworksEntity::Param(const char* key) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(HashString(key)) : String();
}

void FireworksEntity::Update(float dt)
{
    if (IsDestroyed())
        return;
    PrecacheMedia();
    ItemEntity::Update(dt);
    SyncAnimationState();
    // -1 marks a timer that was not started. The exact comparison works because that value is
    // assigned, not computed.
    if (GetFlag() == 0 && m_startTimer != -1.0f)
    {
        // With a start of 0.5 and a dt of 0.2 the timer reads 0.3, 0.1, then -0.1, and the third
        // update launches. It is not reset on running out.
        m_startTimer -= dt;
        if (m_startTimer <= 0.0f && IsState(kIdle))
            SetState(kAction);
    }

    // Sparks and the rest made here are this peer's own show: nothing is sent.
    PushNetworkSendSwitch();
    const vec2f position = GetTransform()->GetPosition();
    if (IsState(kAction))
    {
        const IAnimation* animation = GetStateAnimation();
        const String& fired = animation ? animation->GetEvent() : String();
        const Item* item = GetItem();
        const float count = item ? item->properties.GetFloat(Prop_count, 0.0f, 0.0f) : 0.0f;
        // An update fires one shot at most. A count of 3 lets shots 0, 1 and 2 out; without an
        // item the count is 0 and nothing fires.
        if (animation && fired == Param("event") && count > static_cast<float>(m_shotsFired))
        {
            PlayLauncherSound(Param("sound_shot"), position);
            // The number is stored before the counter grows, so shots count from 0. The loop below
            // already runs over the new shot in this same update, so a flight time of 0 bursts at
            // once.
            m_pendingShots.push_back(PendingShot{m_shotsFired, GetParam(HashString("fly_time"), 0.0f)});
            ++m_shotsFired;
        }
    }
    else if (IsState(kEnd))
        Vanish();

    const float distance = GetParam(HashString("distance"), 0.0f);
    for (size_t i = 0; i < m_pendingShots.size();)
    {
        m_pendingShots[i].flightLeft -= dt;
        if (m_pendingShots[i].flightLeft > 0.0f)
        {
            ++i;
            continue;
        }
        // Copied out first, because the erase destroys the entry. The index then stays where it
        // is, since the next shot has moved into this place.
        const int32_t shot = m_pendingShots[i].shot;
        m_pendingShots.erase(m_pendingShots.begin() + static_cast<std::ptrdiff_t>(i));
        Burst(shot, distance);
    }
    // Balances the push above, so code added between the two must not return early.
    PopNetworkSendSwitch();

    if (position.x != m_lightPosition.x || position.y != m_lightPosition.y)
    {
        m_lightPosition = position;
        Changed();
    }
}

void FireworksEntity::Burst(int32_t shot, float distance)
{
    // Whatever can rule the burst out is checked before the shake, the sound and the spark, so a
    // skipped burst leaves no trace.
    IGameWorld* world = IGameWorld::OfMutable(GetWorld());
    if (!world || m_sparkNames.empty())
        return;
    const String& name = m_sparkNames[static_cast<size_t>(Random::Int(static_cast<int>(m_sparkNames.size())))];
    Item* sparkItem = world->FindItem(HashString(name));
    if (!sparkItem)
        return;
    // The shot flies along the bone of its number (the first shot along bone 1); without that
    // bone there is no direction, and the burst is left out.
    const std::string bone = std::string(Param("bone_prefix").c_str()) + std::to_string(shot + 1);
    const SpineAniWrapper* skeleton = GetSkeleton();
    const vec2f aim = skeleton ? skeleton->GetBonePosition(bone, 1, 1.0f) : vec2f(0.0f, 0.0f);
    const float length = std::sqrt(aim.x * aim.x + aim.y * aim.y);
    // The negated comparison also catches NaN, which a plain test for 0 would let through to the
    // division below.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;

    const vec2f position = GetTransform()->GetPosition();
    if (IGameCamera* camera = IGameCamera::Get())
        camera->GetCameraAnimation().AddAnimation(new AniShake(kShakeFrequency, kShakeAmplitude, kShakeDuration, 0));
    PlayLauncherSound(Param("sound_spark"), position);
    // This reference keeps the spark alive through CreateItemEntity until its position is set at
    // the end.
    Ref<FireworksSparkEntity> spark(
        new FireworksSparkEntity(GetParam(HashString("explode_duration"), 0.0f), m_lightCurve));
    spark->SetWorld(GetWorld());
    spark->SetItem(sparkItem);

    // The burst lands at 80 % or 120 % of the distance, never in between.
    const float sign = static_cast<float>(Random::Int(2) * 2 - 1);
    // With distance 5 and cells of 60 the reach is 360 or 240 world units. An aim of (3, 4) has
    // length 5, so a reach of 360 moves the target by (216, 288); the bone gives only the
    // direction.
    const float reach = (distance + sign * distance * 0.2f) * static_cast<float>(world->GetCellSize());
    const vec2f target(position.x + aim.x / length * reach, position.y + aim.y / length * reach);
    // Keeps the division below from dividing by 0.
    const int32_t cellSize = world->GetCellSize() > 0 ? world->GetCellSize() : 1;
    const CellPos cell{TruncateCoordinate(target.x) / cellSize, TruncateCoordinate(target.y) / cellSize};
    world->CreateItemEntity(sparkItem, cell, spark.Get(), -1);
    // The cell is only a coarse place, so the exact target is set after the creation.
    spark->SetPosition(target);

    if (AIManager* dwarves = AIManager::InstanceIfExists())
        dwarves->StartDance();
}

void FireworksEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    // A new "start" replaces the time still left.
    if (message == "start")
        m_startTimer = value.AsFloat(0.0f);
}

bool FireworksEntity::IsRemovable() { return IsState(kIdle); }

vec2i FireworksEntity::GetCell(int32_t cellSize) const
{
    (void)cellSize;
    return GetCellPos();
}

vec2f FireworksEntity::GetPosition(int32_t cellSize) const
{
    (void)cellSize;
    return GetTransform()->GetPosition();
}

bool FireworksEntity::IsActive() const { return IsState(kAction); }

void FireworksEntity::OnStateChanged(const HashString& name)
{
    (void)name;
    // The light shines only while launching.
    Changed();
}

IAnimation* FireworksEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String FireworksEntity::GetStateAnimationName(const HashString& state) const
{
    // Item::LoadFromXml stores each state's "ani" as the parameter named after the state, so the
    // state name serves as the key here.
    const Item* item = GetItem();
    return item ? item->GetParam(state) : String();
}

bool FireworksEntity::IsStateOwnerReady() { return PrecacheMedia(); }

// The same flag test holds back the countdown in Update.
bool FireworksEntity::IsStateOwnerAwaitingServer() const { return GetFlag() != 0; }
