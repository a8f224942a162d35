// The draw layers: queueing during the frame, and the frame's drawing and emptying.
#include "Source/Game/render/Render.h"

#include "Source/Game/render/ILayerPasses.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/RenderTextureSizes.h"
#include "Source/Game/render/Scale.h"
#include "core/CoreServices.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"

#include <string>

namespace
{
bool IsLayer(int32_t layer) { return layer >= 0 && layer < Render::kLayerCount; }

int32_t ImageHandle(engImage* image) { return image ? image->GetHandle() : -1; }

// Layers whose built-in pass draws the characters of that layer.
bool HasCharacterPass(int32_t layer)
{
    return layer == 16 || layer == 20 || layer == 73 || layer == 78 || layer == 79 || layer == 83 || layer == 84 ||
           layer == 97;
}
} // namespace

Render::Render()
{
    // Each layer starts with room for a typical frame's share, so the first frames grow less.
    for (std::vector<DrawItem>& layer : m_layers)
        layer.reserve(16);
}

Render::~Render()
{
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        ClearLayer(layer);
}

// ---- Queueing ----

DrawItem* Render::Append(int32_t layer)
{
    if (!IsLayer(layer))
    {
        CoreServices::Log(CoreServices::kError,
                          "Render: a draw item pushed to layer " + std::to_string(layer) + " (outside 0..98) is dropped");
        m_spare = DrawItem();
        return &m_spare;
    }
    return &m_layers[static_cast<size_t>(layer)].emplace_back();
}

DrawItem* Render::Quad(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture, bool zoom,
                       uint32_t colour)
{
    DrawItem* item = Append(layer);
    item->x = position.x;
    item->y = position.y;
    item->width = size.x;
    item->height = size.y;
    item->texture = texture;
    item->zoom = zoom;
    item->colors[0] = item->colors[1] = item->colors[2] = item->colors[3] = colour;
    return item;
}

DrawItem* Render::PushTextureRect(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                                  const vec2f& regionStart, const vec2f& regionEnd, const Color3i& colour, bool zoom)
{
    DrawItem* item = Quad(layer, position, size, texture, zoom, PackColor(colour));
    item->regionStart = regionStart;
    item->regionEnd = regionEnd;
    return item;
}

DrawItem* Render::PushTextureRectQuadColors(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                                            const vec2f& regionStart, const vec2f& regionEnd,
                                            const Color3i colours[4], bool zoom)
{
    DrawItem* item = PushTextureRect(layer, position, size, texture, regionStart, regionEnd, colours[0], zoom);
    for (int i = 1; i < 4; ++i)
        item->colors[i] = PackColor(colours[i]);
    return item;
}

DrawItem* Render::PushTextureRectAlpha(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                                       const Color4i& colour, const vec2f& regionStart, const vec2f& regionEnd,
                                       bool zoom)
{
    DrawItem* item = Quad(layer, position, size, texture, zoom, PackColor(colour));
    item->regionStart = regionStart;
    item->regionEnd = regionEnd;
    return item;
}

DrawItem* Render::PushTexture(int32_t layer, const vec2f& position, const vec2f& size, bool mirror, int32_t texture,
                              bool zoom, float rotation, const Color4i& colour)
{
    DrawItem* item = Quad(layer, position, size, texture, zoom, PackColor(colour));
    item->mirror = mirror;
    item->rotation = rotation;
    return item;
}

DrawItem* Render::PushImage(int32_t layer, const vec2f& position, const vec2f& size, bool mirror, engImage* image,
                            bool zoom, float rotation, const Color4i& colour)
{
    return PushTexture(layer, position, size, mirror, ImageHandle(image), zoom, rotation, colour);
}

DrawItem* Render::PushImageQuadColors(int32_t layer, const vec2f& position, const vec2f& size, bool mirror,
                                      engImage* image, bool zoom, float rotation, const Color3i colours[4])
{
    DrawItem* item = Quad(layer, position, size, ImageHandle(image), zoom, 0);
    item->mirror = mirror;
    item->rotation = rotation;
    for (int i = 0; i < 4; ++i)
        item->colors[i] = PackColor(colours[i]);
    return item;
}

DrawItem* Render::PushSquareTexture(int32_t layer, const vec2f& position, float side, int32_t texture,
                                    const Color4i& colour)
{
    return Quad(layer, position, vec2f(side, side), texture, true, PackColor(colour));
}

DrawItem* Render::PushSquareImage(int32_t layer, const vec2f& position, float side, engImage* image,
                                  const Color4i& colour)
{
    return PushSquareTexture(layer, position, side, ImageHandle(image), colour);
}

DrawItem* Render::PushSquareImageQuadColors(int32_t layer, const vec2f& position, float side, engImage* image,
                                            const Color3i colours[4])
{
    return PushImageQuadColors(layer, position, vec2f(side, side), false, image, true, 0.0f, colours);
}

DrawItem* Render::PushParticleEmitter(int32_t layer, const vec2f& position, float size,
                                      engParticleEmitterRef* emitter, const Color4i& colour, bool mirror)
{
    DrawItem* item = Quad(layer, position, vec2f(size, size), -1, true, PackColor(colour));
    item->mirror = mirror;
    item->emitter = emitter;
    return item;
}

DrawItem* Render::PushDrawer(int32_t layer, Drawer* drawer, const Color4i& tint)
{
    DrawItem* item = Quad(layer, vec2f(), vec2f(), -1, true, PackColor(tint));
    if (item == &m_spare)
        DestroyDrawer(drawer);
    else
        item->drawer = drawer;
    return item;
}

// ---- Layers ----

void Render::DestroyDrawer(Drawer* drawer)
{
    if (!drawer)
        return;
    if (m_arena.Owns(drawer))
        drawer->~Drawer();
    else
        delete drawer;
}

void Render::ClearLayer(int32_t layer)
{
    if (!IsLayer(layer))
        return;
    std::vector<DrawItem>& items = m_layers[static_cast<size_t>(layer)];
    // A drawer's destructor that pushes again must not pull the list from under this loop.
    for (size_t i = 0; i < items.size(); ++i)
        if (Drawer* drawer = std::exchange(items[i].drawer, nullptr))
            DestroyDrawer(drawer);
    items.clear();
}

void Render::SetLayerDisabled(int32_t layer, bool disabled)
{
    if (IsLayer(layer))
        m_disabled[static_cast<size_t>(layer)] = disabled;
}

bool Render::IsLayerDisabled(int32_t layer) const { return IsLayer(layer) && m_disabled[static_cast<size_t>(layer)]; }

void Render::ResetLayerFlags() { m_disabled.fill(false); }

std::span<const DrawItem> Render::GetItems(int32_t layer) const
{
    if (!IsLayer(layer))
        return {};
    return m_layers[static_cast<size_t>(layer)];
}

// ---- The frame ----

bool Render::RunBuiltInPass(int32_t layer, const vec2f& cameraOffset)
{
    ILayerPasses* passes = m_passes;
    if (!passes)
        return false;
    bool ran = true;
    switch (layer)
    {
    case 4:
        passes->DrawCreatures(layer);
        break;
    case 9:
        passes->DrawEffects(layer, cameraOffset);
        break;
    case 13:
        passes->DrawBlockInstances(0, cameraOffset);
        passes->DrawEffects(layer, cameraOffset);
        break;
    case 14:
    case 82:
        passes->DrawJobMarks(layer);
        break;
    case 80:
        passes->DrawBlockInstances(1, cameraOffset);
        break;
    case 95:
        passes->DrawWeather();
        break;
    case 96:
        passes->DrawBlockInstances(2, cameraOffset);
        passes->DrawJobMarks(layer);
        break;
    case 98:
        passes->DrawTopOverlays();
        break;
    default:
        ran = false;
        break;
    }
    if (HasCharacterPass(layer))
    {
        passes->DrawCharacters(layer);
        ran = true;
    }
    if (layer == 97)
        passes->DrawEffects(layer, cameraOffset);
    return ran;
}

void Render::DrawLayers(int32_t first, int32_t last, IRenderWorld* world)
{
    const float zoom = Scale::GetZoom();
    if (!world)
        world = IRenderWorld::Current();
    if (first >= 0 && last <= kLastLayer && first <= last)
    {
        engDraw* draw = engDraw::Instance();
        const Color4i frameColour = draw->GetColor();
        const vec2f cameraOffset = world ? world->GetRenderView().cameraOffset : vec2f();
        const RenderTextureSizes::Scope sizes;
        m_clipMayBeSet = true;
        for (int32_t layer = first; layer <= last; ++layer)
        {
            if (m_disabled[static_cast<size_t>(layer)])
                continue;
            // Whether something other than quad items drew (and may have changed the colour).
            bool others = RunBuiltInPass(layer, cameraOffset);
            // The dropped resources are the world's own pass, drawn before the layer's items.
            if (world && (layer == 76 || layer == 79 || layer == 83))
            {
                world->DrawDroppedEntities(layer);
                others = true;
            }
            others |= DrawItems(layer, world, zoom);
            if (layer == 76 && m_passes)
            {
                m_passes->DrawEffects(layer, cameraOffset);
                others = true;
            }
            if (others)
            {
                m_clipMayBeSet = true;
                if (draw->GetColor() != frameColour)
                    draw->SetColor(frameColour);
            }
        }
    }
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        ClearLayer(layer);
    m_arena.Reset();
}

bool Render::DrawItems(int32_t layer, IRenderWorld* world, float zoom)
{
    std::vector<DrawItem>& items = m_layers[static_cast<size_t>(layer)];
    bool others = false;
    // By index: a drawer may push more items into its own layer while it draws, and those are
    // drawn in this turn too.
    for (size_t i = 0; i < items.size(); ++i)
    {
        const DrawItem& item = items[i];
        if (Drawer* drawer = item.drawer)
        {
            engDraw::Instance()->SetColor(ColorFromARGB(item.colors[0]));
            drawer->Draw();
            others = m_clipMayBeSet = true;
        }
        else if (item.emitter)
        {
            DrawEmitterItem(item, zoom);
            others = m_clipMayBeSet = true;
        }
        else
            DrawQuadItem(item, world, zoom);
    }
    return others;
}

void Render::DrawEmitterItem(const DrawItem& item, float zoom)
{
    engParticleEmitterRef* emitter = item.emitter;
    const float s = item.scale * zoom;
    const float tx = (item.x + item.width * 0.5f) * zoom;
    const float ty = (item.y + item.height * 0.5f) * zoom;
    // Scale first, then the move to the item's centre on the screen.
    const engMatrix transform(item.mirror ? -s : s, 0.0f, tx, 0.0f, s, ty, 0.0f, 0.0f, 1.0f);
    const Color4i colour = ColorFromARGB(item.colors[0]);
    emitter->SetAlpha(1.0f);
    emitter->SetTint(colour.r, colour.g, colour.b);
    emitter->RefreshColors();
    emitter->Update(0.0f);
    emitter->DrawTransformed(transform);
}

void Render::DrawQuadItem(const DrawItem& item, IRenderWorld* world, float zoom)
{
    engDraw* draw = engDraw::Instance();
    if (item.HasClip())
    {
        draw->SetClipRect(item.clip[0], item.clip[1], item.clip[2], item.clip[3]);
        m_clipMayBeSet = true;
    }
    const uint32_t* colours = item.colors;
    uint32_t light[4];
    if (item.lit && world)
    {
        const IRenderWorld::View view = world->GetRenderView();
        const vec2f screen(item.x * zoom, item.y * zoom);
        if (Scale::Instance()->IsCloseZoom())
        {
            const vec2f p = world->RenderScreenToWorld(screen);
            const vec2f corners[4] = {p, p + vec2f(item.width, 0.0f), p + vec2f(item.width, item.height),
                                      p + vec2f(0.0f, item.height)};
            for (int i = 0; i < 4; ++i)
                light[i] = PackColor(world->GetRenderLight(corners[i]));
        }
        else
        {
            const vec2i cell = world->RenderScreenToCell(screen + vec2f(1.0f, 1.0f));
            const float size = static_cast<float>(view.cellSize);
            const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                               static_cast<float>(cell.y) * size + size * 0.5f);
            light[0] = light[1] = light[2] = light[3] = PackColor(world->GetRenderLight(centre));
        }
        colours = light;
    }
    if (item.HasRegion())
        DrawTextureRegionNow(item.x, item.y, item.width, item.height, item.texture, item.regionStart, item.regionEnd,
                             item.zoom, colours);
    else
        DrawQuadNowColors(item.x, item.y, item.width, item.height, item.mirror, item.texture, item.zoom,
                          item.rotation, colours);
    // Each clip rectangle limits its own item only.
    if (m_clipMayBeSet)
    {
        draw->SetClipRect(0, 0, 0, 0);
        m_clipMayBeSet = false;
    }
}
