// Cost of drawing 10,000 sprites a frame from one picture through the framework (engSprite,
// engImage, engDraw), against the engine's bare calls that draw the same quads, in one run. The
// engine is the real one with a render system that draws nothing, so a frame is the drawing
// calls, the queue and its flush.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/FrameLoop.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "framework/engDraw.h"
#include "framework/engImage.h"
#include "framework/engImageData.h"
#include "framework/engImageManager.h"
#include "framework/engQuad.h"
#include "framework/engSprite.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Tarnex;
using benchsupport::NullRenderSystem;

constexpr int kSprites = 10000;
constexpr int kTile = 32;
constexpr int kSheet = kTile * 4;

// The headless engine in a folder of its own, one 128 × 128 picture of sixteen tiles, and 10,000
// sprites of those tiles placed over an 800 × 600 screen at different angles.
struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("sprite_bench");
        {
            engImageData sheet(kSheet, kSheet);
            sheet.Fill({200, 120, 40, 255});
            sheet.SaveToFile(u"sheet.png");
        }
        render = std::make_shared<NullRenderSystem>(kSheet);
        engine->GetGraphics()->AttachRenderSystem(render);
        benchsupport::UseFrameDrawing(*engine);

        sprites = std::vector<engSprite>(kSprites);
        for (int i = 0; i < kSprites; ++i)
        {
            const engRecti tile((i % 4) * kTile, (i / 4 % 4) * kTile, kTile, kTile);
            engSprite& s = sprites[size_t(i)];
            s.AttachImage(manager.CreateImage(u"sheet", &tile));
            s.SetPosition({float(i * 37 % 800), float(i * 53 % 600)});
            s.SetAngle(float(i * 7 % 360));
            s.SetColor(255, 255, 255, 255);
            engQuad q;
            s.BuildQuad(q);
            quads.push_back(q);
        }
        if (!sprites.back().IsPrecached() || quads.back().image < 0)
            std::abort();
        scratch.resize(1);
    }
    ~Scene()
    {
        sprites.clear();
        manager.ReleaseAll();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    std::unique_ptr<LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    engImageManager manager;
    std::vector<engSprite> sprites;
    std::vector<engQuad> quads;
    std::vector<engQuad> scratch;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Renders frames of the drawing in the timed loop, after one frame that brings the queue to its
// working size; reports allocations and draw batches per frame.
void RunFrames(benchmark::State& state, const std::function<void()>& draw)
{
    Scene& scene = TheScene();
    const int64_t frames = benchsupport::RenderTimedFrames(state, *scene.engine, *scene.render, 1, draw);
    state.SetItemsProcessed(frames * kSprites);
}

// The reference: the engine's textured-quad call with the corners already worked out.
void BM_EngineBareQuads(benchmark::State& state)
{
    Scene& scene = TheScene();
    struct Arrays
    {
        float xs[4], ys[4], us[4], vs[4];
        int image;
    };
    std::vector<Arrays> arrays;
    for (const engQuad& q : scene.quads)
    {
        Arrays a;
        for (int k = 0; k < 4; ++k)
            a.xs[k] = q.corners[k].x, a.ys[k] = q.corners[k].y, a.us[k] = q.corners[k].u, a.vs[k] = q.corners[k].v;
        a.image = q.image;
        arrays.push_back(a);
    }
    IEngine* engine = scene.engine.get();
    RunFrames(state, [&] {
        for (const Arrays& a : arrays)
            engine->DrawQuadTextured(a.xs, a.ys, a.image, a.us, a.vs);
    });
}

// The same quads as framework records through engDraw.
void BM_EngDrawQuads(benchmark::State& state)
{
    Scene& scene = TheScene();
    RunFrames(state, [&] { engDraw::Instance()->DrawQuads(scene.quads); });
}

// Each sprite builds its quad from its position, angle and scale, then engDraw draws it.
void BM_SpriteQuadsThroughEngDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    RunFrames(state, [&] {
        engQuad& quad = scene.scratch[0];
        for (engSprite& s : scene.sprites)
        {
            s.BuildQuad(quad);
            engDraw::Instance()->DrawQuad(quad);
        }
    });
}

// The same sprites through their direct path: each sprite's corners go straight to the engine's
// textured-quad call, without a quad record in between.
void BM_SpriteQuadsDirect(benchmark::State& state)
{
    Scene& scene = TheScene();
    RunFrames(state, [&] {
        for (engSprite& s : scene.sprites)
            s.DrawQuad();
    });
}

// The engine's rotated-image call for each sprite, the colour set first, with values known.
void BM_EngineBareRotatedImages(benchmark::State& state)
{
    Scene& scene = TheScene();
    IEngine* engine = scene.engine.get();
    std::vector<int> handles;
    for (engSprite& s : scene.sprites)
        handles.push_back(s.GetImage()->GetHandle());
    RunFrames(state, [&] {
        for (int i = 0; i < kSprites; ++i)
        {
            const engSprite& s = scene.sprites[size_t(i)];
            engine->SetColor(255, 255, 255, 255);
            engine->DrawImageRectEx(handles[size_t(i)], s.GetPosition().x, s.GetPosition().y, s.GetAngle(), 1, 1, 0, 0,
                                    (i % 4) * kTile, (i / 4 % 4) * kTile, kTile, kTile, 0);
        }
    });
}

// engSprite::Draw: the sprite's colour, then its image part's one engine call.
void BM_SpriteDrawThroughEngImage(benchmark::State& state)
{
    Scene& scene = TheScene();
    RunFrames(state, [&] {
        for (engSprite& s : scene.sprites)
            s.Draw();
    });
}
} // namespace

BENCHMARK(BM_EngineBareQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngDrawQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteQuadsThroughEngDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteQuadsDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBareRotatedImages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteDrawThroughEngImage)->Unit(benchmark::kMicrosecond);
