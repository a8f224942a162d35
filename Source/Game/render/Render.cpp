// The draw layers: queueing during the frame, and the frame's drawing and emptying.
#include "Source/Game/render/Render.h"

#include "Source/Game/render/ILayerPasses.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/RenderQuad.h"
#include "Source/Game/render/RenderTexels.h"
#include "Source/Game/render/Scale.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"

#include <limits>
#include <string>

namespace
{
// Collects draw items in one list per layer and draws the layers in ascending order through a
// shared vertex batch. The Push methods fill the lists; DrawLayers runs each layer's built-in pass
// and items, then empties all lists. Neighbouring quads of one texture gather in m_batch until
// FlushBatch sends them, so code that draws by other means has to flush first or the order on the
// screen breaks. m_clipMayBeSet notes that such code may have left a clip rectangle, which the
// next quad then clears.
bool IsLayer(int32_t layer) { return layer >= 0 && layer < Render::kLayerCount; }

// -1 means no texture: QueueQuadItem then leaves the texture coordinates at 0.
int32_t ImageHandle(engImage* image) { return image ? image->GetHandle() : -1; }

// Layers whose built-in pass draws the characters of that layer.
bool HasCharacterPass(int32_t layer)
{
    return layer == 16 || layer == 20 || layer == 73 || layer == 78 || layer == 79 || layer == 83 || layer == 84 ||
           layer == 97;
}

// Layers with a built-in pass (see Render::RunBuiltInPass).
bool HasBuiltInPass(int32_t layer)
{
    // Keep this list in step with the switch in RunBuiltInPass, which returns early for a layer
    // not named here.
    switch (layer)
    {
    case 4:
    case 9:
    case 13:
    case 14:
    case 80:
    case 82:
    case 95:
    case 96:
    case 98: return true;
    default: return HasCharacterPass(layer);
    }
}
} // namespace

Render::Render() : m_batch(static_cast<size_t>(kMaxBatchQuads) * 4)
{
    // Each layer starts with room for a typical frame's share, so the first frames grow less.
    for (std::vector<DrawItem>& layer : m_layers)
        layer.reserve(16);
    // The index list is filled once and shared by all batches, since quad q always uses vertices
    // 4q to 4q + 3. The indices are 16 bits wide, so kMaxBatchQuads must not exceed 16384.
    m_quadIndices.reserve(static_cast<size_t>(kMaxBatchQuads) * 6);
    m_batchOrder.Reserve(kReservedRun);
    for (int32_t q = 0; q < kMaxBatchQuads; ++q)
        for (int32_t corner : {0, 1, 3, 3, 1, 2})
            m_quadIndices.push_back(static_cast<uint16_t>(q * 4 + corner));
}

Render::~Render()
{
    // Drawers still queued are owned by their layers and are destroyed here.
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        ClearLayer(layer);
}

// ---- Queueing ----

DrawItem* Render::Spare(int32_t layer)
{
    CoreServices::Log(CoreServices::kError,
                      "Render: a draw item pushed to layer " + std::to_string(layer) + " (outside 0..98) is dropped");
    // Callers write to the returned item without a null check, so a dropped push still needs a
    // valid target. Resetting it removes what the previous dropped push wrote.
    m_spare = DrawItem();
    return &m_spare;
}

// Adjust the returned item at once: the layers are vectors, and a later push to the same layer may
// move their items.
DrawItem* Render::PushTextureRect(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                                  const vec2f& regionStart, const vec2f& regionEnd, const Color3i& colour, bool zoom)
{
    DrawItem* item = Quad(layer, position, size, texture, zoom, PackColor(colour));
    item->regionStart = regionStart;
    item->regionEnd = regionEnd;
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
    // The colour 0 is a placeholder that the loop overwrites. The four colours go to the corners
    // in the order top-left, top-right, bottom-right, bottom-left.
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

DrawItem* Render::PushParticleEmitter(int32_t layer, const vec2f& position, float size, engParticleEmitterRef* emitter,
                                      const Color4i& colour, bool mirror)
{
    // The square only fixes the emitter's centre. The layer does not own the emitter, which has to
    // live until the layer is drawn or cleared.
    DrawItem* item = Quad(layer, position, vec2f(size, size), -1, true, PackColor(colour));
    item->mirror = mirror;
    item->emitter = emitter;
    return item;
}

// Takes ownership of the drawer: ClearLayer destroys it after the frame, or this method does at
// once when the layer is invalid.
DrawItem* Render::PushDrawer(int32_t layer, Drawer* drawer, const Color4i& tint)
{
    DrawItem* item = Quad(layer, vec2f(), vec2f(), -1, true, PackColor(tint));
    // Getting the spare item back means the layer is out of range. No ClearLayer would ever reach
    // the drawer then, and the layer must not index m_drawerCounts.
    if (item == &m_spare)
        DestroyDrawer(drawer);
    else if (drawer)
    {
        item->drawer = drawer;
        // Lets ClearLayer skip its search for drawers in a layer that has none.
        ++m_drawerCounts[static_cast<size_t>(layer)];
    }
    return item;
}

// ---- Layers ----

void Render::DestroyDrawer(Drawer* drawer)
{
    if (!drawer)
        return;
    // Arena memory is given back as a whole by Reset, so only the destructor runs here; delete is
    // for drawers from the heap.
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
    if (m_drawerCounts[static_cast<size_t>(layer)] > 0)
        for (size_t i = 0; i < items.size(); ++i)
            if (Drawer* drawer = std::exchange(items[i].drawer, nullptr))
                DestroyDrawer(drawer);
    // Reset after the loop, which also reaches drawers that a destructor pushed into this layer,
    // so the count is 0 with no drawer left.
    m_drawerCounts[static_cast<size_t>(layer)] = 0;
    m_pushedPlain[static_cast<size_t>(layer)] = false;
    m_plainChanges[static_cast<size_t>(layer)] = 0;
    // Keeps the vector's capacity, so the next frame can reuse it.
    items.clear();
}

// A disabled layer still accepts pushes; DrawLayers skips its pass and its items but discards them
// at the end of the frame.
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
    // A view into the layer's vector: the next push to the layer or its clearing may invalidate
    // it.
    return m_layers[static_cast<size_t>(layer)];
}

// ---- The frame ----

bool Render::RunBuiltInPass(int32_t layer, const vec2f& cameraOffset)
{
    ILayerPasses* passes = m_passes;
    // False tells DrawLayers that no pass ran, so the draw colour needs no restoring on its
    // account.
    if (!passes || !HasBuiltInPass(layer))
        return false;
    // What the batch holds was queued before the pass and is drawn before it.
    FlushBatch();
    switch (layer)
    {
    case 4: passes->DrawCreatures(layer); break;
    case 9: passes->DrawEffects(layer, cameraOffset); break;
    case 13:
        // The block instances go first, so the effects of this layer appear over them.
        passes->DrawBlockInstances(0, cameraOffset);
        passes->DrawEffects(layer, cameraOffset);
        break;
    case 14:
    case 82: passes->DrawJobMarks(layer); break;
    case 80: passes->DrawBlockInstances(1, cameraOffset); break;
    case 95: passes->DrawWeather(); break;
    case 96:
        passes->DrawBlockInstances(2, cameraOffset);
        passes->DrawJobMarks(layer);
        break;
    case 98: passes->DrawTopOverlays(); break;
    default: break;
    }
    if (HasCharacterPass(layer))
        passes->DrawCharacters(layer);
    // Follows the characters, so the effects of layer 97 lie over them.
    if (layer == 97)
        passes->DrawEffects(layer, cameraOffset);
    return true;
}

void Render::DrawLayers(int32_t first, int32_t last, IRenderWorld* world)
{
    const float zoom = Scale::GetZoom();
    if (!world)
        world = IRenderWorld::Current();
    // An invalid range draws nothing, but the clearing below still runs, and for all layers:
    // DrawLayers(0, 50) also discards what was queued in 51 to 98. A frame can therefore not be
    // split over two calls.
    if (first >= 0 && last <= kLastLayer && first <= last)
    {
        engDraw* draw = engDraw::Instance();
        const Color4i frameColour = draw->GetColor();
        const vec2f cameraOffset = world ? world->GetRenderView().cameraOffset : vec2f();
        const RenderTexels::Scope texels;
        // Held only while drawing; without it FlushBatch throws its quads away.
        m_engine = engGetEngine();
        m_batchQuads = 0;
        // The first quad asks its texture's size afresh each frame.
        m_batchTexture = kNoTexture;
        // What drew before this call may have left a clip rectangle, so the first quad clears it.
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
                FlushBatch();
                world->DrawDroppedEntities(layer);
                others = true;
            }
            // The compound assignment does not short-circuit: the items are drawn even when others
            // is already true.
            others |= DrawItems(layer, world, zoom);
            // The effects of layer 76 come after its items, unlike those of layers 9, 13 and 97,
            // which come before.
            if (layer == 76 && m_passes)
            {
                FlushBatch();
                m_passes->DrawEffects(layer, cameraOffset);
                others = true;
            }
            if (others)
            {
                m_clipMayBeSet = true;
                // Passes and drawers may change the shared colour; restoring it keeps one layer's
                // tint out of the next. Batched quads carry their colours in their vertices and
                // are not affected.
                if (draw->GetColor() != frameColour)
                    draw->SetColor(frameColour);
            }
        }
        // Must precede the reset of m_engine, or the last quads of the frame would be lost.
        FlushBatch();
        m_engine = nullptr;
    }
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
        ClearLayer(layer);
    // Only after the layers are cleared, because ClearLayer runs the destructors of drawers that
    // live in this memory.
    m_arena.Reset();
}

bool Render::DrawItems(int32_t layer, IRenderWorld* world, float zoom)
{
    // Above this count the quads are drawn in the order m_batchOrder arranges; otherwise in the
    // order they were pushed.
    if (m_plainChanges[static_cast<size_t>(layer)] > kGroupedPlainChanges)
        return DrawItemsGrouped(layer, world, zoom);
    std::vector<DrawItem>& items = m_layers[static_cast<size_t>(layer)];
    bool others = false;
    // By index: a drawer may push more items into its own layer while it draws, and those are
    // drawn in this turn too.
    for (size_t i = 0; i < items.size(); ++i)
    {
        const DrawItem& item = items[i];
        if (!item.drawer && !item.emitter && !m_clipMayBeSet && !item.lit && !item.HasClip()) [[likely]]
            QueueQuadItem(item, item.colors, zoom); // the common case
        else
            others |= DrawOneItem(item, world, zoom);
    }
    return others;
}

bool Render::DrawOneItem(const DrawItem& item, IRenderWorld* world, float zoom)
{
    // The pointer is copied out and item is not read after Draw: a push into the same layer may
    // move the vector and leave the reference dangling.
    if (Drawer* drawer = item.drawer)
    {
        FlushBatch();
        // PushDrawer stored its tint in the corner colours, so the first one is enough.
        engDraw::Instance()->SetColor(ColorFromARGB(item.colors[0]));
        drawer->Draw();
        m_clipMayBeSet = true;
        return true;
    }
    if (item.emitter)
    {
        FlushBatch();
        DrawEmitterItem(item, zoom);
        m_clipMayBeSet = true;
        return true;
    }
    if (!m_clipMayBeSet && !item.lit && !item.HasClip())
        QueueQuadItem(item, item.colors, zoom); // the common case
    else
        DrawQuadItem(item, world, zoom);
    return false;
}

bool Render::DrawItemsGrouped(int32_t layer, IRenderWorld* world, float zoom)
{
    std::vector<DrawItem>& items = m_layers[static_cast<size_t>(layer)];
    // Lit quads count as plain here, because DrawGroupedQuads works out their light itself.
    const auto plain = [](const DrawItem& item) { return !item.drawer && !item.emitter && !item.HasClip(); };
    bool others = false;
    // Drawers and emitters draw in their place; so do clipped quads. A drawer may push more
    // items into its own layer while it draws: they come after it and are drawn in this turn too.
    size_t i = 0;
    while (i < items.size())
    {
        // For a drawer followed by quads A, B and C, the drawer raises m_clipMayBeSet, A is drawn
        // alone and lowers it, and B and C form a group.
        if (!plain(items[i]) || m_clipMayBeSet)
        {
            // A clip rectangle left by what drew before holds for the next quad only.
            others |= DrawOneItem(items[i], world, zoom);
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < items.size() && plain(items[end]))
            ++end;
        DrawGroupedQuads(std::span<const DrawItem>(items).subspan(i, end - i), world, zoom);
        i = end;
    }
    return others;
}

void Render::DrawGroupedQuads(std::span<const DrawItem> items, IRenderWorld* world, float zoom)
{
    m_batchOrder.Arrange(items, zoom);
    // One buffer serves all items, since QueueQuadItem copies the colours into the vertices before
    // the next item overwrites it.
    uint32_t light[4];
    for (const uint32_t index : m_batchOrder.Order())
    {
        const DrawItem& item = items[index];
        QueueQuadItem(item, ItemColours(item, world, zoom, light), zoom);
    }
}

void Render::DrawEmitterItem(const DrawItem& item, float zoom)
{
    engParticleEmitterRef* emitter = item.emitter;
    const float s = item.scale * zoom;
    // The item's centre in screen pixels: x = 100, width = 40 and zoom 2 give 240. Because the
    // move follows the scaling, a mirrored emitter flips about this centre.
    const float tx = (item.x + item.width * 0.5f) * zoom;
    const float ty = (item.y + item.height * 0.5f) * zoom;
    // Scale first, then the move to the item's centre on the screen.
    const engMatrix transform(item.mirror ? -s : s, 0.0f, tx, 0.0f, s, ty, 0.0f, 0.0f, 1.0f);
    const Color4i colour = ColorFromARGB(item.colors[0]);
    emitter->SetAlpha(1.0f);
    emitter->SetTint(colour.r, colour.g, colour.b);
    emitter->RefreshColors();
    // A step of zero seconds: drawing does not advance the emitter's time.
    emitter->Update(0.0f);
    emitter->DrawTransformed(transform);
}

void Render::DrawQuadItem(const DrawItem& item, IRenderWorld* world, float zoom)
{
    // A clip rectangle, set or left by something before, holds for this item only: the batch
    // before it is sent first, and the item itself before the clip is cleared.
    const bool clipped = item.HasClip();
    const bool clearClip = clipped || m_clipMayBeSet;
    if (clearClip)
        FlushBatch();
    if (clipped)
        engDraw::Instance()->SetClipRect(item.clip[0], item.clip[1], item.clip[2], item.clip[3]);

    uint32_t light[4];
    const uint32_t* colours = ItemColours(item, world, zoom, light);
    QueueQuadItem(item, colours, zoom);

    if (clearClip)
    {
        FlushBatch();
        engDraw::Instance()->SetClipRect(0, 0, 0, 0);
        // Lowering the flag lets the following quads take the batched path again.
        m_clipMayBeSet = false;
    }
}

// Needs a world, as both branches use it without a test. At close zoom each corner is lit
// separately, which gives a gradient; otherwise one sample lights the whole quad.
const uint32_t* Render::LightColours(const DrawItem& item, IRenderWorld* world, float zoom, uint32_t light[4])
{
    const vec2f screen(item.x * zoom, item.y * zoom);
    if (Scale::Instance()->IsCloseZoom())
    {
        const vec2f p = world->RenderScreenToWorld(screen);
        // p is already a world point, so the width and height are added without zoom. The corners
        // follow the vertex order of QueueQuadItem.
        const vec2f corners[4] = {p, p + vec2f(item.width, 0.0f), p + vec2f(item.width, item.height),
                                  p + vec2f(0.0f, item.height)};
        for (int i = 0; i < 4; ++i)
            light[i] = PackColor(world->GetRenderLight(corners[i]));
    }
    else
    {
        // The extra pixel moves the point off the quad's corner into its inside, so a corner on a
        // cell boundary does not pick the neighbouring cell.
        const vec2i cell = world->RenderScreenToCell(screen + vec2f(1.0f, 1.0f));
        const float size = static_cast<float>(world->GetRenderView().cellSize);
        // Cell (3, 2) with size 20 has its centre at (70, 50).
        const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                           static_cast<float>(cell.y) * size + size * 0.5f);
        light[0] = light[1] = light[2] = light[3] = PackColor(world->GetRenderLight(centre));
    }
    return light;
}

[[gnu::always_inline]] inline void Render::QueueQuadItem(const DrawItem& item, const uint32_t colours[4], float zoom)
{
    const int32_t texture = item.texture;
    // A batch is sent with a single texture and has room for kMaxBatchQuads quads, so a change of
    // texture or a full buffer sends it first.
    if (texture != m_batchTexture || m_batchQuads == kMaxBatchQuads) [[unlikely]]
    {
        FlushBatch();
        m_batchTexture = texture;
        m_batchHalfTexel = texture >= 0 ? RenderTexels::HalfTexel(texture) : vec2f();
    }
    // Like the engine's quad call, a texture the engine does not know draws nothing.
    if (texture >= 0 && m_batchHalfTexel.IsZero()) [[unlikely]]
        return;

    // As Render::DrawTextureRegionNow (a region: no mirror, no rotation) or
    // Render::DrawQuadNowColors (the whole texture) would send it, corners top-left, top-right,
    // bottom-right, bottom-left.
    const float z = item.zoom ? zoom : 1.0f;
    const float x = item.x * z, y = item.y * z, w = item.width * z, h = item.height * z;
    const bool region = item.HasRegion();
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    if (texture >= 0)
    {
        const vec2f half = m_batchHalfTexel;
        if (region)
        {
            l = item.regionStart.x, r = item.regionEnd.x, t = item.regionStart.y, b = item.regionEnd.y;
            RenderQuad::InsetTexels(l, r, half.x);
            RenderQuad::InsetTexels(t, b, half.y);
        }
        else
        {
            // The coordinates are drawn in by half a texel at each edge: with half.x = 1/128, l is
            // 1/128 and r is 127/128. Mirroring swaps the two.
            l = half.x, r = 1.0f - half.x, t = half.y, b = 1.0f - half.y;
            if (item.mirror)
                std::swap(l, r);
        }
    }
    // There is room for four more vertices, as a full batch was flushed above.
    BatchVertex* v = &m_batch[static_cast<size_t>(m_batchQuads) * 4];
    v[0] = BatchVertex{x, y, l, t, colours[0]};
    v[1] = BatchVertex{x + w, y, r, t, colours[1]};
    v[2] = BatchVertex{x + w, y + h, r, b, colours[2]};
    v[3] = BatchVertex{x, y + h, l, b, colours[3]};
    // Only the positions turn, about the quad's centre; colours and texture coordinates stay with
    // their corners. An item with a region ignores its rotation.
    if (!region && item.rotation != 0.0f) [[unlikely]]
    {
        RenderQuad q;
        q.SetTopLeft(x, y, w, h);
        q.Rotate(x + w * 0.5f, y + h * 0.5f, item.rotation);
        for (int i = 0; i < 4; ++i)
            v[i].x = q.xs[i], v[i].y = q.ys[i];
    }
    ++m_batchQuads;
}

void Render::FlushBatch()
{
    // Makes repeated flushes harmless, so callers need not check whether anything is queued.
    if (m_batchQuads == 0)
        return;
    // Ten quads are sent as 40 vertices and 20 triangles.
    if (m_engine)
        m_engine->DrawBatchIndexed(m_batchTexture, 3, m_batch.data(), m_batchQuads * 4, m_quadIndices.data(),
                                   static_cast<uint16_t>(m_batchQuads * 2));
    // The texture and its half texel are kept, so further quads of that texture need no new
    // lookup.
    m_batchQuads = 0;
}
