// The skeleton an object owns.
#include "Source/Game/render/SpineBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimator.h"
#include "core/Random.h"

// Makes, advances and queues one skeleton for its object. Awake creates it from the parameters
// unless one was already given, Update tests the owner's box against the view before advancing it,
// and PushDraw hands it to the drawer as a deferred call. Update and PushDraw do nothing while
// m_entity is null.
REGISTER_GAME_BEHAVIOUR(SpineBehaviour)

namespace
{
int32_t ToByte(float v)
{
    const float scaled = v * 255.0f;
    // The negated test also sends NaN to 0 instead of letting it reach the integer cast. A
    // component of 0.5 gives 127.5 and so 127.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<int32_t>(scaled);
}
} // namespace

Color4i SpineBehaviour::ToBytes(const Colour& c)
{
    return Color4i(ToByte(c[0]), ToByte(c[1]), ToByte(c[2]), ToByte(c[3]));
}

void SpineBehaviour::Awake()
{
    if (!m_entity)
    {
        m_entity = SpineAnimator::Instance()->CreateEntity(HashString(GetParam(HashString("spine"))), 1);
        if (m_entity)
        {
            const std::vector<String> skins = Tokenize(std::string(GetParam(HashString("skins")).c_str()), ',');
            if (!skins.empty())
                m_entity->SetSkinByName(
                    std::string_view(skins[static_cast<size_t>(Random::Int(static_cast<int>(skins.size())))].c_str()));
            const String& animation = GetParam(HashString("animation"));
            if (!animation.empty())
                m_entity->SetAnimationByName(animation, true);
        }
    }
    m_pauseInsteadFake = GetParam(HashString("pause_instead_fake")) == "true";
}

void SpineBehaviour::Update(float dt)
{
    if (!m_entity)
        return;
    const GameObject* owner = GetOwner();
    const bool visible = owner && Frustum::Instance()->IsRectVisible(owner->GetSizeRect());
    m_entity->SetOffScreen(!visible);
    // Each call passes on just this frame's dt, so time spent frozen is not made up when the
    // object comes back into view.
    if (visible || !m_pauseInsteadFake)
        m_entity->Update(dt, true);
}

void SpineBehaviour::PushDraw(int32_t layer, const vec2f& screenPoint, float scale)
{
    if (!m_entity)
        return;
    // The drawer keeps the skeleton alive until its layer is drawn, whatever happens to this
    // behaviour in between.
    PushFnDrawer(
        layer,
        [entity = m_entity, screenPoint, scale]() {
            // Set when the layer is drawn, not when queued, so several queued draws of one
            // skeleton each use their own scale.
            entity->SetScale(scale);
            entity->Draw(screenPoint, false, 0.0f);
        },
        ToBytes(m_colour));
}
