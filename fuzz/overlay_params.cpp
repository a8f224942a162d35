// Fuzz target: the configuration that data gives the overlays over objects and the wound on a
// creature's bones: the colours, radius, corners, offsets, counts, durations and lights read into
// the behaviours, then the cells of the shapes walked, which must stay within their bounds.
// fuzz-link: game
#include "Source/Game/combat/RandomBoneDamage.h"
#include "Source/Game/hud/AreaOverlay.h"
#include "Source/Game/hud/UIDrawBewareBehaviour.h"
#include "Source/Game/hud/UIDrawRadiusBehaviour.h"
#include "Source/Game/hud/UIDrawRectBehaviour.h"
#include "Source/Game/hud/UITimerBehaviour.h"
#include "Source/Game/objects/GameObject.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
template <class B>
B* Configured(GameObject& owner, const std::string& text)
{
    auto* behaviour = new B();
    behaviour->SetConfigText(text.c_str());
    behaviour->LoadConfig();
    owner.AddComponent(behaviour);
    behaviour->Awake();
    return behaviour;
}

void CheckColour(const AreaOverlay::Colour& colour)
{
    // Any float may come from data; setting it as a drawing colour must stay within bytes.
    AreaOverlay::SetDrawColour(colour);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    GameObject owner(String("fuzz"), true, false);

    const auto* radius = Configured<UIDrawRadiusBehaviour>(owner, text);
    CheckColour(radius->GetColour());
    const int64_t reach = AreaOverlay::kMaxReach;
    int64_t cells = 0;
    AreaOverlay::ForEachDiscCell(vec2i(0, 0), radius->GetRadius(), [&](const vec2i& c) {
        if (std::abs(int64_t(c.x)) > reach || std::abs(int64_t(c.y)) > reach)
            std::abort();
        ++cells;
    });
    if (cells > (2 * reach + 1) * (2 * reach + 1))
        std::abort();

    const auto* rect = Configured<UIDrawRectBehaviour>(owner, text);
    CheckColour(rect->GetColour());
    for (const vec2i& corner : {rect->GetStart(), rect->GetEnd()})
        if (std::abs(int64_t(corner.x)) > reach || std::abs(int64_t(corner.y)) > reach)
            std::abort();
    cells = 0;
    AreaOverlay::ForEachRectCell(vec2i(0, 0), rect->GetStart(), rect->GetEnd(), [&](const vec2i&) { ++cells; });
    if (cells > 4 * reach * reach)
        std::abort();

    CheckColour(Configured<UIDrawBewareBehaviour>(owner, text)->GetColour());

    const auto* timer = Configured<UITimerBehaviour>(owner, text);
    const vec2f offset = timer->GetOffset();
    for (const float seconds : {offset.x, offset.y, -offset.x * 1e6f})
    {
        if (UITimerBehaviour::CountdownText(seconds).size() > 32)
            std::abort();
        const int32_t alpha = UITimerBehaviour::CountdownAlpha(seconds);
        if (alpha < 0 || alpha > 255)
            std::abort();
    }

    const auto* wound = Configured<RandomBoneDamage>(owner, text);
    if (wound->GetDamage() == 0.0f || wound->GetDuration() == 0.0f)
        std::abort();
    return 0;
}
