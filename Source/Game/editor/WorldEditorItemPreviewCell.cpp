// One cell of the items editor's block preview: the selected item's block as the world shows one
// placed block or entity (the tileset's block piece, a block image, the skeleton, or the entity's
// images), the tileset's border pieces around it, and its particle effect. The skeleton and the
// effect persist in the record and are drawn by draw-list callbacks at render time; the points
// those callbacks draw at are kept until the next frame's previews, after the GUI has rendered.
#include "Source/Game/editor/EditorModPaths.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/ResourceImageRect.h"
#include "core/Properties.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace ItemPreviewCellDrawing
{
namespace
{
// Draws one preview cell through the window's ImGui draw list, choosing a single source in the
// order tileset piece, block image, skeleton, entity images, then adding borders and the effect.
// Pictures are queued as textured quads, while the skeleton and the effect go in as callbacks that
// run when ImGui renders, after the drawing method has returned. What those callbacks need
// therefore sits in two file-level queues whose entries point to objects held by the item's block
// record without owning them. ForgetPreviewCellDraws must empty the queues once per frame, before
// the first cell is drawn.
struct SkeletonDraw
{
    SpineAnimationEntity* entity = nullptr;
    vec2f at{0.0f, 0.0f};
};
struct EffectDraw
{
    engParticleEmitterRef* effect = nullptr;
    vec2f at{0.0f, 0.0f};
    float scale = 1.0f;
};
// Stable addresses for the callbacks of one frame; emptied when the next frame's previews start.
std::deque<SkeletonDraw> s_skeletonDraws;
// A deque keeps its elements in place when another is appended, so the address given to
// AddCallback stays good while further cells are queued. A vector could move them as it grows and
// leave earlier callbacks with dangling pointers.
std::deque<EffectDraw> s_effectDraws;

// Runs during ImGui's rendering, where the queue entry arrives as the command's user data.
void DrawSkeleton(const ImDrawList*, const ImDrawCmd* command)
{
    const auto* draw = command ? static_cast<const SkeletonDraw*>(command->UserCallbackData) : nullptr;
    if (!draw || !draw->entity)
        return;
    // The colour is draw state shared with other engine drawing, so it is set to opaque white
    // before the skeleton is drawn.
    engDraw::Instance()->SetColorRGBA(255, 255, 255, 255);
    draw->entity->Draw(draw->at);
}

// Builds the emitter's matrix from the queued point and scale with no rotation, so one emitter can
// be drawn in several cells of the same frame at different places.
void DrawEffect(const ImDrawList*, const ImDrawCmd* command)
{
    const auto* draw = command ? static_cast<const EffectDraw*>(command->UserCallbackData) : nullptr;
    if (draw && draw->effect)
        draw->effect->DrawTransformed(engMatrix::FromTransform(draw->at, 0.0f, draw->scale));
}

// Widens the integer handle to pointer size before turning it into ImGui's texture id. The
// const_cast is there for GetHandle alone.
ImTextureID TextureOf(const engImage* image)
{
    return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(const_cast<engImage*>(image)->GetHandle()));
}

// A picture fitted into the cell by the placement properties, flipped when mirrored.
void DrawFitted(ImDrawList* list, const engImage* image, const Properties& placement, const vec2f& at, float cell,
                bool mirrored)
{
    if (!image)
        return;
    const vec2i pixels = image->GetSize();
    vec2f offset(0.0f, 0.0f);
    // The rectangle starts as the whole cell, and the placement then adjusts both offset and size
    // through the references passed below.
    vec2f size(cell, cell);
    ComputeResourceImageRect(&placement, vec2f(static_cast<float>(pixels.x), static_cast<float>(pixels.y)), false, cell,
                             offset, size, 1.0f);
    // Mirroring swaps the left and right texture coordinates, so the picture turns over inside an
    // unchanged rectangle.
    const ImVec2 uv0(mirrored ? 1.0f : 0.0f, 0.0f);
    const ImVec2 uv1(mirrored ? 0.0f : 1.0f, 1.0f);
    list->AddImage(TextureOf(image), ImVec2(at.x + offset.x, at.y + offset.y),
                   ImVec2(at.x + offset.x + size.x, at.y + offset.y + size.y), uv0, uv1, IM_COL32(255, 255, 255, 255));
}

// An element without the attribute yields default placement properties.
Properties PlacementOf(const engXmlNode& element)
{
    Properties placement;
    if (const char* text = element.GetAttributeText("properties"))
        placement.ParseText(String(text));
    return placement;
}
} // namespace
} // namespace ItemPreviewCellDrawing

void WorldEditor::ForgetPreviewCellDraws()
{
    ItemPreviewCellDrawing::s_skeletonDraws.clear();
    ItemPreviewCellDrawing::s_effectDraws.clear();
}

// Reads "x,y", or one number used for both axes: "0.5,-0.25" gives (0.5, -0.25) and "0.5" gives
// (0.5, 0.5). Text that does not start with a number reads as 0. The result is in cells, and the
// caller multiplies it by the cell size.
vec2f WorldEditor::EffectOffset(const std::string& text)
{
    const char* comma = std::strchr(text.c_str(), ',');
    const float x = std::strtof(text.c_str(), nullptr);
    return vec2f(x, comma ? std::strtof(comma + 1, nullptr) : x);
}

void WorldEditor::DrawItemPreview(const vec2f& position, float cell, bool withBorders, bool mirrored,
                                  int32_t imageIndex)
{
    using namespace ItemPreviewCellDrawing;
    if (!selectedResource)
        return;
    EditorResourceBlock& block = selectedResource->blockPart;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const Properties placement = PlacementOf(block.blockElement);
    const std::string& type = block.text1;

    if (block.ownedImage)
    {
        vec2f pixels;
        vec2f uv0;
        vec2f uv1;
        // When the atlas has no such piece nothing is drawn, and the images below are not tried in
        // its place.
        if (AtlasTool::Instance()->GetTileUV(AtlasTool::kBlock, 0, pixels, uv0, uv1))
        {
            vec2f offset(0.0f, 0.0f);
            vec2f size(cell, cell);
            ComputeResourceImageRect(&placement, vec2f(std::floor(pixels.x + 0.5f), std::floor(pixels.y + 0.5f)), false,
                                     cell, offset, size, 1.0f);
            if (mirrored)
                std::swap(uv0.x, uv1.x);
            list->AddImage(TextureOf(block.ownedImage), ImVec2(position.x + offset.x, position.y + offset.y),
                           ImVec2(position.x + offset.x + cell, position.y + offset.y + cell), ImVec2(uv0.x, uv0.y),
                           ImVec2(uv1.x, uv1.y), IM_COL32(255, 255, 255, 255));
        }
    }
    else if (!block.images.empty())
    {
        // The index comes from a counter that the preview button keeps raising, so it wraps: with
        // 3 images, 5 shows image 2. Negative values count as 0.
        const size_t index = static_cast<size_t>(std::max(imageIndex, 0)) % block.images.size();
        DrawFitted(list, block.images[index], placement, position, cell, mirrored);
    }
    else
    {
        // An entity keeps its spine settings in its own property list, other types in the block's.
        const std::vector<PropertyData>& values =
            type == "entity" ? block.entity.entityProperties : block.blockProperties;
        const PropertyData* spine = FindSetProperty(values, "spine");
        if (spine && !spine->value.empty())
        {
            bool created = false;
            // The skeleton is built once and kept in the record across frames; a set secondFlag on
            // the property forces a new one.
            if (!block.animation || spine->secondFlag)
            {
                if (block.animation)
                    block.animation->Release();
                // Cleared before the lookup, so an unknown animation name leaves no skeleton
                // rather than a released pointer, and the next call looks again.
                block.animation = nullptr;
                const auto entry = std::find_if(allAnimations.begin(), allAnimations.end(),
                                                [&](const AnimationSpine& a) { return a.name == spine->value; });
                if (entry != allAnimations.end() && entry->node.IsValid())
                {
                    const std::string path =
                        EditorModPaths::ResolveStoredPath(entry->path + "/" + entry->json, GetOpenMod());
                    Ref<SpineAnimation> resource = new SpineAnimation();
                    if (!path.empty())
                        resource->InitFromPath(path);
                    resource->scale = entry->PreviewScale();
                    block.animation = new SpineAnimationEntity(resource.Get());
                    // This is the record's own reference, the one given back by Release when the
                    // skeleton is replaced.
                    static_cast<ReferenceCount*>(block.animation)->AddRef();
                    block.animation->EnsureLoaded();
                    block.animation->SetScale(cell / 60.0f);
                    created = true;
                }
            }
            if (block.animation)
            {
                // Animation and skin are applied to a new skeleton or when their own flag is set,
                // so that a running animation is not set again on every frame.
                if (const PropertyData* ani = FindSetProperty(values, "spine_ani"); ani && (created || ani->secondFlag))
                    block.animation->SetAnimationByName(String(ani->value.c_str()), true);
                if (const PropertyData* skin = FindSetProperty(values, "spine_skin");
                    skin && (created || skin->secondFlag))
                    block.animation->SetSkinByName(skin->value);
                // Repeated for a kept skeleton because the slider can change the cell between
                // frames: a cell of 60 gives scale 1, a cell of 80 about 1.33.
                block.animation->SetScale(cell / 60.0f);
                // The skeleton's point is the middle of the cell's bottom edge: position (100, 50)
                // with a cell of 80 gives (140, 130).
                s_skeletonDraws.push_back({block.animation, vec2f(position.x + cell / 2.0f, position.y + cell)});
                list->AddCallback(&DrawSkeleton, &s_skeletonDraws.back());
            }
        }
        else if (type == "entity" && !block.entity.images.empty())
        {
            const Properties entityPlacement = PlacementOf(block.entity.itemElement);
            // The presence of draw_all is what counts here, not its value. Without it the loop
            // stops after the first entry, even if that entry has no picture.
            const bool all = FindSetProperty(block.entity.entityProperties, "draw_all") != nullptr;
            for (const Entity_Image& image : block.entity.images)
            {
                DrawFitted(list, image.image, entityPlacement, position, cell, mirrored);
                if (!all)
                    break;
            }
        }
    }

    // The border pieces come from the tileset; an item without one has no piece sizes.
    if (withBorders && block.ownedImage)
    {
        const int32_t kinds[] = {AtlasTool::kBorderLeft, AtlasTool::kBorderRight, AtlasTool::kBorderTop,
                                 AtlasTool::kBorderBottom};
        for (const int32_t kind : kinds)
        {
            vec2f pixels;
            vec2f uv0;
            vec2f uv1;
            if (!AtlasTool::Instance()->GetTileUV(kind, 0, pixels, uv0, uv1))
                continue;
            // The longer side is scaled to the cell and the other keeps its proportion: a 20 by
            // 100 piece in a cell of 50 becomes 10 by 50. The zero check protects the division.
            const float larger = std::max(pixels.x, pixels.y);
            if (larger <= 0.0f)
                continue;
            const float w = cell / larger * pixels.x;
            const float h = cell / larger * pixels.y;
            // Each piece is centred on its edge, half inside the cell and half outside; a left
            // piece 10 wide starts 5 left of the cell.
            vec2f at = kind == AtlasTool::kBorderLeft    ? vec2f(position.x - w / 2.0f, position.y)
                       : kind == AtlasTool::kBorderRight ? vec2f(position.x + cell - w / 2.0f, position.y)
                       : kind == AtlasTool::kBorderTop   ? vec2f(position.x, position.y - h / 2.0f)
                                                         : vec2f(position.x, position.y + cell - h / 2.0f);
            list->AddImage(TextureOf(block.ownedImage), ImVec2(at.x, at.y), ImVec2(at.x + w, at.y + h),
                           ImVec2(uv0.x, uv0.y), ImVec2(uv1.x, uv1.y), IM_COL32(255, 255, 255, 255));
        }
    }

    const char* effect = block.blockElement.GetAttributeText("effect");
    if (!effect || !*effect)
        return;
    // The emitter is kept between frames so that it can play on; it is fetched anew when there is
    // none or when the effect property was edited.
    bool restart = !block.effect;
    for (const PropertyData& value : block.blockProperties)
        restart |= value.name == "effect" && value.edited;
    if (restart)
    {
        delete block.effect;
        block.effect = engParticleManager::Instance()->GetEmitter(effect);
        if (block.effect)
            block.effect->Start();
        // Clearing the edited marks ends the restart request, otherwise the emitter would start
        // over with each call.
        for (PropertyData& value : block.blockProperties)
            if (value.name == "effect")
                value.edited = false;
    }
    if (!block.effect)
        return;
    vec2f offset(0.0f, 0.0f);
    float scale = 1.0f;
    for (const PropertyData& value : block.blockProperties)
        if (value.name == "effect_offset")
        {
            // The offset is in cells and follows the preview's size: "0.5,0" moves the effect 25
            // right in a cell of 50. The effect's scale below does not depend on the cell.
            offset = EffectOffset(value.value) * cell;
            break;
        }
    for (const PropertyData& value : block.blockProperties)
        if (value.name == "effect_scale")
        {
            // Without a scale, or with 0, the effect draws at its own size.
            const float number = std::strtof(value.value.c_str(), nullptr);
            if (number != 0.0f)
                scale = number;
            break;
        }
    // The effect is placed from the cell's centre, unlike the skeleton, which stands on the bottom
    // edge.
    s_effectDraws.push_back({block.effect, position + offset + vec2f(cell / 2.0f, cell / 2.0f), scale});
    list->AddCallback(&DrawEffect, &s_effectDraws.back());
}
