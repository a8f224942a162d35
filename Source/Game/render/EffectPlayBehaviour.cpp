// The particle effect that an object carries.
#include "Source/Game/render/EffectPlayBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Tarnex/portable/Portable.h"

// Ties one Effecter effect to the life of its object. Enabling plays it, Start and each LateUpdate
// carry the object's position and rotation over to it, and disabling or destroying stops it with a
// fade. m_effect keeps the slot index between these calls, -1 meaning none. Awake has to run
// before the first enabling, because PlayEffect passes on the m_transpose it reads.
REGISTER_GAME_BEHAVIOUR(EffectPlayBehaviour)

void EffectPlayBehaviour::Awake() { m_transpose = GetParam(HashString("transpose")) == "true"; }

void EffectPlayBehaviour::PlayEffect()
{
    // A second play would overwrite the index, and the first effect could no longer be moved or
    // stopped.
    if (m_effect != -1)
        return;
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects)
        return;
    const String& name = GetParam(HashString("effect"));
    const String& time = GetParam(HashString("time"));
    const float lifeTime = time.empty() ? 0.0f : EngStrToFloat(time.c_str());
    const bool loop = GetParam(HashString("loop")) == "true";
    // The origin is only a starting value; Start and LateUpdate move the effect to the object.
    const vec2f origin(0.0f, 0.0f);
    m_effect =
        effects->Play(name.c_str(), &origin, loop, false, lifeTime, kLayer, kFadeIn, m_transpose, true, 0.0f, 0.0f);
}

void EffectPlayBehaviour::Start()
{
    Effecter* effects = Effecter::InstanceIfExists();
    const Transform* transform = GetTransform();
    if (!effects || !transform)
        return;
    effects->SetPosition(m_effect, transform->GetPosition());
    effects->SetAngle(m_effect, transform->GetRotation());
}

void EffectPlayBehaviour::LateUpdate(float dt)
{
    (void)dt;
    Effecter* effects = Effecter::InstanceIfExists();
    const Transform* transform = GetTransform();
    if (!transform)
        return;
    // IsFinished also answers true for -1, so an object whose effect could not be played is
    // removed here as well.
    if (!effects || effects->IsFinished(m_effect))
        GameObject::Destroy(GetOwner());
    if (!effects)
        return;
    // Transposed effects carry their live particles along; the others leave them behind as a
    // trail. The call also sets or clears the effect's cull flag, in line with the value given to
    // Play.
    if (m_transpose)
        effects->SetPosition(m_effect, transform->GetPosition());
    else
        effects->SetPositionStatic(m_effect, transform->GetPosition());
    effects->SetAngle(m_effect, transform->GetRotation());
}

void EffectPlayBehaviour::StopEffect()
{
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && m_effect != -1)
        effects->StopWithFade(m_effect, kStopFade, static_cast<int32_t>(m_stopTime));
    // The index must be dropped, since Effecter may hand the slot to another effect once this one
    // is freed.
    m_effect = -1;
}
