// The dwarf's skeletons as the creature's appearance groups see them, and the drawing of other
// players' dwarves in the light of their cells.
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/World.h"
#include "framework/engDraw.h"

namespace
{
// The characters' details layer: the base draws nothing of a creature there.
constexpr int32_t kDetailsLayer = 78;
} // namespace

// The creature's groups go on the dwarf's own skeletons.
void Worker::CollectSkeletons(std::vector<SpineAnimationEntity*>& out) const
{
    out.clear();
    for (const Ref<SpineAnimationEntity>& skeleton : m_body.skeletons)
        if (skeleton)
            out.push_back(skeleton.Get());
}

// The pass of other players' dwarves in a draw layer of a network game: each one of the layer
// whose position is in view is drawn tinted with the light at its position; one on a hidden
// or unlit cell shows only its mini icon. The details layer draws none of them.
void Worker::DrawRemotePass(const std::vector<Worker*>& remote, int32_t layer)
{
    // On the details layer a remote dwarf has nothing of its own to draw.
    if (remote.empty() || layer == kDetailsLayer || !GameSession::IsNetworkGame())
        return;
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (!frustum)
        return;
    engDraw* draw = engDraw::Instance();
    for (Worker* worker : remote)
    {
        if (!worker || worker->GetDrawLayer() != layer || !frustum->IsPointVisible(worker->GetPosition()))
            continue;
        World* world = worker->GetWorld() ? worker->GetWorld() : CurrentWorld;
        if (!world)
            continue;
        const vec2i cell = worker->GetCell();
        // Black on a hidden cell, else the light at the dwarf.
        const Color3i tint =
            world->IsCellHidden(cell.x, cell.y) ? Color3i(0, 0, 0) : world->GetLightAt(worker->GetPosition(), 0, -1);
        const vec2f offset = world->GetCameraOffset();
        if (tint.r <= 1 && tint.g <= 1 && tint.b <= 1)
        {
            worker->DrawMiniIcon(offset);
            continue;
        }
        draw->SetColor(tint, 255);
        worker->SetDrawTinted(true);
        worker->Draw(offset);
        worker->SetDrawTinted(false);
    }
    draw->SetColorRGBA(255, 255, 255, 255);
}
