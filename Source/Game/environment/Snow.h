// A snow shower: slow flakes that sway as they fall and end quietly on the ground.
#pragma once

#include "Source/Game/environment/Rain.h"

class Snow : public Precipitation
{
public:
    static constexpr float kFallSpeed = 100.0f;
    static constexpr float kWindLimit = 60.0f;
    static constexpr const char* kSpriteName = "gfx/level_tiles/weather/snow";

    explicit Snow(float intensity);

    int32_t GetKind() const override { return kKindSnow; }
    // The base update, then each flake's sideways sway from its position.
    void Update(float dt) override;
    const std::vector<Ref<qoMPImage>>& GetSprites() const { return m_sprites; }

protected:
    void LoadSprites() override;
    void InitDrop(const vec2f& point, PrecipitationDrop& drop) override;
    bool StepDrop(PrecipitationDrop& drop) override;

private:
    std::vector<Ref<qoMPImage>> m_sprites;
};
