// Particle effects at their busiest: eight running instances of four effects (point, area, circle
// and line shapes) hold about 20,000 live particles between them. A frame updates every instance
// by 1/25 s, which runs one step (aging, movement, colours, emission) and rebuilds every quad.
// The frame budget is 1 ms, and the steady state must not allocate: the particle pool grows in
// blocks of 512 only while the effects warm up. Two kinds of effects: busy ones use every part of
// a step for every particle (random motion, spin, a tint mixed into the colours, every over-life
// curve sloped); plain ones are what the shipped effects are like (drifting, falling, shrinking
// and fading, no random motion, spin or tint). Drawing the busy particles through engDraw to a
// render system that draws nothing is measured beside them, and so is an effect played again: the
// game plays a death effect for every creature that dies.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "framework/engImage.h"
#include "framework/engImageData.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The shapes and the particles one emission makes.
const std::pair<const char*, float> kEffects[] = {{"point", 1}, {"area", 7}, {"circle", 4}, {"line", 2}};

std::string Curve(const std::string& name, const std::string& points)
{
    return "<" + name + ">" + points + "</" + name + ">";
}
std::string Flat(float y) { return "<Point x=\"0\" y=\"" + std::to_string(y) + "\"/>"; }

// An effect of one system, every channel present; busy or plain as above.
std::string Effect(const std::string& shape, float number, bool busy)
{
    std::string s = "<Effect><Shape Type=\"" + shape + "\" In=\"1\" Out=\"0\"/>";
    for (const char* c : {"Life", "Number", "Size", "Velocity", "Weight", "Spin", "MotionRand", "Zoom", "Visibility"})
        s += Curve(c, Flat(100));
    s += Curve("TintStrength", Flat(busy ? 20 : 0)) + Curve("EmissionAngle", Flat(90)) +
         Curve("EmissionRange", Flat(120)) + Curve("Angle", Flat(0)) + Curve("X", Flat(60)) + Curve("Y", Flat(40));
    s += "<ParticleSystem Texture=\"dot\"><ParticleAngle Type=\"random\" Range=\"360\"/>"
         "<Colors><Color Time=\"0\" color=\"255|240|180\"/><Color Time=\"0.5\" color=\"255|150|60\"/>"
         "<Color Time=\"1\" color=\"120|40|20\"/><Alpha Time=\"0\" a=\"255\"/><Alpha Time=\"1\" a=\"0\"/></Colors>";
    const std::string sloped = "<Point x=\"0\" y=\"100\"/><Point x=\"1\" y=\"40\"/>";
    const std::string flat = "<Point x=\"0\" y=\"100\"/><Point x=\"1\" y=\"100\"/>";
    s += Curve("Visibility", Flat(100)) + Curve("Life", Flat(kLife)) + Curve("LifeVariation", Flat(0)) +
         Curve("Number", Flat(number)) + Curve("NumberVariation", Flat(0));
    struct Channel
    {
        const char* name;
        float value;
        bool inPlain, slopedInPlain;
    };
    for (const Channel& c :
         {Channel{"Size", 60, true, true}, Channel{"Velocity", 90, true, false}, Channel{"Weight", 20, true, false},
          Channel{"Spin", 30, false, false}, Channel{"MotionRand", 15, false, false}})
    {
        const float value = busy || c.inPlain ? c.value : 0;
        s += Curve(c.name, Flat(value)) + Curve(std::string(c.name) + "Variation", Flat(value / 3)) +
             Curve(std::string(c.name) + "OverLife", busy || c.slopedInPlain ? sloped : flat);
    }
    return s + "</ParticleSystem></Effect>";
}

struct Scene
{
    Scene()
    {
        // Emissions a step for 2,500 live particles an instance: 2500 / (2 × life) a step, from
        // one emission's particles (the area's ln(60 × 40) is 7, the circle's 60 / 20 + 1 is 4).
        const float perStep = 2500.0f / (2.0f * kLife);
        engine = benchsupport::StartHeadlessEngine("particle_bench", [&] {
            std::filesystem::create_directories("gfx/particles");
            for (const auto& [shape, perEmission] : kEffects)
                for (const bool busy : {true, false})
                    std::ofstream("gfx/particles/" + std::string(busy ? "busy_" : "plain_") + shape + ".xml")
                        << Effect(shape, perStep / perEmission * 30.0f / 3.1f, busy);
        });
        {
            engImageData dot(16, 16);
            dot.Fill({255, 255, 255, 255});
            dot.SaveToFile(u"gfx/particles/dot.png");
        }
        render = std::make_shared<NullRenderSystem>(16);
        engine->GetGraphics()->AttachRenderSystem(render);
        engine->SetState(ENG_CALLBACK_RENDER, &Scene::Draw);
        for (const bool busy : {true, false})
            for (int i = 0; i < kInstances; ++i)
            {
                const std::string shape = kEffects[i % 4].first;
                auto& list = busy ? busyInstances : plainInstances;
                list.emplace_back(catalogue.GetEmitter((busy ? "busy_" : "plain_") + shape));
                engParticleEmitterRef* r = list.back().get();
                if (!r || !r->Start({100.0f + 80.0f * float(i), 300.0f}) || !r->GetSystemState(0).picture ||
                    !r->GetSystemState(0).picture->IsPrecached())
                    std::abort();
            }
    }
    ~Scene()
    {
        busyInstances.clear();
        plainInstances.clear();
        engine->Shutdown();
        engSetEngine(nullptr);
    }

    std::vector<std::unique_ptr<engParticleEmitterRef>>& Instances(bool busy)
    {
        return busy ? busyInstances : plainInstances;
    }
    // One frame: every instance moves a little and is updated by one step's time.
    void Update(bool busy)
    {
        ++frame;
        for (int i = 0; i < kInstances; ++i)
        {
            engParticleEmitterRef& r = *Instances(busy)[size_t(i)];
            r.SetPosition({100.0f + 80.0f * float(i) + 30.0f * float(frame % 8), 300.0f + 5.0f * float(i % 3)});
            r.Update(0.04f);
        }
    }
    int Live(bool busy)
    {
        int n = 0;
        for (const auto& r : Instances(busy))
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
    std::vector<std::unique_ptr<engParticleEmitterRef>> busyInstances, plainInstances;
    int frame = 0;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// Steps and quads of every instance, after the effects reached their steady state; argument 1 the
// busy effects, 0 the plain ones. Allocations are counted around the frames' own work.
void BM_ParticleStepAndQuads(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    Scene& scene = TheScene();
    for (int i = 0; i < 200; ++i)
        scene.Update(busy);
    const int32_t pooledBefore = scene.catalogue.GetPooledTotal();
    uint64_t allocations = 0;
    int64_t frames = 0;
    int64_t live = 0;
    for (auto _ : state)
    {
        const uint64_t before = g_allocations.load();
        scene.Update(busy);
        allocations += g_allocations.load() - before;
        live += scene.Live(busy);
        ++frames;
    }
    state.counters["live_particles"] = double(live) / double(frames);
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    state.counters["pool_growth"] = double(scene.catalogue.GetPooledTotal() - pooledBefore);
    state.SetItemsProcessed(live);
}

// The same particles drawn: one colour and one textured quad each through engDraw.
void BM_ParticleDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (int i = 0; i < 200; ++i)
        scene.Update(true);
    const std::function<void()> draw = [&] {
        for (const auto& r : scene.Instances(true))
            r->Draw();
    };
    Scene::s_frame = &draw;
    scene.engine->Render();
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const uint64_t before = g_allocations.load();
        scene.engine->Render();
        allocations += g_allocations.load() - before;
        ++frames;
    }
    Scene::s_frame = nullptr;
    state.counters["live_particles"] = double(scene.Live(true));
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    state.SetItemsProcessed(frames * scene.Live(true));
}
// An effect played before, played again: the instance is made, started, stepped once and dropped.
// The definition, its picture and its frames were read for the first play, so a play reads no
// file; what it allocates is the instance and its list of systems.
void BM_ParticlePlayAgain(benchmark::State& state)
{
    Scene& scene = TheScene();
    const std::string name = "plain_point";
    uint64_t allocations = 0;
    int64_t plays = 0;
    for (auto _ : state)
    {
        const uint64_t before = g_allocations.load();
        std::unique_ptr<engParticleEmitterRef> r(scene.catalogue.GetEmitter(name));
        if (!r || !r->Start({200.0f, 300.0f}))
            std::abort();
        r->Step();
        r.reset();
        allocations += g_allocations.load() - before;
        ++plays;
    }
    state.counters["allocations_per_play"] = double(allocations) / double(plays);
    state.SetItemsProcessed(plays);
}

// FNV-1a over the bytes of every field of every live particle (quads included), so that a
// change to the step can be checked to leave every result bit for bit as it was. Run alone in a
// fresh process: the frames run from the engine's first random state.
uint64_t HashParticles(Scene& scene, uint64_t h)
{
    const auto mix = [&h](const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };
    for (const bool busy : {true, false})
        for (const auto& r : scene.Instances(busy))
            for (int s = 0; s < r->GetSystemCount(); ++s)
                for (const engParticle* p = r->GetSystemState(s).first; p; p = p->next)
                {
                    const engParticle& copy = *p;
                    // Field by field, so that padding never counts.
                    const auto field = [&](const auto& v) { mix(&v, sizeof v); };
                    field(copy.life), field(copy.angle), field(copy.x), field(copy.y), field(copy.vx);
                    field(copy.vy), field(copy.direction), field(copy.fall), field(copy.motionRand);
                    field(copy.r), field(copy.g), field(copy.b), field(copy.alpha), field(copy.baseWidth);
                    field(copy.baseHeight), field(copy.width), field(copy.height), field(copy.weight);
                    field(copy.spin), field(copy.lifeFraction), field(copy.lifeStep), field(copy.frame);
                    field(copy.frameTimer), field(copy.quad.corners), field(copy.quad.image);
                    field(copy.quadAngle), field(copy.quadCos), field(copy.quadSin), field(copy.drawAlpha);
                }
    return h;
}

void BM_ParticleStateHash(benchmark::State& state)
{
    Scene& scene = TheScene();
    uint64_t h = 14695981039346656037ull;
    for (auto _ : state)
        for (int i = 0; i < 300; ++i)
        {
            scene.Update(true);
            scene.Update(false);
            if (i % 50 == 49)
                h = HashParticles(scene, h);
        }
    state.counters["state_hash_low"] = double(h & 0xffffffu);
    state.counters["state_hash_high"] = double((h >> 24) & 0xffffffu);
}
} // namespace

BENCHMARK(BM_ParticleStateHash)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticleStepAndQuads)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticlePlayAgain)->Unit(benchmark::kMicrosecond);
