// The running game's view as SDL's renderer receives it: the real engine (headless: SDL's dummy
// drivers, the software renderer), the real application object on the default content (main.pak
// of the build folder), a new world in a fresh user folder.
// - BM_GameViewWidest: once play has started the wheel zooms out to the widest view (0.3); over the
//   frames after that the draw batches of a frame (the engine's queue as it goes to the renderer),
//   the textures they use and the texture switches between neighbouring batches. Goal: the block
//   pictures come from the atlas pages without alternating, so that the view costs at most a
//   tenth of the batches it costs from one texture a picture (QM_NO_ATLAS=1: the game started with
//   "-noatlas", for the comparison).
// - BM_GameViewZoomSweep: a seeded script of wheel turns at random pointer places while the view
//   scrolls, for some seconds of play; every vertex of a textured batch whose texture coordinates
//   fall outside 0..1 is counted (SDL refuses such a batch: "Values of 'uv' out of bounds"), and
//   so are the renderer's refusals in the log. Goal: none.
//   build/release/bench/bench_GameViewBench
// QM_VIEW_BATCHES=1 prints the batches of the last measured frame of the widest view.
// One run per process, as the engine is made once per process.
#include "Source/Game/app/Game.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/EngineImpl.h"
#include "Tarnex/src/Graphics/RenderQueue.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/GameProgramRun.h"
#include "framework/engBaseObject.h"
#include "framework/engInput.h"
#include "framework/engLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kWarmFrames = 60;
constexpr int kWidestFrames = 30;
constexpr int kSweepFrames = 900;

bool WithoutAtlas()
{
    const char* off = std::getenv("QM_NO_ATLAS");
    return off && std::string(off) == "1";
}

// What one frame's queue holds.
struct FrameBatches
{
    int batches = 0;
    int textures = 0;
    int switches = 0;
    // Vertices of textured batches with coordinates outside 0..1, and the batches holding them.
    int outsideVertices = 0;
    int outsideBatches = 0;
};

FrameBatches CountBatches(bool print)
{
    FrameBatches counts;
    auto* engine = dynamic_cast<Tarnex::EngineImpl*>(engGetEngine());
    if (!engine)
        return counts;
    const Tarnex::RenderQueue& queue = engine->GetGraphics()->Queue();
    std::set<const Tarnex::ITexture*> textures;
    const Tarnex::ITexture* last = nullptr;
    bool first = true;
    for (const Tarnex::RenderBatch& batch : queue.Batches())
    {
        if (batch.kind != Tarnex::kBatchDraw || batch.vertexCount == 0)
            continue;
        const Tarnex::ITexture* texture = batch.texture.get();
        ++counts.batches;
        textures.insert(texture);
        if (!first && texture != last)
            ++counts.switches;
        first = false;
        last = texture;
        int outside = 0;
        if (texture)
            for (int32_t i = 0; i < batch.vertexCount; ++i)
            {
                const Tarnex::RenderVertex& v = queue.Vertices()[batch.firstVertex + i];
                if (!(v.u >= 0.0f && v.u <= 1.0f && v.v >= 0.0f && v.v <= 1.0f))
                    ++outside;
            }
        if (outside && std::getenv("QM_VIEW_OUTSIDE"))
            for (int32_t i = 0; i < batch.vertexCount; ++i)
            {
                const Tarnex::RenderVertex& v = queue.Vertices()[batch.firstVertex + i];
                std::fprintf(stderr, "vertex %d of %d: %.9g %.9g uv %.9g %.9g\n", i, batch.vertexCount, v.x, v.y, v.u,
                             v.v);
            }
        counts.outsideVertices += outside;
        counts.outsideBatches += outside > 0 ? 1 : 0;
        if (print)
            std::fprintf(stderr, "batch %3d texture %p vertices %6d outside %d\n", counts.batches,
                         static_cast<const void*>(texture), batch.vertexCount, outside);
    }
    counts.textures = static_cast<int>(textures.size());
    return counts;
}

// The renderer's refusals of texture coordinates in the logs of the user folder.
int CountRefusalsInLogs(const std::string& home)
{
    int lines = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The log may be written in 16-bit text: drop the zero bytes.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        for (size_t at = text.find("out of bounds"); at != std::string::npos; at = text.find("out of bounds", at + 1))
            ++lines;
    }
    return lines;
}

class ViewApp : public QuarrymootApp
{
public:
    explicit ViewApp(bool sweep) : m_sweep(sweep) {}

    void Update(float dt) override
    {
        Game* game = GetGame();
        if (m_phase == kWidest && m_phaseFrames == 0)
            OnTouch(Tarnex::kPointerWheel, 960, -20);
        if (m_phase == kSweep && game && game->GetWorld())
        {
            // A wheel turn now and then at a random place, while the view scrolls at a speed that
            // changes every half second.
            if (m_phaseFrames % 7 == 0)
            {
                std::uniform_int_distribution<int32_t> steps(-3, 3), px(0, 1919), py(0, 1079);
                if (const int32_t s = steps(m_random); s != 0)
                {
                    const int32_t x = px(m_random), y = py(m_random);
                    engInput::Instance()->cursor[0] = x;
                    engInput::Instance()->cursor[1] = y;
                    OnTouch(Tarnex::kPointerMove, x, y);
                    OnTouch(Tarnex::kPointerWheel, x, s);
                }
            }
            if (m_phaseFrames % 30 == 0)
            {
                std::uniform_real_distribution<float> speed(-900.0f, 900.0f);
                m_scroll = vec2f(speed(m_random), speed(m_random));
            }
            game->GetWorld()->ScrollByPoint(m_scroll * (1.0f / 60.0f));
        }
        QuarrymootApp::Update(dt);
    }

    void Draw() override
    {
        QuarrymootApp::Draw();
        Game* game = GetGame();
        if (m_phase == kDone || !game || game->IsLoading() || benchsupport::AnswerStartMenu(*game))
            return;
        ++m_phaseFrames;
        switch (m_phase)
        {
        case kWarm:
            if (m_phaseFrames == kWarmFrames)
                Next(m_sweep ? kSweep : kWidest);
            break;
        case kWidest:
            // The zoom has reached its target: the frames of the widest view.
            if (GetZoomTarget() == 0.0f && Scale::Instance()->GetCurrentZoom() <= 0.3001f)
            {
                const bool last = ++m_measured == kWidestFrames;
                widest.push_back(CountBatches(last && std::getenv("QM_VIEW_BATCHES")));
                if (last)
                    Finish();
            }
            else if (m_phaseFrames > 600)
                Finish();
            break;
        case kSweep:
        {
            const FrameBatches counts = CountBatches(false);
            sweepOutsideVertices += counts.outsideVertices;
            sweepOutsideBatches += counts.outsideBatches;
            framesOutside += counts.outsideBatches > 0 ? 1 : 0;
            if (++m_measured == kSweepFrames)
                Finish();
            break;
        }
        default: break;
        }
    }

    std::vector<FrameBatches> widest;
    long long sweepOutsideVertices = 0;
    long long sweepOutsideBatches = 0;
    int framesOutside = 0;
    int sweepFrames() const { return m_measured; }
    bool done = false;

private:
    enum Phase
    {
        kWarm,
        kWidest,
        kSweep,
        kDone
    };
    void Next(Phase phase)
    {
        m_phase = phase;
        m_phaseFrames = 0;
        m_measured = 0;
    }
    void Finish()
    {
        done = m_measured > 0;
        m_phase = kDone;
        engLog::Instance()->SaveToFile();
        if (IEngine* engine = engGetEngine())
            engine->RequestShutdown();
    }

    bool m_sweep;
    Phase m_phase = kWarm;
    int m_phaseFrames = 0;
    int m_measured = 0;
    std::mt19937 m_random{129};
    vec2f m_scroll;
};

// The application is made once the engine exists.
std::unique_ptr<ViewApp> RunGame(benchmark::State& state, bool sweep, std::string& home)
{
    home = benchsupport::PrepareGameRun(state, "/tmp/qm_gameview_XXXXXX");
    if (home.empty())
        return nullptr;
    static char program[] = "quarrymoot";
    static char noAtlas[] = "-noatlas";
    static char* argv[] = {program, nullptr, nullptr};
    argv[1] = WithoutAtlas() ? noAtlas : nullptr;
    Tarnex::LinuxEngine::Create(WithoutAtlas() ? 2 : 1, argv);
    auto app = std::make_unique<ViewApp>(sweep);
    app->Run();
    return app;
}

void BM_GameViewWidest(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string home;
        const std::unique_ptr<ViewApp> run = RunGame(state, false, home);
        if (!run)
            return;
        ViewApp& app = *run;
        std::filesystem::remove_all(home);
        if (!app.done)
        {
            state.SkipWithError("the game did not reach the widest view");
            return;
        }
        // The median frame of each figure.
        auto median = [&](int FrameBatches::*field) {
            std::vector<int> values;
            for (const FrameBatches& f : app.widest)
                values.push_back(f.*field);
            std::sort(values.begin(), values.end());
            return static_cast<double>(values[values.size() / 2]);
        };
        state.counters["batches"] = median(&FrameBatches::batches);
        state.counters["textures"] = median(&FrameBatches::textures);
        state.counters["switches"] = median(&FrameBatches::switches);
        state.counters["atlas"] = WithoutAtlas() ? 0 : 1;
    }
}
BENCHMARK(BM_GameViewWidest)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GameViewZoomSweep(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string home;
        const std::unique_ptr<ViewApp> run = RunGame(state, true, home);
        if (!run)
            return;
        ViewApp& app = *run;
        const int refusals = CountRefusalsInLogs(home);
        std::filesystem::remove_all(home);
        if (!app.done)
        {
            state.SkipWithError("the game did not reach its sweep");
            return;
        }
        state.counters["frames"] = app.sweepFrames();
        state.counters["outside_vertices"] = static_cast<double>(app.sweepOutsideVertices);
        state.counters["outside_batches"] = static_cast<double>(app.sweepOutsideBatches);
        state.counters["frames_outside"] = app.framesOutside;
        state.counters["refused_in_log"] = refusals;
    }
}
BENCHMARK(BM_GameViewZoomSweep)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
