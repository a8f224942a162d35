// What the area overlays share.
#include "Source/Game/hud/AreaOverlay.h"

#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/WorldCell.h"
#include "Tarnex/portable/Portable.h"
#include "framework/engDraw.h"
#include "framework/engInput.h"

#include <cmath>
#include <vector>

namespace AreaOverlay
{
namespace
{
// Gives overlays that mark cells in the world their shared tools: reading colours, flags and cell
// pairs from text, deciding whether to draw, and drawing one square per cell. PassGate runs first
// and hands back the world to draw in; a null result means nothing is drawn this time.
// Out-of-range or NaN input is brought to a bounded value before any cast to an integer. Nothing
// is remembered here between calls.
int32_t ToByte(float v)
{
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<int32_t>(scaled);
}

int32_t RoundCell(float v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    const float rounded = std::floor(v + 0.5f);
    // Only NaN is unequal to itself; it becomes cell 0.
    if (!(rounded == rounded))
        return 0;
    // Clamped while still a float, because casting a float outside the int32_t range is undefined.
    return static_cast<int32_t>(std::clamp(rounded, static_cast<float>(-kMaxReach), static_cast<float>(kMaxReach)));
}
} // namespace

void ReadColour(const String& text, Colour& colour)
{
    std::vector<String> parts;
    text.Split('|', parts, 0, true);
    if (parts.size() < 3)
        return;
    for (size_t i = 0; i < 3; ++i)
        colour[i] = EngStrToFloat(parts[i].c_str());
    if (parts.size() >= 4)
        colour[3] = EngStrToFloat(parts[3].c_str());
}

bool ReadFlag(const String& text) { return text == "true"; }

vec2i ReadCellPair(const String& text)
{
    const vec2f value = text.ToVec2f(',', vec2f(0.0f, 0.0f));
    return vec2i(RoundCell(value.x), RoundCell(value.y));
}

World* PassGate(const GameBehaviour& behaviour, float margin, bool hoverTest)
{
    const GameObject* owner = behaviour.GetOwner();
    const Transform* transform = behaviour.GetTransform();
    if (!owner || !transform)
        return nullptr;
    if (!Frustum::IsInsideWorld(transform->GetPosition(), margin))
        return nullptr;
    // An owner that has no world of its own is tested in CurrentWorld.
    World* world = owner->GetWorld() ? owner->GetWorld() : CurrentWorld;
    const IGameWorld* query = IGameWorld::Of(world);
    if (!query)
        return nullptr;
    const vec2i& cell = transform->GetCell();
    if (query->TestCellFlags(cell.x, cell.y, CellFlags::kHidden))
        return nullptr;
    if (hoverTest)
    {
        const vec2i cursor = engInput::Instance()->GetCursorPosition();
        const vec2f point = query->ScreenToWorld(static_cast<float>(cursor.x), static_cast<float>(cursor.y));
        if (!owner->GetSizeRect().Contains(point))
            return nullptr;
    }
    return world;
}

void SetDrawColour(const Colour& colour)
{
    engDraw::Instance()->SetColorRGBA(ToByte(colour[0]), ToByte(colour[1]), ToByte(colour[2]), ToByte(colour[3]));
}

void DrawCellSquare(const vec2i& cell, int32_t cellSize, bool filled)
{
    const float size = static_cast<float>(cellSize);
    // Cell 2 with a cell size of 60 has its centre at 2 * 60 + 30 = 150.
    const vec2f centre(static_cast<float>(cell.x) * size + size / 2.0f,
                       static_cast<float>(cell.y) * size + size / 2.0f);
    DebugDrawRect(centre, vec2f(kSquareSide, kSquareSide), filled);
}
} // namespace AreaOverlay
