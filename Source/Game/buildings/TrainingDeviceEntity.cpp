// The training dummy's hits, walk cycle, swing and record.
#include "Source/Game/buildings/TrainingDeviceEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Runs a practice target that reacts to blows without losing health. A hit opens a timed window;
// while it lasts, the walk cycle picks states and a target swing speed, and the swing turns that
// speed into an angle and a sideways offset. The transform stays put: drawing, aiming and the hit
// box add the offset themselves. In a network game the machine whose flag is 0 decides the cycle
// and publishes angle and target speed, while the others run the swing locally and steer towards
// the received angle.
REGISTER_GAME_OBJECT(TrainingDeviceEntity)

const HashString TrainingDeviceEntity::kWalk("walk");
const HashString TrainingDeviceEntity::kIdle("idle");
const HashString TrainingDeviceEntity::kIdleUp("idle_up");
const HashString TrainingDeviceEntity::kIdleDown("idle_down");
const HashString TrainingDeviceEntity::kUp("up");
const HashString TrainingDeviceEntity::kDown("down");
const HashString TrainingDeviceEntity::kHit("hit");
const HashString TrainingDeviceEntity::kHitUp("hit_up");
const HashString TrainingDeviceEntity::kHitDown("hit_down");

namespace
{
const uint32_t kParamSyncPos = HashName("NET_PARAM_SYNC_POS");
const uint32_t kParamSyncDestSpeed = HashName("NET_PARAM_SYNC_DEST_SPEED");
// A received angle this far off (degrees) is caught up with.
constexpr float kSyncSlack = 5.0f;
// Half of the walking speed of 1, so a peer that is catching up aims for a speed between 0.5 and
// 1.5 while the dummy walks.
constexpr float kMaxCorrection = 0.5f;
// Blending alone only creeps towards its goal; within this distance the speed is set to it
// exactly.
constexpr float kSwingSnap = 0.01f;
constexpr float kUnitsPerCell = 60.0f;
// The background skeleton stands this much lower than the entity's position.
constexpr float kBackgroundDrop = 30.0f;
} // namespace

TrainingDeviceEntity::TrainingDeviceEntity()
{
    SetHealth(kHealth);
    SetMaxHealth(kHealth);
    SetDrawLayer(kDrawLayer);
}

// Defined here because the header only forward-declares SpineAnimationEntity, and releasing the
// reference needs the full type.
TrainingDeviceEntity::~TrainingDeviceEntity() = default;

void TrainingDeviceEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    // A null item leaves the movement settings as they were.
    if (!item)
        return;
    m_canMove = item->HasProperty(Prop_can_move);
    m_canUpDown = item->HasProperty(Prop_can_updown);
    m_speed = item->properties.GetFloat(Prop_speed, 0.0f, 1.0f);
    m_radius = item->properties.GetFloat(Prop_radius, 0.0f, 1.5f);
    const PropertyValue& skills = item->properties.FindValue(Prop_skill);
    // Only the first entry of the skill list counts; the archer skill further down does not make
    // an archers' dummy.
    m_catchesArrows = !skills.props.empty() && skills.props.front() == Prop_archer;
    AddStates(item->states);
}

bool TrainingDeviceEntity::Prepare()
{
    // Callers may ask every frame: a false result only means the media are not ready yet.
    if (!PrecacheMedia())
        return false;
    if (m_prepared)
        return true;
    // Set before the background is looked up, so a missing name or animator is not tried again.
    m_prepared = true;
    const Item* item = GetItem();
    const String name = item ? item->GetParam(HashString("bg_spine")) : String();
    SpineAnimator* skeletons = SpineAnimator::InstanceIfExists();
    if (name.empty() || !skeletons)
        return true;
    m_background = skeletons->CreateEntity(HashString(name), 0);
    if (m_background)
        m_background->SetAlwaysUpdate(true);
    return true;
}

bool TrainingDeviceEntity::IsTrainingAvailable()
{
    for (const char* name : kTrainingNames)
        if (Reciper::IsRecipeAvailableByName(HashString(name)))
            return true;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    return world && world->FindItemEntity(Prop_training_device) != nullptr;
}

void TrainingDeviceEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // The attacker hears of its blow; the health stays.
    IEnemyBase::ApplyDamage(attacker, amount, kind);
    // The window restarts and does not add up: hits at 0 and 3 seconds keep it open until 13. It
    // is set before the checks below, so a blow during a hit animation still extends it.
    m_hitTimer = kHitWindow;
    if (GetFlag() != 0 || IsState(kHitUp) || IsState(kHitDown) || IsState(kHit))
        return;
    // Only the raised rest takes the raised hit; walking or changing pose counts as lowered, or as
    // the plain pose for a dummy that cannot change.
    if (IsState(kIdleUp))
        SetState(kHitUp);
    else
        SetState(m_canUpDown ? kHitDown : kHit);
}

bool TrainingDeviceEntity::OnCrash()
{
    SetHealth(0.0f);
    return true;
}

vec2f TrainingDeviceEntity::GetAimPosition() const
{
    const vec2f position = GetTransform()->GetPosition();
    vec2f aim(position.x + m_xOffset, position.y);
    const Item* item = GetItem();
    const String bone = item ? item->GetParam(HashString("target_bone")) : String();
    // The bone position is added to the swung position; without a bone name, a skeleton or
    // finished preparation, the swung position itself is the aim.
    if (m_prepared && !bone.empty())
        if (const SpineAniWrapper* skeleton = GetSkeleton())
            aim = aim + skeleton->GetBonePosition(std::string_view(bone.c_str()), 1, 1.0f);
    return aim;
}

BBox TrainingDeviceEntity::GetHitBox() const
{
    const vec2i size = GetTargetSize();
    return BBox(GetTransform()->GetPosition() + vec2f(m_xOffset, 0.0f),
                vec2f(static_cast<float>(size.x), static_cast<float>(size.y)), vec2f(0.5f, 0.5f));
}

vec2i TrainingDeviceEntity::GetAimCell() const
{
    const vec2f aim = GetAimPosition();
    const float size = static_cast<float>(Transform::ConfiguredCellSize());
    // Rounding down keeps negative coordinates in the right cell: at size 60, x = -10 falls in
    // cell -1, where a plain cast would give 0.
    return vec2i(static_cast<int32_t>(std::floor(aim.x / size)), static_cast<int32_t>(std::floor(aim.y / size)));
}

// The walk cycle sets the speed through here so that the peers learn of it. A received speed is
// written straight to the field instead, so it is not published again.
void TrainingDeviceEntity::SetTargetSwingSpeed(float speed)
{
    m_targetSwingSpeed = speed;
    SetFloatParam(kParamSyncDestSpeed, speed);
}

void TrainingDeviceEntity::EnterRest() { SetState(m_canUpDown ? kIdleDown : kIdle); }

void TrainingDeviceEntity::Update(float dt)
{
    if (IsDestroyed())
        return;
    BattleEntity::Update(dt);
    SyncAnimationState();
    if (GameSession::IsNetworkGame())
        SendDirtyParams();
    // This runs before the swing, so m_xOffset still holds the previous frame's value here.
    if (m_catchesArrows)
        UpdateMissileHits();
    // A fixed dummy keeps offset 0, and its hit timer never runs down, since only the walk cycle
    // lowers it.
    if (!m_canMove)
        return;
    if (GetFlag() == 0)
        UpdateWalkCycle(dt);
    UpdateSwing(dt);
}

// One phase timer serves walk and rest in turn, and each phase draws the length of the next as it
// ends: a walk draws 20 to 35 seconds of rest, a rest draws 30 to 60 seconds of walking. The hit
// window caps both, so long phases need repeated hits.
void TrainingDeviceEntity::UpdateWalkCycle(float dt)
{
    if (m_hitTimer <= 0.0f)
    {
        SetTargetSwingSpeed(0.0f);
        // With the phase timer at 0, the first hit after a pause leads to a walk as soon as the
        // dummy is in a resting state.
        m_phaseTimer = 0.0f;
        if (IsState(kWalk))
            EnterRest();
        return;
    }
    m_hitTimer -= dt;
    if (IsState(kWalk))
    {
        SetTargetSwingSpeed(1.0f);
        m_phaseTimer -= dt;
        if (m_phaseTimer <= 0.0f)
        {
            m_phaseTimer = static_cast<float>(Random::Range(20, 35));
            EnterRest();
        }
        return;
    }
    // During a hit or a pose change the phase timer and target speed are left alone, so a dummy
    // hit while walking keeps swinging through the animation.
    if (!IsState(kIdle) && !IsState(kIdleUp) && !IsState(kIdleDown))
        return;
    SetTargetSwingSpeed(0.0f);
    m_phaseTimer -= dt;
    if (m_phaseTimer <= 0.0f)
    {
        m_phaseTimer = static_cast<float>(Random::Range(30, 60));
        SetState(kWalk);
        return;
    }
    if (!m_canUpDown)
        return;
    m_poseTimer -= dt;
    if (m_poseTimer > 0.0f)
        return;
    // A plain idle has no pose to leave, so it only looks again after 0.1 seconds.
    if (IsState(kIdleUp) || IsState(kIdleDown))
    {
        m_poseTimer = static_cast<float>(Random::Range(4, 10));
        SetState(IsState(kIdleUp) ? kDown : kUp);
    }
    else
        m_poseTimer = 0.1f;
}

// The speed moves towards its goal by the fraction dt each frame: from 0 to a goal of 1 with dt
// 0.02 it becomes 0.02. With template speed 1 and radius 1.5, full swing turns 1 / 3 * 180 = 60
// degrees a second, one round in 6 seconds.
void TrainingDeviceEntity::UpdateSwing(float dt)
{
    const float goal = m_angleCorrection + m_targetSwingSpeed;
    if (std::fabs(m_swingSpeed - goal) > kSwingSnap)
        m_swingSpeed = dt * goal + (1.0f - dt) * m_swingSpeed;
    else
        m_swingSpeed = goal;
    // A template without a swing radius stands still rather than dividing by it.
    if (m_radius > 0.0f)
        m_angle = std::fmod(m_angle + dt * m_swingSpeed * m_speed / (m_radius * 2.0f) * 180.0f, 360.0f);
    // Only the sideways part of the circle is used: at radius 1.5, angle 0 gives +90 units, 90
    // gives about 0 and 180 gives -90.
    m_xOffset = std::cos(m_angle * std::numbers::pi_v<float> / 180.0f) * m_radius * kUnitsPerCell;
}

void TrainingDeviceEntity::OnSecondTick(float elapsed)
{
    BattleEntity::OnSecondTick(elapsed);
    // Only the deciding machine publishes its angle; the others would be sending back angles they
    // are still correcting.
    if (GetFlag() == 0)
        SetFloatParam(kParamSyncPos, m_angle);
}

void TrainingDeviceEntity::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (nameHash == kParamSyncPos)
    {
        const float received = value.AsFloat();
        // With an own angle of 100 and 136 received, the gap of 36 gives a correction of 0.2; a
        // gap of 4 gives none, and gaps above 90 are held at 0.5. The correction stays in force
        // until the next angle arrives.
        m_angleCorrection = std::fabs(received - m_angle) > kSyncSlack
                                ? std::clamp((received - m_angle) / 180.0f, -kMaxCorrection, kMaxCorrection)
                                : 0.0f;
        return;
    }
    if (nameHash == kParamSyncDestSpeed)
    {
        m_targetSwingSpeed = value.AsFloat();
        return;
    }
    NetworkParamsManager::OnNetParamReceived(nameHash, value);
}

void TrainingDeviceEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (!Prepare())
        return;
    if (m_background)
    {
        // No swing offset here, so the background stays in place. Its size and position are both
        // multiplied by the zoom, while the dummy's own drawing below receives unscaled offsets.
        const vec2f at = GetTransform()->GetPosition() + vec2f(dx, dy + kBackgroundDrop);
        const float zoom = Scale::GetZoom();
        m_background->SetScale(zoom);
        m_background->Draw(vec2f(at.x * zoom, at.y * zoom), false, 0.0f);
    }
    BattleEntity::DrawImage(dx + m_xOffset, dy, index);
}

bool TrainingDeviceEntity::LoadState(IByteStream& stream)
{
    const bool read = BattleEntity::LoadState(stream);
    SetMaxHealth(kHealth);
    return read;
}

IAnimation* TrainingDeviceEntity::GetStateAnimation()
{
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String TrainingDeviceEntity::GetStateAnimationName(const HashString& state) const
{
    const Item* item = GetItem();
    // The template can map a state such as "walk" to another animation name; otherwise the state's
    // own text is used.
    const String named = item ? item->GetParam(state) : String();
    return named.empty() ? state.Text() : named;
}
