// Periodic ripples on nearby surfaces.
#include "Source/Game/environment/WaterRipperBehaviour.h"

#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"

#include <cmath>

// Makes ripples on DynamicWater surfaces at randomised intervals: Awake converts the configured
// values to world units, and Update counts one timer down and, when it runs out, calls Splash on
// the surfaces whose height is close enough to the ripper's own.
void WaterRipperBehaviour::Awake()
{
    if (!IsConfigLoaded())
        return;
    auto number = [&](const char* key, float fallback) {
        const String& value = GetParam(HashString(key));
        const float read = value.empty() ? 0.0f : EngStrToFloat(value.c_str());
        // NaN or infinity would spread into the timer and the splash position, so such input takes
        // the fallback too.
        return read == 0.0f || !std::isfinite(read) ? fallback : read;
    };
    const float cell = DynamicWater::CellSize();
    m_settings.width = number("width", 1.0f) * cell;
    m_settings.velocity = number("velocity", -10.0f);
    m_settings.interval = number("interval", 5.0f);
    m_settings.intervalVariance = number("interval_variance", 0.5f);
    m_settings.searchRadius = number("search_radius", 10.0f) * cell;
    m_settings.useAllArea = GetParam(HashString("use_all_area")) == "true";
}

void WaterRipperBehaviour::Update(float dt)
{
    m_timer -= dt;
    if (m_timer > 0.0f)
        return;
    const Settings& s = m_settings;
    const float spread = s.intervalVariance * s.interval;
    // With interval 5 and variance 0.5 the spread is 2.5, so the next wait lies between 3.75 and
    // 6.25 seconds. It is set before the checks below, so a missing transform or manager skips the
    // whole wait.
    m_timer = s.interval - spread * 0.5f + Random::Float() * spread;
    const Transform* own = GetTransform();
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!own || !objects)
        return;
    const vec2f& at = own->GetPosition();
    for (GameBehaviour* behaviour : objects->FindObjectsOfType(typeid(DynamicWater)))
    {
        auto* surface = static_cast<DynamicWater*>(behaviour);
        const Transform* transform = surface->GetTransform();
        if (!transform || std::fabs(transform->GetPosition().y - at.y) > s.searchRadius)
            continue;
        vec2f point(at.x, transform->GetPosition().y);
        if (s.useAllArea)
        {
            const float w = surface->GetWidth();
            // The random column is centred on the ripper: at x 500 with a width of 100 it falls
            // between 450 and 550.
            point.x = at.x + Random::Float() * w - w * 0.5f;
        }
        surface->Splash(point, s.velocity, s.width);
    }
}
