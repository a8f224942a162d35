// Particle effects at their busiest: eight running instances of four effects (point, area, circle
// and line shapes; moving, drifting, falling, spinning, shrinking, colour over life) hold about
// 20,000 live particles between them. A frame updates every instance by 1/25 s, which runs one
// step (aging, movement, colours, emission) and rebuilds every quad. The frame budget is 1 ms, and
// the steady state must not allocate: the particle pool grows in blocks of 512 only while the
// effects warm up. Drawing the same particles through engDraw to a render system that draws
// nothing is measured beside it.
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "framework/engImageData.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/engTextFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Tarnex;
using benchsupport::g_allocations;
using benchsupport::NullRenderSystem;

constexpr int kInstances = 8;
// Each instance keeps number × 3.1 / 30 emissions a step alive for 2 × life steps.
constexpr float kLife = 20;

std::string Curve(const std::string& name, const std::string& points)
{
    return "<" + name + ">" + points + "</" + name + ">";
}
std::string Flat(float y) { return "<Point x=\"0\" y=\"" + std::to_string(y) + "\"/>"; }

// An effect of one system: every channel present, with motion that uses every part of a step.
std::string Effect(const std::string& shape, float number)
{
    std::string s = "<Effect><Shape Type=\"" + shape + "\" In=\"1\" Out=\"0\"/>";
    for (const char* c : {"Life", "Number", "Size", "Velocity", "Weight", "Spin", "MotionRand", "Zoom", "Visibility"})
        s += Curve(c, Flat(100));
    s += Curve("TintStrength", Flat(20)) + Curve("EmissionAngle", Flat(90)) + Curve("EmissionRange", Flat(120)) +
         Curve("Angle", Flat(0)) + Curve("X", Flat(60)) + Curve("Y", Flat(40));
    s += "<ParticleSystem Texture=\"dot\"><ParticleAngle Type=\"random\" Range=\"360\"/>"
         "<Colors><Color Time=\"0\" color=\"255|240|180\"/><Color Time=\"0.5\" color=\"255|150|60\"/>"
         "<Color Time=\"1\" color=\"120|40|20\"/><Alpha Time=\"0\" a=\"255\"/><Alpha Time=\"1\" a=\"0\"/></Colors>";
    const std::string overLife = "<Point x=\"0\" y=\"100\"/><Point x=\"1\" y=\"40\"/>";
    s += Curve("Visibility", Flat(100)) + Curve("Life", Flat(kLife)) + Curve("LifeVariation", Flat(0)) +
         Curve("Number", Flat(number)) + Curve("NumberVariation", Flat(0));
    for (const auto& [name, value] : {std::pair<const char*, float>{"Size", 60}, {"Velocity", 90}, {"Weight", 20},
                                      {"Spin", 30}, {"MotionRand", 15}})
        s += Curve(name, Flat(value)) + Curve(std::string(name) + "Variation", Flat(value / 3)) +
             Curve(std::string(name) + "OverLife", overLife);
    return s + "</ParticleSystem></Effect>";
}

struct Scene
{
    Scene()
    {
        engine = benchsupport::StartHeadlessEngine("particle_bench");
        render = std::make_shared<NullRenderSystem>(16);
        engine->GetGraphics()->AttachRenderSystem(render);
        engine->SetState(ENG_CALLBACK_RENDER, &Scene::Draw);
        std::filesystem::create_directories("gfx/particles");
        {
            engImageData dot(16, 16);
            dot.Fill({255, 255, 255, 255});
            dot.SaveToFile(u"gfx/particles/dot.png");
        }
        // Emissions a step for 2,500 live particles an instance: 2500 / (2 × life) per step.
        const float perStep = 2500.0f / (2.0f * kLife);
        const std::pair<const char*, float> effects[] = {
            {"point", 1}, {"area", 8}, {"circle", 2 * 4}, {"line", 2}}; // particles one emission makes
        for (const auto& [shape, perEmission] : effects)
        {
            engTextFile file(u"gfx/particles/" + Utf8ToWideString(shape) + u".xml", engFile::kWrite);
            file.WriteString(Effect(shape, perStep / perEmission * 30.0f / 3.1f));
        }
        for (int i = 0; i < kInstances; ++i)
        {
            const char* shape = effects[i % 4].first;
            instances.emplace_back(catalogue.GetEmitter(shape));
            if (!instances.back() || !instances.back()->Start({100.0f + 80.0f * float(i), 300.0f}))
                std::abort();
        }
    }
    ~Scene()
    {
        instances.clear();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    // One frame: every instance moves a little and is updated by one step's time.
    void Update()
    {
        ++frame;
        for (int i = 0; i < kInstances; ++i)
        {
            engParticleEmitterRef& r = *instances[size_t(i)];
            r.SetPosition({100.0f + 80.0f * float(i) + 30.0f * float(frame % 8), 300.0f + 5.0f * float(i % 3)});
            r.Update(0.04f);
        }
    }
    int Live() const
    {
        int n = 0;
        for (const auto& r : instances)
            n += r->GetParticleCount(-1);
        return n;
    }

    static void Draw()
    {
        if (s_frame)
            (*s_frame)();
    }

    static inline const std::function<void()>* s_frame = nullptr;
    std::unique_ptr<LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    engParticleManager catalogue;
    std::vector<std::unique_ptr<engParticleEmitterRef>> instances;
    int frame = 0;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Steps and quads of every instance, after the effects reached their steady state.
void BM_ParticleStepAndQuads(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (int i = 0; i < 200; ++i)
        scene.Update();
    const int32_t pooledBefore = scene.catalogue.GetPooledTotal();
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t frames = 0;
    int64_t live = 0;
    for (auto _ : state)
    {
        scene.Update();
        live += scene.Live();
        ++frames;
    }
    state.counters["live_particles"] = double(live) / double(frames);
    state.counters["allocations_per_frame"] = double(g_allocations.load() - allocationsBefore) / double(frames);
    state.counters["pool_growth"] = double(scene.catalogue.GetPooledTotal() - pooledBefore);
    state.SetItemsProcessed(live);
}

// The same particles drawn: one colour and one textured quad each through engDraw.
void BM_ParticleDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (int i = 0; i < 200; ++i)
        scene.Update();
    const std::function<void()> draw = [&] {
        for (const auto& r : scene.instances)
            r->Draw();
    };
    Scene::s_frame = &draw;
    scene.engine->Render();
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state)
    {
        scene.engine->Render();
        ++frames;
    }
    Scene::s_frame = nullptr;
    state.counters["live_particles"] = double(scene.Live());
    state.counters["allocations_per_frame"] = double(g_allocations.load() - allocationsBefore) / double(frames);
    state.SetItemsProcessed(frames * scene.Live());
}
} // namespace

BENCHMARK(BM_ParticleStepAndQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMicrosecond);
