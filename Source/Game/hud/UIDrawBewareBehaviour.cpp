// The beware column overlay.
#include "Source/Game/hud/UIDrawBewareBehaviour.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <cmath>

// Marks a vertical run of cells through an item entity while the pointer is on it. Render reads
// the entity's current "beware" number, turns it into a cell count, gets the world from the shared
// gate and queues a drawing function. The walk along the column, with its blocking tests, takes
// place only when that function runs.
REGISTER_GAME_BEHAVIOUR(UIDrawBewareBehaviour)

namespace
{
const ItemEntity* FindItemEntity(GameObject* owner)
{
    if (const auto* entity = dynamic_cast<const ItemEntity*>(owner))
        return entity;
    for (GameBehaviour* behaviour : owner->GetBehaviours())
        if (const auto* entity = dynamic_cast<const ItemEntity*>(behaviour))
            return entity;
    return nullptr;
}
} // namespace

void UIDrawBewareBehaviour::Awake() { AreaOverlay::ReadColour(GetParam(HashString("color")), m_colour); }

bool UIDrawBewareBehaviour::IsStepBlocked(const World& world, const vec2i& from, const vec2i& to)
{
    return IGameWorld::Of(&world)->IsCellBlocked(to.x, to.y, false, false, CellPos{from.x, from.y});
}

void UIDrawBewareBehaviour::Render()
{
    GameObject* owner = GetOwner();
    const ItemEntity* entity = owner ? FindItemEntity(owner) : nullptr;
    if (!entity)
        return;
    // NaN is the one value unequal to itself and ends up as 0, which draws nothing. 3.7 becomes 3:
    // with a free way and a large enough reach, that is the entity's own cell, two below and two
    // above.
    const float beware = entity->GetParam(HashString("beware"), 0.0f);
    // Truncated and held within the reach, so that any number from data converts safely.
    const int32_t n =
        beware == beware
            ? static_cast<int32_t>(std::clamp(std::trunc(beware), -1.0f, static_cast<float>(AreaOverlay::kMaxReach)))
            : 0;
    const World* world = AreaOverlay::PassGate(*this, static_cast<float>(n) * AreaOverlay::kSquareSide, true);
    if (!world)
        return;
    const vec2i cell = GetTransform()->GetCell();
    // The world is captured as a bare pointer, so it must still exist when the overlay layer is
    // drawn.
    PushFnDrawer(kOverlayLayer, [world, cell, n, colour = m_colour]() {
        AreaOverlay::SetDrawColour(colour);
        const int32_t cellSize = IGameWorld::Of(world)->GetCellSize();
        ForEachColumnCell(*world, cell, n, [&](const vec2i& c) { AreaOverlay::DrawCellSquare(c, cellSize, true); });
    });
}
