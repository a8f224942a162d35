// The job marks: where jobs wait, drawn at once in the renderer's per-layer passes. Dig, plant,
// fishing and water marks are the world's shared particle effects, drawn at each job in turn;
// a job on hold shows a frame; build jobs show a pale ghost of what they will place.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/AnimDrawer.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/SpineAnimDrawer.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"

#include <array>

namespace
{
// The passes of the marks: under the ordinary blocks, above them, and the water, fire and ghost
// pass after the blocks of layer 96.
constexpr int32_t kLowerMarkLayer = 14;
constexpr int32_t kUpperMarkLayer = 82;
constexpr int32_t kGhostLayer = 96;
// The world's marker effects (World::kEmitterNames).
constexpr size_t kDigMark = 1;
constexpr size_t kFishingMark = 2;
constexpr size_t kPlantMark = 3;
constexpr size_t kWaterMark = 4;
constexpr size_t kSelectionMark = 5;
// The hold frames: the ordinary colour, and the one of a cell whose extra flags carry bit 4 (a
// hold reason of its own).
constexpr Color4i kHoldColour(255, 220, 40, 255);
constexpr Color4i kReasonHoldColour(255, 90, 60, 255);
constexpr int32_t kGhostAlpha = 100;
// The front block's draw level of blocks drawn on top of everything.
constexpr int32_t kTopDrawKind = 29;
// The block effect of a ghost is advanced by this much each time it is drawn.
constexpr float kGhostEffectStep = 0.4f;

void SetColour(const Color4i& colour) { engDraw::Instance()->SetColorRGBA(colour.r, colour.g, colour.b, colour.a); }

// The world's shared mark effects within one pass of the marks. An effect takes the colour set
// when it is drawn (its alpha and tint, its particles' colours refreshed) only when that colour
// differs from the one it was made ready with in this pass; each mark then draws the effect's
// quads moved to its cell. The drawing colour is put back after each mark: the effect's particles
// set their own colours while they draw, and the next mark takes the caller's colour, not the
// last particle's (taking it made the marks of a field paler from mark to mark and from frame to
// frame).
class MarkEffects
{
public:
    explicit MarkEffects(const World& world) : m_world(world) {}

    void Draw(size_t mark, const vec2f& centre, bool zoomScale = false)
    {
        engParticleEmitterRef* emitter = m_world.GetWorldEmitter(mark);
        if (!emitter || mark >= m_ready.size())
            return;
        engDraw* draw = engDraw::Instance();
        const Color4i colour = draw->GetColor();
        Ready& ready = m_ready[mark];
        if (!ready.done || ready.colour != colour)
        {
            emitter->SetAlpha(static_cast<float>(colour.a) / 255.0f);
            emitter->SetTint(colour.r, colour.g, colour.b);
            emitter->RefreshColors();
            ready = Ready{true, colour};
        }
        // As the renderer draws an effect at a point: scaled first, then moved there.
        const float z = Scale::GetZoom();
        const float s = zoomScale ? z : 1.0f;
        emitter->DrawTransformed(engMatrix(s, 0.0f, centre.x * z, 0.0f, s, centre.y * z, 0.0f, 0.0f, 1.0f));
        draw->SetColorRGBA(colour.r, colour.g, colour.b, colour.a);
    }

private:
    struct Ready
    {
        bool done = false;
        Color4i colour;
    };
    const World& m_world;
    std::array<Ready, World::kEmitterNames.size()> m_ready{};
};

void DrawHoldFrame(const World& world, const CellPos& cell, const Color4i& colour)
{
    const float s = static_cast<float>(world.GetCellSize());
    const vec2f& offset = world.GetCameraOffset();
    SetColour(colour);
    Render::DrawSquareFrameNow(static_cast<float>(cell.x) * s + offset.x, static_cast<float>(cell.y) * s + offset.y, s);
    SetColour(Color4i(255, 255, 255, 255));
}

// Layer 14 takes the cells whose front block is drawn in the back level, or that hold only a
// back block; layer 82 every other cell.
bool MarkedInLowerLayer(const World& world, const CellPos& cell)
{
    if (const BlockType* front = world.GetFrontBlock(cell.x, cell.y))
        return front->drawLayer == BlockType::kDrawBack;
    return world.GetBackBlock(cell.x, cell.y) != nullptr;
}

// A hold that the world shows as a blink of its own (a blink without the hold flag) draws no frame.
bool HasPlainBlink(World& world, const CellPos& cell)
{
    for (const WorldBlink& blink : world.GetBlinks())
        if (blink.x == cell.x && blink.y == cell.y && blink.kind == 0)
            return true;
    return false;
}

void DrawDigMarks(World& world, MarkEffects& effects, const CharTask& task, const vec2f& centre)
{
    if (task.active || task.keepMarker)
    {
        if (task.Matches(CharTask::kFishing))
            effects.Draw(kFishingMark, centre, true);
        else if (task.Matches(CharTask::kDig))
        {
            const BlockType* removed = world.GetBlockType(task.removeBlock);
            if (removed && removed->HasProperty(Prop_plant))
                effects.Draw(kPlantMark, centre);
            else if (!removed || !removed->HasProperty(Prop_water))
                effects.Draw(kDigMark, centre);
        }
        return;
    }
    if (HasPlainBlink(world, task.cell))
        return;
    const bool reason = (world.GetCellExtraFlags(task.cell.x, task.cell.y) & 0x10) != 0;
    DrawHoldFrame(world, task.cell, reason ? kReasonHoldColour : kHoldColour);
}

// The block a build ghost shows: its atlas tile or its first picture, cell-sized.
void DrawGhostBlock(World& world, const BlockType& type, const CellPos& cell, const vec2f& corner, float s)
{
    const bool mirrored = world.IsPassageMirrored(&type, cell) || type.HasProperty(Prop_mirrorx);
    const BlockType* owner = type.GetAtlasImage() ? &type : nullptr;
    if (!owner && type.GetBase() && type.GetBase()->drawsItself && type.GetBase()->GetAtlasImage())
        owner = type.GetBase();
    if (owner)
    {
        vec2f tileSize, start, end;
        if (AtlasTool::Instance()->GetTileUV(owner->atlasElement, 0, tileSize, start, end))
        {
            if (mirrored)
                std::swap(start.x, end.x);
            Render::DrawTextureRegionNowPlain(corner.x, corner.y, s, s, owner->GetAtlasImage()->GetHandle(), start, end,
                                              true);
            return;
        }
    }
    if (!type.GetImages().empty() && type.GetImages().front())
        Render::DrawQuadNowImage(corner.x, corner.y, s, s, mirrored, type.GetImages().front().get(), true, 0.0f);
}

void DrawBuildGhost(World& world, MarkEffects& effects, const CharTask& task, const vec2f& corner, const vec2f& centre,
                    float s)
{
    const VoduvResource* resource = world.GetResource(task.placeResource);
    const BlockType* type = resource ? resource->GetBlockType() : nullptr;
    if (!type)
        return;
    if (type->HasProperty(Prop_seed) && world.GetWorldEmitter(kPlantMark))
    {
        effects.Draw(kPlantMark, centre);
        return;
    }
    if (type->item)
    {
        ItemEntity::DrawTemplatePreview(type->item.Get(), centre.x, centre.y);
        return;
    }
    const vec2i cell(task.cell.x, task.cell.y);
    if (type->animation)
    {
        AnimDrawer drawer(world, *type, cell, world.GetCameraOffset(), false);
        drawer.Draw();
    }
    else if (type->spineSkeleton)
    {
        SpineAnimDrawer drawer(world, *type, cell, world.GetCameraOffset(), false);
        drawer.Draw();
    }
    else if (engParticleEmitterRef* effect = type->GetEffectEmitter())
    {
        effect->Update(kGhostEffectStep);
        Render::DrawEmitterNow(centre + type->effectOffset * s, type->effectScale, false, effect);
    }
    else
        DrawGhostBlock(world, *type, task.cell, corner, s);
}

void DrawUpperPass(World& world, MarkEffects& effects, const CharTask& task, const vec2f& corner, const vec2f& centre,
                   float s)
{
    const BlockType* removed = world.GetBlockType(task.removeBlock);
    if (task.Matches(CharTask::kExtinguish) ||
        (task.Matches(CharTask::kDig) && removed && removed->HasProperty(Prop_water)))
        effects.Draw(kWaterMark, centre);
    else if (task.Matches(CharTask::kDig) && (task.GetEntity() || (removed && removed->drawLayer == kTopDrawKind)))
        effects.Draw(kDigMark, centre);
    if (!task.Matches(CharTask::kBuild | CharTask::kReplace))
        return;
    SetColour(Color4i(255, 255, 255, kGhostAlpha));
    DrawBuildGhost(world, effects, task, corner, centre, s);
    SetColour(Color4i(255, 255, 255, 255));
    if (task.active || task.keepMarker)
        effects.Draw(kSelectionMark, centre);
    else
        DrawHoldFrame(world, task.cell, kHoldColour);
}
} // namespace

void AIManager::DrawJobMarks(int32_t layer, std::span<const SelectedCell> selection) const
{
    World* world = CurrentWorld;
    if ((layer != kLowerMarkLayer && layer != kUpperMarkLayer && layer != kGhostLayer) || !world)
        return;
    // The view stands still while the marks are drawn: read once for all the jobs' cells.
    const Frustum::CellView view(Frustum::Instance()->GetWorld());
    const float s = static_cast<float>(world->GetCellSize());
    const vec2f& offset = world->GetCameraOffset();
    MarkEffects effects(*world);
    const auto centreOf = [&](int32_t x, int32_t y) {
        return vec2f(static_cast<float>(x) * s + 0.5f * s + offset.x, static_cast<float>(y) * s + 0.5f * s + offset.y);
    };
    for (const Ref<CharTask>& ref : m_tasks)
    {
        const CharTask& task = *ref;
        if (task.Matches(CharTask::kBurnLight) || !view.IsCellVisible(vec2i(task.cell.x, task.cell.y)) ||
            !world->IsInside(task.cell))
            continue;
        const vec2f centre = centreOf(task.cell.x, task.cell.y);
        if (layer == kGhostLayer)
        {
            const vec2f corner(centre.x - 0.5f * s, centre.y - 0.5f * s);
            DrawUpperPass(*world, effects, task, corner, centre, s);
            continue;
        }
        if (MarkedInLowerLayer(*world, task.cell) == (layer == kLowerMarkLayer))
            DrawDigMarks(*world, effects, task, centre);
    }
    if (layer != kGhostLayer)
        return;
    for (const SelectedCell& cell : selection)
        if (view.IsCellVisible(vec2i(cell.x, cell.y)))
            effects.Draw(kSelectionMark, centreOf(cell.x, cell.y));
}
