// Cost of one world frame through the draw layers: about 20,000 quads for 7,056 visible cells (the
// back wall of every cell, most cells' block, border strips and corner stubs) from four atlas
// pages, at zoom 0.3 on a 1920 x 1080 screen, pushed into the layers and drawn; against the same
// quads handed straight to the engine, in the same order, in the same run. The engine is the real
// one with a render system that draws nothing, so a frame is the drawing calls, the engine's queue
// and its flush.
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/FrameLoop.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using benchsupport::NullRenderSystem;

constexpr int kColumns = 112, kRows = 63;
constexpr float kCell = 60.0f;
constexpr float kZoom = 0.3f;
constexpr int kPage = 1024;
constexpr float kTile = 32.0f / float(kPage);

// The view the layers read; the quads here are not lit, so the light is never asked.
class BenchWorld : public IRenderWorld
{
public:
    View GetRenderView() const override { return {vec2f(0, 0), vec2i(1920, 1080), vec2f(6400, 3600), 60}; }
    Color3i GetRenderLight(const vec2f&) override { return Color3i(255, 255, 255); }
    vec2f RenderScreenToWorld(const vec2f& s) const override { return vec2f(s.x / kZoom, s.y / kZoom); }
    vec2i RenderScreenToCell(const vec2f& s) const override
    {
        return vec2i(int(s.x / kZoom / kCell), int(s.y / kZoom / kCell));
    }
};

// One quad as the layers queue it.
struct Piece
{
    int32_t layer;
    vec2f position, size;
    int32_t page;
    vec2f start, end;
    Color3i colours[4];
};

// One quad as the engine takes it.
struct EngineQuad
{
    float xs[4], ys[4], us[4], vs[4];
    uint32_t colours[4];
    int image;
};

struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("layers_bench");
        render = std::make_shared<NullRenderSystem>(kPage);
        engine->GetGraphics()->AttachRenderSystem(render);
        engine->SetVideoMode(1920, 1080, 1920, 1080, true);
        benchsupport::UseFrameDrawing(*engine);
        for (int& page : pages)
            page = engine->CreateImage(engine->CreateImageData(kPage, kPage), 0);
        if (pages[3] < 0)
            std::abort();
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, kZoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);

        // The grid's pieces in the order a grid pass pushes them (cell by cell), each cell lit a
        // little differently at its corners.
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
            {
                const vec2f at(float(x) * kCell, float(y) * kCell);
                const float variant = float((x * 7 + y * 3) % 4) * kTile;
                const auto light = [&](int dx, int dy) {
                    const int v = 120 + ((x + dx) * 13 + (y + dy) * 29) % 120;
                    return Color3i(v, v, v - 20);
                };
                Piece wall{8,
                           at,
                           vec2f(kCell, kCell),
                           (x / 16) % 2,
                           vec2f(variant, 0),
                           vec2f(variant + kTile, kTile),
                           {light(0, 0), light(1, 0), light(1, 1), light(0, 1)}};
                pieces.push_back(wall);
                if ((x + y) % 10 != 0)
                {
                    Piece block = wall;
                    block.layer = 20, block.page = 2;
                    pieces.push_back(block);
                }
                if ((x * 3 + y) % 4 != 0)
                {
                    Piece border = wall;
                    border.layer = 11, border.page = 3, border.size = vec2f(kCell, kCell / 4);
                    border.position.y -= kCell / 8;
                    border.end.y = kTile / 4;
                    pieces.push_back(border);
                }
                if ((x + 2 * y) % 5 == 0)
                {
                    Piece stub = wall;
                    stub.layer = 11, stub.page = 3, stub.size = vec2f(kCell / 2, kCell / 2);
                    stub.start.y = kTile, stub.end.y = 2 * kTile;
                    pieces.push_back(stub);
                }
            }

        // The same quads as the layers hand them to the engine: layer by layer in push order,
        // zoomed, the region inset by half a texel, the colours packed.
        const float half = 0.5f / float(kPage);
        for (int32_t layer : {8, 11, 20})
            for (const Piece& p : pieces)
            {
                if (p.layer != layer)
                    continue;
                EngineQuad q;
                const float x = p.position.x * kZoom, y = p.position.y * kZoom;
                const float w = p.size.x * kZoom, h = p.size.y * kZoom;
                const float l = p.start.x + half, r = p.end.x - half, t = p.start.y + half, b = p.end.y - half;
                const float xs[4] = {x, x + w, x + w, x}, ys[4] = {y, y, y + h, y + h};
                const float us[4] = {l, r, r, l}, vs[4] = {t, t, b, b};
                for (int i = 0; i < 4; ++i)
                {
                    q.xs[i] = xs[i], q.ys[i] = ys[i], q.us[i] = us[i], q.vs[i] = vs[i];
                    q.colours[i] = Render::PackColor(p.colours[i]);
                }
                q.image = pages[size_t(p.page)];
                quads.push_back(q);
            }
    }
    ~Scene()
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    std::array<int, 4> pages{};
    BenchWorld world;
    std::vector<Piece> pieces;
    std::vector<EngineQuad> quads;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Renders frames of the drawing in the timed loop after warm-up frames that bring the layers and
// the engine's queue to their working size; reports allocations and draw batches per frame.
void RunFrames(benchmark::State& state, const std::function<void()>& draw)
{
    Scene& scene = TheScene();
    const int64_t frames = benchsupport::RenderTimedFrames(state, *scene.engine, *scene.render, 3, draw);
    state.SetItemsProcessed(frames * int64_t(scene.quads.size()));
    state.counters["quads"] = double(scene.quads.size());
}

// The reference: the engine's coloured textured quads with every value already worked out.
void BM_EngineBareQuads(benchmark::State& state)
{
    Scene& scene = TheScene();
    IEngine* engine = scene.engine.get();
    RunFrames(state, [&] {
        for (const EngineQuad& q : scene.quads)
            engine->DrawQuadTexturedColored(q.xs, q.ys, q.image, q.us, q.vs, q.colours);
    });
}

// The same quads drawn at once, from the same pieces, in layer order, through the immediate
// operation that draws a quad item's region (each one engine quad call): what the grid would
// cost drawn without the layers.
void BM_SameQuadsDrawnAtOnce(benchmark::State& state)
{
    Scene& scene = TheScene();
    RunFrames(state, [&] {
        for (int32_t layer : {8, 11, 20})
            for (const Piece& p : scene.pieces)
            {
                if (p.layer != layer)
                    continue;
                const uint32_t colours[4] = {Render::PackColor(p.colours[0]), Render::PackColor(p.colours[1]),
                                             Render::PackColor(p.colours[2]), Render::PackColor(p.colours[3])};
                Render::DrawTextureRegionNow(p.position.x, p.position.y, p.size.x, p.size.y,
                                             scene.pages[size_t(p.page)], p.start, p.end, true, colours);
            }
    });
}

// The frame through the layers: every piece pushed, then the 99 layers drawn and emptied.
void BM_LayersPushAndDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    Render& render = *Render::Instance();
    RunFrames(state, [&] {
        for (const Piece& p : scene.pieces)
            render.PushTextureRectQuadColors(p.layer, p.position, p.size, scene.pages[size_t(p.page)], p.start, p.end,
                                             p.colours, true);
        render.DrawLayers(0, Render::kLastLayer, &scene.world);
    });
}
} // namespace

BENCHMARK(BM_EngineBareQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameQuadsDrawnAtOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayersPushAndDraw)->Unit(benchmark::kMicrosecond);
