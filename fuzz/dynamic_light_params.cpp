// Fuzz target: the configuration of an object's point light as data gives it: the radius, the
// intensity, the colour parts and the explore switch read into the behaviour, then the light made,
// moved and asked for its light.
// fuzz-link: game
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/LightWorld.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// A world of 40-unit cells in which nothing is hidden.
class OpenWorld : public ILightWorld
{
public:
    int32_t GetLightCellSize() const override { return 40; }
    bool IsLightCellHidden(int32_t, int32_t) const override { return false; }
    void RevealLightCells(int32_t, int32_t, int32_t) override {}
    int32_t GetDaylightStrength(int32_t) const override { return 255; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    DynamicLightBehaviour behaviour;
    behaviour.SetConfigText(text.c_str());
    behaviour.LoadConfig();
    behaviour.Awake();
    behaviour.Start();
    behaviour.Update(0.016f);
    const Color3i colour = behaviour.GetLight()->GetColour();
    if (colour.r < 0 || colour.r > 255 || colour.g < 0 || colour.g > 255 || colour.b < 0 || colour.b > 255)
        std::abort();
    OpenWorld world;
    behaviour.GetLight()->SetActive(true);
    for (const vec2f point : {vec2f(0.0f, 0.0f), vec2f(39.0f, -41.0f), vec2f(1.0e7f, 3.0f)})
    {
        const Color3i lit = DynamicLighting::Instance()->ColorAt(world, point);
        if (lit.r < 0 || lit.r > 255 || lit.g < 0 || lit.g > 255 || lit.b < 0 || lit.b > 255)
            std::abort();
    }
    behaviour.OnDestroy();
    return 0;
}
