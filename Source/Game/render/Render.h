// The draw layers of the game frame, and the immediate drawing operations.
//
// 99 ordered layers, 0 drawn first (at the back) to 98 drawn last (in front). During the frame
// every subsystem queues draw items into the layer it belongs to: quads (textured or plain),
// particle emitters and Drawer objects. The game's draw routine then calls DrawLayers(0, 98,
// null) once: for each layer in turn its built-in pass runs (the managers' own drawing, see
// ILayerPasses), then its items in push order; afterwards every layer is emptied and its drawers
// destroyed, so each frame starts empty. Layers keep their storage and drawers made by NewDrawer
// live in a frame arena, so a steady frame allocates nothing. Consecutive quad items of one
// texture (across layers too) go to the engine as one batch of triangles; in a layer whose pushes
// change often between plain and textured quads (the black squares of unexplored cells among the
// walls), the quads between two drawers or emitters are grouped by texture first, where they do
// not overlap (LayerBatchOrder), so that what the player sees stays that of the push order.
//
// The immediate operations draw one quad at once and never touch the layers. Corners go to the
// engine in the order top-left, top-right, bottom-right, bottom-left; texture coordinates are
// inset by half a texel at each edge so that neighbouring tiles of a picture do not bleed into
// each other; colours are packed 0xAARRGGBB.
#pragma once

#include "Source/Game/render/DrawItem.h"
#include "Source/Game/render/Drawer.h"
#include "Source/Game/render/DrawerArena.h"
#include "Source/Game/render/LayerBatchOrder.h"
#include "core/Color3i.h"
#include "core/Color4i.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

class engImage;
class engParticleEmitterRef;
class IEngine;
class ILayerPasses;
class IRenderWorld;
struct BatchVertex;

class Render : public IInstance<Render>
{
public:
    static constexpr int32_t kLayerCount = 99;
    static constexpr int32_t kLastLayer = kLayerCount - 1;

    Render();
    // Destroys the drawers still queued.
    ~Render() override;
    Render(const Render&) = delete;
    Render& operator=(const Render&) = delete;

    // ---- Queueing ----
    // Every push names its layer first and appends one complete item; fields it does not take
    // keep their defaults: no mirror, texture -1, zoom on, no rotation, no emitter or drawer, no
    // clipping, not lit, scale 1, the whole texture, its colour in all four corners. A Color3i is
    // packed with alpha 255. The returned item may be changed (scale, lit flag, clip rectangle)
    // until the next push into the same layer or the end of the frame.
    //
    // A layer outside 0..98 is a caller's fault: the push is logged and dropped (a drawer handed
    // with it is destroyed at once), and the item returned is a spare that is never drawn.

    DrawItem* PushTextureRect(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                              const vec2f& regionStart, const vec2f& regionEnd, const Color3i& colour, bool zoom);
    // The grid's push, inline: a frame makes one per visible cell and layer.
    DrawItem* PushTextureRectQuadColors(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                                        const vec2f& regionStart, const vec2f& regionEnd, const Color3i colours[4],
                                        bool zoom)
    {
        DrawItem* item = Quad(layer, position, size, texture, zoom, PackColor(colours[0]));
        item->regionStart = regionStart;
        item->regionEnd = regionEnd;
        for (int i = 1; i < 4; ++i)
            item->colors[i] = PackColor(colours[i]);
        return item;
    }
    DrawItem* PushTextureRectAlpha(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture,
                                   const Color4i& colour, const vec2f& regionStart, const vec2f& regionEnd, bool zoom);
    DrawItem* PushTexture(int32_t layer, const vec2f& position, const vec2f& size, bool mirror, int32_t texture,
                          bool zoom, float rotation, const Color4i& colour);
    // The image is precached and its handle taken; a null image gives a plain quad.
    DrawItem* PushImage(int32_t layer, const vec2f& position, const vec2f& size, bool mirror, engImage* image,
                        bool zoom, float rotation, const Color4i& colour);
    DrawItem* PushImageQuadColors(int32_t layer, const vec2f& position, const vec2f& size, bool mirror, engImage* image,
                                  bool zoom, float rotation, const Color3i colours[4]);
    DrawItem* PushSquareTexture(int32_t layer, const vec2f& position, float side, int32_t texture,
                                const Color4i& colour);
    DrawItem* PushSquareImage(int32_t layer, const vec2f& position, float side, engImage* image, const Color4i& colour);
    DrawItem* PushSquareImageQuadColors(int32_t layer, const vec2f& position, float side, engImage* image,
                                        const Color3i colours[4]);
    // The emitter is not owned; its owner keeps it alive until the frame is drawn. Callers set
    // the emitter's scale through the returned item.
    DrawItem* PushParticleEmitter(int32_t layer, const vec2f& position, float size, engParticleEmitterRef* emitter,
                                  const Color4i& colour, bool mirror);
    // The layer owns the drawer from here on and destroys it when the layer is emptied; the
    // pusher never deletes it. The drawer may come from new or from NewDrawer.
    DrawItem* PushDrawer(int32_t layer, Drawer* drawer, const Color4i& tint);

    // A drawer made in the frame arena (no allocation in a steady frame). It must be pushed in the
    // same frame: the arena is given up when the layers have been drawn.
    template <class T, class... Args>
    T* NewDrawer(Args&&... args)
    {
        static_assert(std::is_base_of_v<Drawer, T>, "NewDrawer makes drawers");
        static_assert(alignof(T) <= alignof(std::max_align_t), "the arena aligns to max_align_t");
        return new (m_arena.Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

    // ---- The frame ----
    // Draws layers first..last of the world (null: the game's current world), each layer's
    // built-in pass before its items, skipping disabled layers; then empties all 99 layers,
    // disabled or not, inside the range or not. A range outside 0..98 or reversed draws nothing
    // but still empties every layer. The drawing colour the frame found is put back after each
    // layer, so that a drawer's tint (its alpha too) never reaches later drawing.
    void DrawLayers(int32_t first, int32_t last, IRenderWorld* world);
    // Destroys the layer's drawers and empties it, keeping its storage.
    void ClearLayer(int32_t layer);
    // Disabled layers are skipped by DrawLayers (built-in pass and items) but still emptied.
    void SetLayerDisabled(int32_t layer, bool disabled);
    bool IsLayerDisabled(int32_t layer) const;
    // Enables every layer.
    void ResetLayerFlags();
    // The queued items of a layer in push order; empty for a layer outside 0..98.
    std::span<const DrawItem> GetItems(int32_t layer) const;
    // The managers' built-in passes (none: the passes draw nothing). Not owned.
    void SetLayerPasses(ILayerPasses* passes) { m_passes = passes; }
    ILayerPasses* GetLayerPasses() const { return m_passes; }
    const DrawerArena& GetDrawerArena() const { return m_arena; }

    // ---- Immediate drawing ----
    // With the zoom flag, position, size (and pivot) are multiplied by the current zoom first;
    // "always" operations always scale. Rotations are degrees, clockwise on the screen. A handle
    // below 0 draws a plain quad in the current colour (or the corner colours). Operations
    // without corner colours use the current drawing colour.

    // Centred on (x, y), rotated about the centre, the whole texture.
    static void DrawImageNow(float x, float y, float width, float height, bool mirror, float rotation, int32_t texture,
                             bool zoom);
    static void DrawImageNowPts(const vec2f& position, const vec2f& size, bool mirror, float rotation, int32_t texture,
                                bool zoom);
    // A null image draws a plain quad.
    static void DrawImageNowAt(const vec2f& position, const vec2f& size, bool mirror, float rotation, engImage* image,
                               bool zoom);
    // Centred, always zoomed, no mirror.
    static void DrawSquareTextureNow(float x, float y, float side, int32_t texture, float rotation);
    // Centred on (x, y), rotated about the pivot point.
    static void DrawImageNowPivot(float x, float y, float pivotX, float pivotY, float width, float height, bool mirror,
                                  float rotation, int32_t texture, bool zoom);
    // Centred, always zoomed, with the caller's corner coordinates (inset by half a texel; the
    // caller's arrays are left as they are); mirror swaps the u of the top corners and of the
    // bottom corners.
    static void DrawImageNowUV(float x, float y, float width, float height, const float us[4], const float vs[4],
                               bool mirror, float rotation, int32_t texture);
    // Top-left at (x, y), rotated about the centre, the whole texture.
    static void DrawQuadNow(float x, float y, float width, float height, bool mirror, int32_t texture, bool zoom,
                            float rotation);
    // Top-left, zoomed, no mirror or rotation.
    static void DrawSquareNow(float x, float y, float side, int32_t texture);
    static void DrawQuadNowImage(float x, float y, float width, float height, bool mirror, engImage* image, bool zoom,
                                 float rotation);
    // Top-left, a region of the texture (coordinates from regionStart to regionEnd), no rotation
    // or mirror.
    static void DrawTextureRegionNowPlain(float x, float y, float width, float height, int32_t texture,
                                          const vec2f& regionStart, const vec2f& regionEnd, bool zoom);
    static void DrawTextureRegionNow(float x, float y, float width, float height, int32_t texture,
                                     const vec2f& regionStart, const vec2f& regionEnd, bool zoom,
                                     const uint32_t colours[4]);
    // Top-left, rotated about the centre, the whole texture, four corner colours.
    static void DrawQuadNowColors(float x, float y, float width, float height, bool mirror, int32_t texture, bool zoom,
                                  float rotation, const uint32_t colours[4]);
    // The outline of a square with its top-left at (x, y), always zoomed, in the current colour.
    static void DrawSquareFrameNow(float x, float y, float side);
    // A shared particle effect drawn with its origin at the point (zoomed) and the scale (times the
    // zoom when zoomScale), tinted by the current drawing colour. The effect is not advanced: its
    // owner updates it once a frame.
    static void DrawEmitterNow(const vec2f& point, float scale, bool zoomScale, engParticleEmitterRef* emitter);

    // 0xAARRGGBB, the channels taken as they are (callers pass 0..255).
    static uint32_t PackColor(const Color3i& colour)
    {
        return 0xFF000000u | (static_cast<uint32_t>(colour.r) << 16) | (static_cast<uint32_t>(colour.g) << 8) |
               static_cast<uint32_t>(colour.b);
    }
    static uint32_t PackColor(const Color4i& colour)
    {
        return (static_cast<uint32_t>(colour.a) << 24) | (static_cast<uint32_t>(colour.r) << 16) |
               (static_cast<uint32_t>(colour.g) << 8) | static_cast<uint32_t>(colour.b);
    }

    // Quads sent to the engine in one batch at most.
    static constexpr int32_t kMaxBatchQuads = 256;
    // The longest run of one layer's plain quads the batch order has room for from the start: a
    // layer of cells over a large window at the widest zoom (a longer run grows it once).
    static constexpr size_t kReservedRun = 4096;
    // A layer whose pushes changed between plain and textured quads more often than this has its
    // quads grouped by texture.
    static constexpr int32_t kGroupedPlainChanges = 8;
    // No texture has this handle.
    static constexpr int32_t kNoTexture = std::numeric_limits<int32_t>::min();

private:
    // A new item of the layer with every default, or the spare item for a layer out of range.
    // Counts the changes between plain and textured pushes of the layer.
    DrawItem* Append(int32_t layer, int32_t texture)
    {
        if (static_cast<uint32_t>(layer) >= static_cast<uint32_t>(kLayerCount)) [[unlikely]]
            return Spare(layer);
        const size_t l = static_cast<size_t>(layer);
        if (const bool plain = texture < 0; plain != m_pushedPlain[l])
        {
            m_pushedPlain[l] = plain;
            ++m_plainChanges[l];
        }
        return &m_layers[l].emplace_back();
    }
    DrawItem* Spare(int32_t layer);
    // A new item of the layer at the position with the size, texture, zoom flag and colour.
    DrawItem* Quad(int32_t layer, const vec2f& position, const vec2f& size, int32_t texture, bool zoom, uint32_t colour)
    {
        DrawItem* item = Append(layer, texture);
        item->x = position.x;
        item->y = position.y;
        item->width = size.x;
        item->height = size.y;
        item->texture = texture;
        item->zoom = zoom;
        item->colors[0] = item->colors[1] = item->colors[2] = item->colors[3] = colour;
        return item;
    }
    // Runs the layer's built-in pass; false when the layer has none.
    bool RunBuiltInPass(int32_t layer, const vec2f& cameraOffset);
    // Draws the items of one layer; false when only quads were drawn (colour and clip untouched).
    bool DrawItems(int32_t layer, IRenderWorld* world, float zoom);
    // The same with the quads between drawers and emitters grouped by texture.
    bool DrawItemsGrouped(int32_t layer, IRenderWorld* world, float zoom);
    // Draws one item of a layer in push order; true when it was not a quad.
    bool DrawOneItem(const DrawItem& item, IRenderWorld* world, float zoom);
    // Draws a run of plain quads of a layer (no clip of their own), grouped by texture.
    void DrawGroupedQuads(std::span<const DrawItem> items, IRenderWorld* world, float zoom);
    void DrawQuadItem(const DrawItem& item, IRenderWorld* world, float zoom);
    // The corner colours of a quad item: its own, or the world's light where it is lit (light
    // holds them then).
    const uint32_t* ItemColours(const DrawItem& item, IRenderWorld* world, float zoom, uint32_t light[4])
    {
        return item.lit && world ? LightColours(item, world, zoom, light) : item.colors;
    }
    const uint32_t* LightColours(const DrawItem& item, IRenderWorld* world, float zoom, uint32_t light[4]);
    void DrawEmitterItem(const DrawItem& item, float zoom);
    void DestroyDrawer(Drawer* drawer);
    // Adds the quad item, with the given corner colours, to the pending batch, sending the batch
    // first when the texture changes or it is full.
    void QueueQuadItem(const DrawItem& item, const uint32_t colours[4], float zoom);
    // Sends the pending batch to the engine; needed before anything else draws or the clip
    // rectangle changes.
    void FlushBatch();

    std::array<std::vector<DrawItem>, kLayerCount> m_layers;
    // Per layer, whether the last push was plain (no texture, a drawer, an emitter) and how often
    // the pushes changed between plain and textured: plain quads never share a batch with
    // textured ones, while pictures may share a texture (an atlas page) that the layers cannot
    // see, so a layer that changes often between the two has its quads grouped when drawn.
    std::array<bool, kLayerCount> m_pushedPlain{};
    std::array<int32_t, kLayerCount> m_plainChanges{};
    LayerBatchOrder m_batchOrder;
    // How many items of each layer hold a drawer, so that emptying a layer without any is quick.
    std::array<int32_t, kLayerCount> m_drawerCounts{};
    std::array<bool, kLayerCount> m_disabled{};
    DrawerArena m_arena;
    ILayerPasses* m_passes = nullptr;
    // What pushes to a layer out of range write into; never drawn.
    DrawItem m_spare;
    // A clip rectangle may be set on the engine (by an item, a drawer or a built-in pass).
    bool m_clipMayBeSet = true;
    // While the layers are drawn: the engine, and the batch of quads not yet sent (vertices of
    // kMaxBatchQuads quads, the first batchQuads of them in use) with its texture.
    IEngine* m_engine = nullptr;
    std::vector<BatchVertex> m_batch;
    int32_t m_batchQuads = 0;
    int32_t m_batchTexture = -1;
    // Half a texel of the batch's texture; (0, 0) for none or one the engine does not know.
    vec2f m_batchHalfTexel;
    // Two triangles per quad: corners (0, 1, 3) and (3, 1, 2), as the engine splits its quads.
    std::vector<uint16_t> m_quadIndices;
};
