// The cannon's aim along a simulated shot, its fire at the animation's events and its ammunition.
#include "Source/Game/combat/CannonBehaviour.h"

#include "Source/Game/combat/IProjectile.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engXml.h"

#include <cmath>
#include <string>
#include <typeinfo>

// Update is a state machine driven by the animation's current state. Idle and reload wait for a
// target, aim simulates the shot each frame and turns the barrel until the path meets the target,
// and attack waits for skeleton events that fire the shot or switch its light. The angle in
// degrees ties these together: aiming changes it, the barrel bone shows it, and Fire launches
// along it with the same formula the simulation uses. Start must have found the animation,
// otherwise Update does nothing.
REGISTER_GAME_BEHAVIOUR(CannonBehaviour)

namespace
{
const HashString kIdle("idle");
const HashString kReload("reload");
const HashString kAim("aim");
const HashString kAttack("attack");
const HashString kWarning("warning");

float CannonNumber(const String& text, float def)
{
    // A written 0 is taken as absent, so "max_ammunition" at 0 gives the default count.
    const float value = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    return value == 0.0f || !std::isfinite(value) ? def : value;
}
} // namespace

// The ammunition is the state that SaveState writes for this behaviour.
CannonBehaviour::CannonBehaviour() { SetSaveable(true); }

CannonBehaviour::~CannonBehaviour() = default;

void CannonBehaviour::Awake()
{
    // The parameter is in cells and is kept in world units, as ComputeTrajectory compares it with
    // distances between points.
    m_maxDistance = CannonNumber(GetParam(HashString("max_distance")), kDefaultMaxDistance) * kCellUnits;
    m_maxAmmunition = CannonNumber(GetParam(HashString("max_ammunition")), kDefaultMaxAmmunition);
    // Emptied first, so a config that cannot be read or has no list leaves no projectiles from an
    // earlier load.
    m_projectiles = BehaviourSetDesc();
    engXml doc;
    if (!ReadConfig(&doc))
        return;
    if (engXmlNode list = doc.GetRoot().GetChild("projectile_behaviours"); list.IsValid())
        m_projectiles.Load(list);
}

void CannonBehaviour::Start()
{
    m_animation = GetOwner() ? GetOwner()->GetComponent<AnimationBehaviour>() : nullptr;
    if (!m_animation)
    {
        CoreServices::Log(CoreServices::kError, "CannonBehaviour: not exist AnimationBehaviour component.");
        return;
    }
    m_animation->SetState(kIdle);
    SpineAnimationEntity* skeleton = Skeleton();
    m_barrel = skeleton ? skeleton->FindBone(std::string(GetParam(HashString("rotate_bone")).c_str())) : nullptr;
    // The rest pose is the zero of m_angle; Update adds it when writing the bone and takes it off
    // when reading back.
    m_initialRotation = m_barrel ? m_barrel->rotation : 0.0f;
    const SpineAnimation* resource = skeleton ? skeleton->GetResource() : nullptr;
    m_flip = resource && resource->mirror;
}

SpineAnimationEntity* CannonBehaviour::Skeleton() const { return m_animation ? m_animation->GetSkeleton() : nullptr; }

vec2f CannonBehaviour::MuzzlePoint(int32_t facing) const
{
    vec2f at = GetTransform() ? GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
    // The start is half a cell along y from the object's position, and the bone's offset is added
    // on top. Without a skeleton or a muzzle bone this point itself is the muzzle.
    at.y += kCellUnits * 0.5f;
    const String& muzzle = GetParam(HashString("muzzle_bone"));
    if (SpineAnimationEntity* skeleton = Skeleton(); skeleton && !muzzle.empty())
        at = at + skeleton->GetBonePosition(std::string_view(muzzle.c_str()), facing, 1.0f);
    return at;
}

void CannonBehaviour::ComputeTrajectory(float targetX)
{
    // 1.
    m_trajectory.clear();
    const vec2f own = GetTransform() ? GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
    // Facing 0, with the target exactly in line, leaves the simulated shot without horizontal
    // launch speed.
    const int32_t facing = targetX > own.x ? 1 : (targetX < own.x ? -1 : 0);
    // 2, 3.
    vec2f p = MuzzlePoint(facing);
    const float a = m_angle * kDegreesToRadians;
    // CannonBall reads a key of the same name with the same default. The simulated path matches
    // the real flight only while both values agree.
    const float speed = CannonNumber(GetParam(HashString("start_velocity")), 900.0f);
    // The default gravity is positive in y, so y grows downwards and a positive angle points the
    // barrel down.
    vec2f v(std::cos(a) * speed * static_cast<float>(facing), std::sin(a) * speed);
    const String& gravityText = GetParam(HashString("gravity"));
    vec2f g = gravityText.empty() ? vec2f(0.0f, 400.0f) : gravityText.ToVec2f(',', vec2f(0.0f, 400.0f));
    // 4.
    const vec2f first = p;
    const float low = own.y - 1000.0f;
    const float high = own.y + 1000.0f;
    bool crossed = false;
    vec2f crossing(0.0f, 0.0f);
    for (int32_t i = 0; i < kMaxSteps; ++i)
    {
        m_trajectory.push_back(p);
        // Velocity is advanced before position, so the first step already includes gravity.
        v = v + g * kStep;
        const vec2f next = p + v * kStep;
        const float dx = next.x - first.x;
        const float dy = next.y - first.y;
        // Range is measured straight from the muzzle, not along the curve. The point that breaks
        // it is not stored, so the path ends at the last one within reach.
        if (dx * dx + dy * dy > m_maxDistance * m_maxDistance)
            break;
        // The segment from p to next against the target's vertical between y - 1000 and y + 1000.
        const float before = p.x - targetX;
        const float after = next.x - targetX;
        // Both directions of travel count. A step with no change in x is left out, as the division
        // below would be by zero.
        if (next.x != p.x && ((before <= 0.0f && after >= 0.0f) || (before >= 0.0f && after <= 0.0f)))
        {
            // From (90, 200) to (110, 210) with the target at x 100, t is 0.5 and the crossing
            // lies at y 205.
            const float t = (targetX - p.x) / (next.x - p.x);
            const float y = p.y + t * (next.y - p.y);
            if (y >= low && y <= high)
            {
                crossed = true;
                crossing = vec2f(targetX, y);
                break;
            }
        }
        p = next;
    }
    // 5.
    if (crossed)
        m_trajectory.push_back(crossing);
}

void CannonBehaviour::Update(float dt)
{
    GameBehaviour::Update(dt);
    Behaviour::Debugger::Clear();
    if (!m_animation)
        return;
    // The sign by which the bone's rotation follows the angle. Being 1 or -1, it is its own
    // inverse, so the same factor serves for writing and reading the bone.
    const float s = m_flip ? 1.0f : -1.0f;
    const HashString& state = m_animation->GetCurrentState();
    if (state == kIdle || state == kReload)
    {
        // The inverse of the bone's rotation set while aiming (s × angle + the rest rotation), so
        // that a barrel at rest reads 0 and aiming starts where the barrel stands.
        m_angle = s * ((m_barrel ? m_barrel->rotation : m_initialRotation) - m_initialRotation);
        m_trajectory.clear();
        if (HasTarget())
            m_animation->SetState(kReload);
    }
    else if (state == kAim)
    {
        ComputeTrajectory(m_target.x);
        if (m_trajectory.empty())
        {
            m_animation->SetState(kIdle);
            return;
        }
        // This is the crossing at the target's x if one was found, otherwise the last simulated
        // point.
        const float y = m_trajectory.back().y;
        if (std::fabs(y - m_target.y) <= kHitTolerance)
            m_animation->SetState(kAttack);
        else
            m_angle = y > m_target.y ? m_angle - kTurnSpeed * dt : m_angle + kTurnSpeed * dt;
        // Past the limit the target is given up, and the cannon returns to idle.
        if (std::fabs(m_angle) > kMaxAngle)
        {
            m_target = vec2f(0.0f, 0.0f);
            m_animation->SetState(kIdle);
        }
        // Written even after falling back to idle, since the idle branch takes the angle from the
        // bone.
        if (m_barrel)
            m_barrel->rotation = s * m_angle + m_initialRotation;
    }
    else if (state == kAttack)
    {
        SpineAnimationEntity* skeleton = Skeleton();
        if (!skeleton || skeleton->GetCurrentEvent().empty())
            return;
        // A copy, because the current event is cleared below after it has been handled.
        const String fired = skeleton->GetCurrentEvent();
        if (fired == GetParam(HashString("attack_event")))
            Fire();
        else if (fired == GetParam(HashString("shot_light_on_event")))
            LightOn();
        else if (fired == GetParam(HashString("shot_light_off_event")))
            LightOff();
        // Consumes the event. If it stayed set, the next Update would fire again for the same one.
        skeleton->ClearCurrentEvent();
    }
    else if (state == kWarning)
    {
        if (m_ammunition > 0.0f)
            m_animation->SetState(kIdle);
    }
}

void CannonBehaviour::Fire()
{
    const vec2f own = GetTransform() ? GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
    const String& sound = GetParam(HashString("shot_sound"));
    if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
        sounds->Play(sound, own, vec2f(0.0f, 0.0f));
    // Has to be worked out before the target is zeroed on the next line, as both the muzzle point
    // and the direction depend on it.
    const int32_t facing = m_target.x > own.x ? 1 : (m_target.x < own.x ? -1 : 0);
    m_target = vec2f(0.0f, 0.0f);
    auto* shot = new GameObject(true, false);
    shot->SetWorld(GetOwner() ? GetOwner()->GetWorld() : nullptr);
    shot->GetTransform()->SetPosition(MuzzlePoint(facing));
    m_projectiles.InstantiateOn(shot, false);
    // The object itself is tried first, then its behaviours; the first that is a projectile gets
    // the direction.
    IProjectile* projectile = dynamic_cast<IProjectile*>(shot);
    for (GameBehaviour* behaviour : shot->GetBehaviours())
        if (!projectile)
            projectile = dynamic_cast<IProjectile*>(behaviour);
    const float a = m_angle * kDegreesToRadians;
    // Angle 30 facing left gives about (-0.87, 0.5), a unit vector that the projectile scales by
    // its own speed. CannonBall reads it in Start, so it must arrive before that runs.
    if (projectile)
        projectile->SetDirection(vec2f(std::cos(a) * static_cast<float>(facing), std::sin(a)));
    m_ammunition -= 1.0f;
}

void CannonBehaviour::LightOn()
{
    if (GameObject* owner = GetOwner())
    {
        auto* light = new DynamicLightBehaviour();
        // The text must be set before LoadConfig, which is called to take the radius and intensity
        // from it.
        light->SetConfigText(String(R"(<c><radius value="5"/><intensity value="1"/></c>)"));
        light->LoadConfig();
        owner->AddComponent(light);
    }
    if (IGameCamera* camera = IGameCamera::Get())
        camera->GetCameraAnimation().AddAnimation(new AniShake(5.0f, 2.0f, 0.3f, 0));
}

void CannonBehaviour::LightOff()
{
    // Every light of exactly this class on the owner goes, so repeated light-on events are undone
    // together. Derived light classes stay.
    if (GameObject* owner = GetOwner())
        for (GameBehaviour* behaviour : owner->GetBehaviours())
            if (behaviour && typeid(*behaviour) == typeid(DynamicLightBehaviour))
                GameBehaviour::Destroy(behaviour);
}

// Target and angle are not written; the idle and reload branch takes the angle from the barrel
// again.
void CannonBehaviour::SaveState(IByteStream& stream) { FileUtils::WriteFloat32(stream, m_ammunition); }

// Must read the same single float that SaveState writes; a failed read is returned to the caller.
bool CannonBehaviour::LoadState(IByteStream& stream) { return FileUtils::ReadFloat32(stream, m_ammunition); }
