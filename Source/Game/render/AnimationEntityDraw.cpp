// The frame-animation player's drawing: the ordinary draw, the fitted draw of block borders and
// the two draws of the frame-animation editor.
#include "Source/Game/render/AnimationEntity.h"

#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "framework/engDraw.h"

#include <algorithm>

namespace
{
const Color4i kSelectedTint{255, 100, 100, 255};
constexpr int32_t kFaintAlpha = 120;
// Side of the square that stands in for a layer without pictures, before scaling.
constexpr float kPlaceholderSide = 5.0f;
const Color4i kBoundingBoxColour{100, 100, 100, 255};

// A layer's cell of the strip as texture corners (top-left, top-right, bottom-right,
// bottom-left), v running over the whole height.
struct CellCorners
{
    // The corners run top-left, top-right, bottom-right, bottom-left, so entries 0 and 3 share the
    // left edge and 1 and 2 the right.
    float u[4];
    float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};

    // Column is 0-based: column 2 of 4 cells spans u from 0.5 to 0.75. Cells must not be 0; the
    // drawing methods leave out layers with fewer than one frame before they build one.
    CellCorners(int32_t column, int32_t cells)
    {
        const float left = static_cast<float>(column) / static_cast<float>(cells);
        const float right = static_cast<float>(column + 1) / static_cast<float>(cells);
        u[0] = u[3] = left;
        u[1] = u[2] = right;
    }
};

// Combines the given alpha with the colour's own instead of overwriting it, so an owner that is
// fading the animation keeps its fade when a move has an alpha too.
Color4i WithAlpha(const Color4i& colour, int32_t alpha) { return Color4i::Multiply(colour, {255, 255, 255, alpha}); }

// The mask image of a layer's sprite when it has one with a picture; null otherwise.
Sprite* MaskImage(Sprite* sprite)
{
    auto* masked = dynamic_cast<MaskSprite*>(sprite);
    Sprite* mask = masked ? masked->GetMask() : nullptr;
    // A negative texture handle counts as having no picture, so callers may pass the returned
    // sprite's handle straight to the quad drawing.
    return mask && mask->GetTextureHandle() >= 0 ? mask : nullptr;
}

// Call this only for a sprite for which MaskImage returned a mask: the static_cast relies on the
// type check made there.
Color4i MaskTint(Sprite* sprite, const Color4i& colour)
{
    const Color3i& tint = static_cast<MaskSprite*>(sprite)->GetMaskColor();
    return Color4i::Multiply(colour, {tint.r, tint.g, tint.b, 255});
}
} // namespace

// Here f is a 0-based index, one less than the frame number. The record comes from the shared
// animation and not from the player's copy, so the layer index is checked against the animation's
// own list, which can be shorter. The pointer leads into that vector and must not be kept across a
// change to the moves.
const AnimationMove* AnimationEntity::ResourceMove(size_t layer, int32_t f) const
{
    if (!m_animation || f < 0 || layer >= m_animation->layers.size())
        return nullptr;
    const std::vector<AnimationMove>& moves = m_animation->layers[layer].moves;
    return static_cast<size_t>(f) < moves.size() ? &moves[static_cast<size_t>(f)] : nullptr;
}

// With angle 30, moveScale 2, the mirror on and a move of x 10 and angle 15, the centre shifts by
// -20 in x and the rotation becomes 30 - 15 = 15. Both outputs are written even when the result is
// false.
bool AnimationEntity::PlaceLayer(size_t layer, int32_t f, const vec2f& position, float moveScale, bool mirror,
                                 int32_t angle, vec2f& centre, float& rotation) const
{
    centre = position + m_position + m_drawPosition;
    rotation = static_cast<float>(angle);
    const AnimationMove* move = ResourceMove(layer, f);
    if (!move)
        return true;
    if (move->show == 0)
        return false;
    const float g = mirror ? -1.0f : 1.0f;
    centre = centre + vec2f(g * move->x * moveScale, move->y * moveScale);
    rotation += g * static_cast<float>(move->angle);
    return true;
}

void AnimationEntity::Draw(const vec2f& position, float scale, bool mirror, int32_t angle)
{
    // The null selection marks the ordinary draw: DrawLayers then skips preview layers and sets no
    // tint, faintness or placeholder.
    DrawLayers(position, scale, mirror, angle, nullptr, false);
}

void AnimationEntity::DrawForEditor(const vec2f& position, float scale, bool mirror, int32_t angle,
                                    const std::vector<int32_t>& selected, bool dim)
{
    engDraw* draw = engDraw::Instance();
    // Taken before DrawLayers, because an overriding colour that is set there stays set when it
    // returns.
    const Color4i colour = draw->GetColor();
    DrawLayers(position, scale, mirror, angle, &selected, dim);
    if (m_animation)
    {
        const BBox& box = m_animation->boundingBox;
        const float zoom = Scale::GetZoom();
        draw->SetColor(kBoundingBoxColour);
        // The rectangle is given with the zoom already multiplied in. With position x 100, a box
        // from x -20 with width 40, scale 2 and zoom 1.5, it starts at (100 - 40) * 1.5 = 90 and
        // is 120 wide.
        draw->DrawRect((position.x + box.GetMin().x * scale) * zoom, (position.y + box.GetMin().y * scale) * zoom,
                       box.GetSize().x * scale * zoom, box.GetSize().y * scale * zoom, false);
    }
    draw->SetColor(colour);
}

void AnimationEntity::DrawLayers(const vec2f& position, float scale, bool mirror, int32_t angle,
                                 const std::vector<int32_t>* selected, bool dim)
{
    if (!m_animation || m_orderPosition < 0 || m_orderPosition >= GetOrderCount())
        return;
    // A play-order entry of 3 becomes record index 2. An entry of 0 gives -1, for which
    // ResourceMove finds no record, so DrawLayer draws nothing.
    const int32_t f = FrameAt(m_orderPosition) - 1;
    // Set once before the loop: DrawLayer reads the current colour as its starting point and puts
    // it back, so the override reaches each layer.
    if (IsColorOverridden())
        engDraw::Instance()->SetColor(m_color);
    const float e = m_animation->aniScale * scale;
    for (size_t i = 0; i < m_layers.size(); ++i)
    {
        const AnimationLayer& layer = m_layers[i];
        LayerStyle style;
        // A selection list that is present but empty still means the editor's draw; the pointer
        // decides, not the contents.
        style.preview = selected != nullptr;
        if (!layer.show || (layer.preview && !style.preview) || !layer.sprite)
            continue;
        if (selected)
        {
            // The selection holds indexes into the player's layer list.
            style.tinted = std::find(selected->begin(), selected->end(), static_cast<int32_t>(i)) != selected->end();
            style.faint = dim || layer.preview;
            style.placeholder = true;
        }
        DrawLayer(i, f, position, e, mirror, angle, style);
    }
}

void AnimationEntity::DrawLayer(size_t index, int32_t f, const vec2f& position, float e, bool mirror, int32_t angle,
                                const LayerStyle& style)
{
    // Not const, because the height conversion below writes its result back into the player's
    // copy.
    AnimationLayer& layer = m_layers[index];
    Sprite* sprite = layer.sprite.Get();
    // The animation may have been read again with fewer layers since this player copied them.
    if (layer.frames < 1 || index >= m_animation->layers.size())
        return;
    // The two flags cancel out: a mirrored layer in a mirrored draw shows its picture unflipped.
    // Offsets and angles follow the caller's mirror alone.
    const bool layerMirror = m_animation->layers[index].mirror != mirror;
    const vec2i image = sprite->GetSize();
    // Whole-number division: a strip 130 wide with 4 frames has cells 32 wide.
    float cellWidth = static_cast<float>(image.x / layer.frames);
    float cellHeight = static_cast<float>(image.y);
    // The wanted height is turned into the copy's scale once the picture's height is known.
    if (layer.height > 0.0f && image.y > 0 && layer.height != cellHeight)
    {
        // With a wanted height of 50, a picture 100 high and scales of 1, the factor is 0.5 and
        // both scales become 0.5.
        const float factor = layer.height / cellHeight;
        layer.scaleX *= factor;
        layer.scaleY *= factor;
        // Without this the factor would be applied again at each draw. Storing the picture's
        // height also handles a later sprite change: after 100, a picture 200 high gives another
        // factor of 0.5, and 0.25 * 200 is still 50.
        layer.height = cellHeight;
    }
    if (layer.scaleX != 0.0f || layer.scaleY != 0.0f)
    {
        cellWidth *= layer.scaleX;
        cellHeight *= layer.scaleY;
    }
    // A frame before the first (an order entry of 0) has no record either.
    const AnimationMove* move = ResourceMove(index, f);
    if (!move || move->show == 0)
        return;
    // With order {3, 1} and f = 2, index 2 % 2 = 0 picks cell 3, which is column 2. The remainder
    // needs f to be 0 or more; the record check above ensures that.
    const int32_t column = layer.order.empty() ? f : layer.order[static_cast<size_t>(f) % layer.order.size()] - 1;
    const CellCorners cell(column, layer.frames);
    const float g = mirror ? -1.0f : 1.0f;
    const float rotation = static_cast<float>(angle) + g * static_cast<float>(move->angle);
    // At x 100 with a move of 10, e = 2 and the mirror on, the layer stands at 100 - 20 = 80. The
    // entity's own m_scale enlarges the pictures below but not these offsets.
    const float x = position.x + m_position.x + m_drawPosition.x + g * move->x * e;
    const float y = position.y + m_position.y + m_drawPosition.y + move->y * e;
    const float width = m_scale * cellWidth * e;
    const float height = m_scale * cellHeight * e;

    engDraw* draw = engDraw::Instance();
    const Color4i remembered = draw->GetColor();
    Color4i colour = remembered;
    if (style.tinted)
        colour = Color4i::Multiply(colour, kSelectedTint);
    // Replaces the alpha outright, and moveAlpha below is then off, so a layer whose move has
    // alpha 0 can still be seen in the editor.
    if (style.faint)
        colour.a = kFaintAlpha;
    const bool moveAlpha = move->alpha != 255 && !style.faint;
    const int32_t texture = sprite->GetTextureHandle();
    // The mask goes first so that the picture lies over it. Both use the same cell corners and
    // size, so the mask strip has to be laid out like the picture strip. The mask colour tints the
    // mask alone.
    if (Sprite* mask = MaskImage(sprite))
    {
        Color4i tinted = MaskTint(sprite, colour);
        draw->SetColor(moveAlpha ? WithAlpha(tinted, move->alpha) : tinted);
        Render::DrawImageNowUV(x, y, width, height, cell.u, cell.v, layerMirror, rotation, mask->GetTextureHandle());
    }
    else if (texture < 0 && style.placeholder)
    {
        // Scaled like a picture: with m_scale 1 and e = 2 the square is 10 wide.
        const float side = kPlaceholderSide * m_scale * e;
        draw->SetColor(colour);
        Render::DrawImageNowUV(x, y, side, side, cell.u, cell.v, false, rotation, -1);
    }
    // Separate from the branch above: a layer with a mask but no picture shows its mask alone.
    if (texture >= 0)
    {
        draw->SetColor(moveAlpha ? WithAlpha(colour, move->alpha) : colour);
        Render::DrawImageNowUV(x, y, width, height, cell.u, cell.v, layerMirror, rotation, texture);
    }
    // Each layer starts from the same colour: a move's alpha does not carry over to the layers
    // drawn after it.
    draw->SetColor(remembered);
}

void AnimationEntity::DrawFitted(const vec2f& position, int32_t width, int32_t height, bool mirror, int32_t angle,
                                 int32_t phase)
{
    const int32_t count = GetOrderCount();
    if (count == 0 || m_orderPosition < 0 || m_orderPosition >= count)
        return;
    // The sum is made in 64 bits so that a large phase cannot overflow. In an order of 8, position
    // 6 with phase 5 gives 11 % 8 = 3.
    const int32_t at = phase > 0 ? static_cast<int32_t>((int64_t(m_orderPosition) + phase) % count) : m_orderPosition;
    const int32_t f = FrameAt(at) - 1;
    // The fit factor of a layer, or 0 when it is not drawn.
    auto fit = [&](const AnimationLayer& layer) {
        if (!layer.show || !layer.sprite || layer.frames < 1)
            return 0.0f;
        const vec2i image = layer.sprite->GetSize();
        const float cellWidth = static_cast<float>(image.x / layer.frames);
        const float cellHeight = static_cast<float>(image.y);
        // Guards the divisions below. The cell width is also 0 when the strip has fewer pixels
        // across than frames.
        if (cellWidth <= 0.0f || cellHeight <= 0.0f)
            return 0.0f;
        float boxWidth = static_cast<float>(width);
        float boxHeight = static_cast<float>(height);
        if (layer.scaleX != 0.0f || layer.scaleY != 0.0f)
        {
            boxWidth *= layer.scaleX;
            boxHeight *= layer.scaleY;
        }
        // The smaller ratio keeps the proportions and stays inside the box: a 50 by 20 cell in a
        // 100 by 60 box gives min(3, 2) = 2 and is drawn 100 by 40.
        return std::min(boxHeight / cellHeight, boxWidth / cellWidth);
    };
    // The move offsets of all layers use the first layer's fit, so layers with pictures of
    // different sizes shift by the same measure. It falls back to 1 when the first layer is not
    // drawn.
    const float firstFit = m_layers.empty() || fit(m_layers[0]) == 0.0f ? 1.0f : fit(m_layers[0]);
    for (size_t i = 0; i < m_layers.size(); ++i)
    {
        const AnimationLayer& layer = m_layers[i];
        const float k = fit(layer);
        if (k == 0.0f)
            continue;
        const vec2i image = layer.sprite->GetSize();
        const float cellWidth = static_cast<float>(image.x / layer.frames);
        const float cellHeight = static_cast<float>(image.y);
        // Frames beyond the strip start again at its first cell; the layer's own order list is not
        // consulted here.
        const CellCorners cell(f % layer.frames, layer.frames);
        vec2f centre;
        float rotation = 0.0f;
        if (!PlaceLayer(i, f, position, firstFit, mirror, angle, centre, rotation))
            continue;
        // No colour is set in this draw, so the caller's current colour applies.
        Render::DrawImageNowUV(centre.x, centre.y, cellWidth * k * m_scale, cellHeight * k * m_scale, cell.u, cell.v,
                               mirror, rotation, layer.sprite->GetTextureHandle());
    }
}

void AnimationEntity::DrawToHeight(const vec2f& position, float height, float scale, bool mirror, int32_t angle)
{
    if (!m_animation || m_orderPosition < 0 || m_orderPosition >= GetOrderCount())
        return;
    const int32_t f = FrameAt(m_orderPosition) - 1;
    engDraw* draw = engDraw::Instance();
    for (size_t i = 0; i < m_layers.size(); ++i)
    {
        const AnimationLayer& layer = m_layers[i];
        if (!layer.show || !layer.sprite || layer.frames < 1)
            continue;
        const vec2i image = layer.sprite->GetSize();
        const float cellHeight = static_cast<float>(image.y);
        if (cellHeight <= 0.0f)
            continue;
        // For height 60, scale 2, an animation scale of 0.5 and a cell 30 high, the factor is 2
        // and the layer is drawn 60 high. The layer's own scales then stretch that result.
        const float factor = height * scale * m_animation->aniScale / cellHeight;
        float drawnWidth = static_cast<float>(image.x / layer.frames) * factor;
        float drawnHeight = cellHeight * factor;
        if (layer.scaleX != 0.0f || layer.scaleY != 0.0f)
        {
            drawnWidth *= layer.scaleX;
            drawnHeight *= layer.scaleY;
        }
        const CellCorners cell(f % layer.frames, layer.frames);
        vec2f centre;
        float rotation = 0.0f;
        if (!PlaceLayer(i, f, position, scale, mirror, angle, centre, rotation))
            continue;
        const float x = centre.x, y = centre.y;
        if (Sprite* mask = MaskImage(layer.sprite.Get()))
        {
            const Color4i colour = draw->GetColor();
            draw->SetColor(MaskTint(layer.sprite.Get(), colour));
            Render::DrawImageNowUV(x, y, drawnWidth, drawnHeight, cell.u, cell.v, mirror, rotation,
                                   mask->GetTextureHandle());
            // Put back before the picture is drawn, or the picture would take on the mask's tint.
            draw->SetColor(colour);
        }
        Render::DrawImageNowUV(x, y, drawnWidth, drawnHeight, cell.u, cell.v, mirror, rotation,
                               layer.sprite->GetTextureHandle());
    }
}
