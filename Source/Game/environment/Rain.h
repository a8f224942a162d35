// A rain shower: long, fast drops that splash where they hit the ground at close zoom.
#pragma once

#include "Source/Game/environment/Precipitation.h"
#include "Source/Game/render/qoMPImage.h"

#include <vector>

class Rain : public Precipitation
{
public:
    static constexpr float kFallSpeed = 1200.0f;
    static constexpr float kWindLimit = 300.0f;
    static constexpr const char* kSpriteName = "gfx/level_tiles/weather/rain_drope";
    static constexpr const char* kSplashEffect = "rain_splash";

    explicit Rain(float intensity);

    // The images found by a kind's base name: the name itself, then the name with 1, 2, ...
    // appended, up to the first numbered name that has no picture (as named, ".png" or ".jpg").
    static std::vector<Ref<qoMPImage>> FindSprites(const char* baseName);
    const std::vector<Ref<qoMPImage>>& GetSprites() const { return m_sprites; }

protected:
    void LoadSprites() override;
    void InitDrop(const vec2f& point, PrecipitationDrop& drop) override;
    bool StepDrop(PrecipitationDrop& drop) override;

    std::vector<Ref<qoMPImage>> m_sprites;
};
