// A rain shower's drops.
#include "Source/Game/environment/Rain.h"

#include "Source/Game/environment/Water.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "core/Random.h"
#include "framework/engFileSys.h"

#include <string>

namespace
{
// A splash: its effect's life and draw layer, and the water surfaces' splash under the hit.
constexpr float kRainSplashLife = 1.1f;
constexpr int32_t kRainSplashLayer = 97;
constexpr float kRainSplashDepth = 20.0f;
constexpr float kRainSplashStrength = -10.0f;
constexpr float kRainSplashWidth = 5.0f;
// Sideways spread of a new drop, its extra fall speed and its alpha.
constexpr float kRainSideSpread = 70.0f;
constexpr float kRainSpeedSpread = 0.5f;
constexpr float kRainAlphaBase = 0.1f;
constexpr float kRainAlphaSpread = 0.3f;

// The name is tried as given, then with each extension. Without a file system nothing is found, so
// FindSprites returns an empty list instead of trying to create images.
bool RainPictureExists(const std::string& name)
{
    engFileSys* files = engFileSys::Instance();
    if (!files)
        return false;
    for (const char* extension : {"", ".png", ".jpg"})
        if (files->IsFileExist(name + extension))
            return true;
    return false;
}
} // namespace

Rain::Rain(float intensity) : Precipitation(kFallSpeed, intensity, kWindLimit) {}

std::vector<Ref<qoMPImage>> Rain::FindSprites(const char* baseName)
{
    std::vector<Ref<qoMPImage>> sprites;
    // With pictures for the base name, 1 and 2 but not 3, the list gets three images. If the base
    // picture is missing and 1 exists, the search still goes on to 1.
    for (int32_t c = 0;; ++c)
    {
        const std::string name = c == 0 ? std::string(baseName) : std::string(baseName) + std::to_string(c);
        qoMPImage* image = RainPictureExists(name) ? qoMPImage::Create(String(name.c_str())) : nullptr;
        if (image)
        {
            image->Precache();
            sprites.emplace_back(image);
        }
        // A missing unnumbered picture does not end the search; the first missing number does.
        else if (c >= 1)
            break;
    }
    return sprites;
}

void Rain::LoadSprites() { m_sprites = FindSprites(kSpriteName); }

void Rain::InitDrop(const vec2f&, PrecipitationDrop& drop)
{
    // The drawn sign is -1 or 1, so the drift lies within 70 units a second of the current wind,
    // to either side. The fall speed gets up to 1200 * 0.5 = 600 on top.
    drop.velocity.x = m_wind + Random::Float() * static_cast<float>(Random::Int(2) * 2 - 1) * kRainSideSpread;
    drop.velocity.y = GetFallSpeed() + Random::Float() * kFallSpeed * kRainSpeedSpread;
    // Without images the drop still falls and can splash, but its size, texture and alpha stay
    // zero.
    if (m_sprites.empty())
        return;
    qoMPImage* image = m_sprites[static_cast<size_t>(Random::Int(static_cast<int>(m_sprites.size())))].Get();
    // The width is the picture's own; the length follows the speed. At 1200 a drop is twice the
    // picture's height, at 1800 three times.
    const vec2i size = image->GetSize();
    drop.texture = image->GetHandle();
    drop.size.x = static_cast<float>(size.x);
    // Faster drops are longer.
    drop.size.y = drop.velocity.y / kFallSpeed * 2.0f * static_cast<float>(size.y);
    drop.alpha = Random::Float() * kRainAlphaSpread + kRainAlphaBase;
}

bool Rain::StepDrop(PrecipitationDrop& drop)
{
    vec2f hit;
    if (!HitsGround(drop, hit))
        return IsOutOfView(drop);
    // About one hit in ten splashes, and only at close zoom. The drop ends at the hit either way.
    if (Scale::Instance()->IsCloseZoom() && Random::Int(10) == 0)
    {
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Play(kSplashEffect, &hit, false, false, kRainSplashLife, kRainSplashLayer, 0.0f, true, false, 0.0f,
                          kRainSplashLife);
        Water::SplashAllWater(vec2f(hit.x, hit.y + kRainSplashDepth), kRainSplashStrength, kRainSplashWidth);
    }
    return true;
}
