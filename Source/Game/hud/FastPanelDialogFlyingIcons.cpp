// The HUD's flying icons: a picture that flies from a point of the screen to one of the HUD's
// elements, and what happens when it lands there.
#include "Source/Game/hud/FastPanelDialog.h"

#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/AniRotate.h"
#include "Source/Game/render/AniScale.h"
#include "Source/Game/render/MaskSprite.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <utility>

namespace
{
constexpr float kFlightSeconds = 1.3f;
constexpr float kTurnDegrees = 1800.0f;
constexpr float kGrowSeconds = 0.3f;
constexpr float kFadeSeconds = 0.3f;
constexpr float kFadeDelay = 1.0f;
// The particle effect that trails behind a flying icon.
constexpr const char* kTrailEffect = "tail";
} // namespace

void FastPanelDialog::FlyIcon(const Sprite& icon, const vec2f& from, std::string_view element,
                              std::function<void()> onArrival)
{
    Ref<Sprite> sprite(Sprite::Create(&icon));
    if (!sprite)
    {
        // Nothing to show: the icon has landed.
        if (onArrival)
            onArrival();
        return;
    }
    sprite->StopAll();
    sprite->SetPosition(from);
    sprite->AddAnimation(new AniMove(from, ElementScreenPosition(element), kFlightSeconds));
    sprite->AddAnimation(new AniRotate(0.0f, kTurnDegrees, kFlightSeconds));
    sprite->AddAnimation(new AniScale(0.0f, 1.0f, kGrowSeconds));
    sprite->AddAnimation(new AniFadeOut(kFadeSeconds), kFadeDelay);
    std::unique_ptr<engParticleEmitterRef> trail;
    if (engParticleManager* particles = engParticleManager::Instance())
        trail.reset(particles->GetEmitter(kTrailEffect));
    if (trail)
        trail->Start(from);
    m_flyingIcons.push_back(FlyingIcon{sprite, 0.0f, std::move(onArrival), std::move(trail)});
}

void FastPanelDialog::UpdateFlyingIcons(float dt)
{
    // An arrival may fly a new icon: the landed ones are taken out before they call back.
    std::vector<std::function<void()>> landed;
    for (size_t i = 0; i < m_flyingIcons.size();)
    {
        FlyingIcon& icon = m_flyingIcons[i];
        icon.sprite->Update(dt);
        if (icon.trail)
        {
            // Only the emitter follows the icon: the particles already out stay behind as its trail.
            icon.trail->SetPosition(icon.sprite->GetPosition());
            icon.trail->Update(dt);
        }
        icon.age += dt;
        if (icon.age < kFlightSeconds)
        {
            ++i;
            continue;
        }
        landed.push_back(std::move(icon.onArrival));
        m_flyingIcons.erase(m_flyingIcons.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (const std::function<void()>& arrival : landed)
        if (arrival)
            arrival();
}

void FastPanelDialog::DrawFlyingIcons()
{
    for (const FlyingIcon& icon : m_flyingIcons)
    {
        if (icon.trail)
            icon.trail->Draw();
        icon.sprite->Draw(false);
    }
}

void FastPanelDialog::LandFlyingIcons()
{
    std::vector<FlyingIcon> flying = std::move(m_flyingIcons);
    m_flyingIcons.clear();
    for (const FlyingIcon& icon : flying)
        if (icon.onArrival)
            icon.onArrival();
}
