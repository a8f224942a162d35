// The behaviour that gives an object a point light from its parameters.
#include "Source/Game/render/DynamicLightBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DLightPos.h"
#include "Tarnex/portable/Portable.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Turns an object's text parameters into a point light and keeps that light in step with the
// object. Awake reads the parameters into plain members, Start builds the light from them, and
// Update copies the members and the object's state into the light. The light exists only between
// Start and its release, and Update does nothing outside that span.
REGISTER_GAME_BEHAVIOUR(DynamicLightBehaviour)

namespace
{
int32_t ToChannel(float v)
{
    // Truncated like the integer conversion, then clamped; a part that is no number counts as 0.
    const float scaled = v * 255.0f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    // Only values strictly between 0 and 255 get here, so the conversion cannot overflow; 0.5
    // becomes 127.5 and then 127.
    return static_cast<int32_t>(scaled);
}
} // namespace

DynamicLightBehaviour::DynamicLightBehaviour() = default;

DynamicLightBehaviour::~DynamicLightBehaviour() = default;

void DynamicLightBehaviour::Awake() { LoadParameters(); }

void DynamicLightBehaviour::LoadParameters()
{
    const String& radius = GetParam(HashString("radius"));
    // Zero stands for no usable value and keeps the present radius. The clamp matters where long
    // is wider than 32 bits: 5000000000 becomes 2147483647 instead of wrapping.
    if (const long value = radius.empty() ? 0 : EngStrToInt(radius.c_str(), 10); value != 0)
        m_radius = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
    const String& intensity = GetParam(HashString("intensity"));
    if (const float value = intensity.empty() ? 0.0f : EngStrToFloat(intensity.c_str()); value != 0.0f)
        m_intensity = value;
    const String& colour = GetParam(HashString("color"));
    std::vector<String> parts;
    colour.Split('|', parts, 0, true);
    // Parts after the third are ignored; with fewer than three, no channel is touched, so the
    // colour is never half replaced.
    if (parts.size() >= 3)
        for (size_t i = 0; i < 3; ++i)
            m_colour[i] = EngStrToFloat(parts[i].c_str());
    const String& explore = GetParam(HashString("explore"));
    if (!explore.empty())
        m_explore = explore == "true";
}

void DynamicLightBehaviour::Start()
{
    const Color3i colour(ToChannel(m_colour[0]), ToChannel(m_colour[1]), ToChannel(m_colour[2]));
    m_light = std::make_unique<DLightPos>(vec2f(0.0f, 0.0f), m_radius, m_intensity, colour, true);
    const GameObject* owner = GetOwner();
    // A DLightPos begins switched off, so it must be switched on here; without an owner it stays
    // off.
    m_light->SetActive(owner && owner->IsActiveInHierarchy());
}

void DynamicLightBehaviour::Update(float dt)
{
    (void)dt;
    if (!m_light)
        return;
    // Without a transform the light keeps its last position.
    if (const Transform* transform = GetTransform())
        m_light->SetPosition(transform->GetPosition());
    const GameObject* owner = GetOwner();
    m_light->SetActive(owner && owner->IsActiveInHierarchy());
    // SetPosition and SetActive ignore equal values themselves; the remaining settings are
    // compared here, so their setters run only on a difference. This matters because a changed
    // light makes the registry rebuild its patches.
    if (m_light->GetRange() != m_radius)
        m_light->SetRange(m_radius);
    if (m_light->GetIntensity() != m_intensity)
        m_light->SetIntensity(m_intensity);
    if (m_light->IsExplore() != m_explore)
        m_light->SetExplore(m_explore);
}

void DynamicLightBehaviour::OnDestroy() { m_light.reset(); }

void DynamicLightBehaviour::ReleaseLight() { m_light.reset(); }
