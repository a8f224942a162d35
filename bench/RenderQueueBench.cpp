// Cost of one frame of 2D drawing on the CPU: 10,000 atlas images queued through the engine's
// drawing operation and flushed, against a render system that draws nothing.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/Graphics/Image.h"
#include "Tarnex/src/Resource/ResourceDB.h"
#include "bench/AllocationCount.h"
#include "bench/NullRenderSystem.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace Tarnex;
using benchsupport::g_allocations;
using benchsupport::NullRenderSystem;
using benchsupport::NullTexture;

class NullWindow final : public AbstractWindow
{
public:
    void* GetHandle() override { return nullptr; }
    uint16_t GetWidth() override { return 800; }
    uint16_t GetHeight() override { return 600; }
    void SetSize(uint16_t, uint16_t) override {}
    void SetTitle(const std::u32string&) override {}
    const std::u32string& GetTitle() override { return m_title; }
    void SetFlags(uint32_t) override {}
    uint32_t GetFlags() override { return 0; }
    void SetFlag(uint32_t, bool) override {}
    bool GetFlag(uint32_t) override { return false; }

private:
    std::u32string m_title;
};

constexpr int kQuads = 10000;

// Args: number of atlas pages, quads drawn from one page before the next page's turn.
void BM_QueueAndFlushAtlasImages(benchmark::State& state)
{
    const int pages = int(state.range(0));
    const int run = int(state.range(1));
    auto resources = std::make_shared<ResourceDB>(nullptr);
    auto render = std::make_shared<NullRenderSystem>();
    EngineGraphics graphics(nullptr, resources, nullptr, nullptr, nullptr);
    graphics.InitGraphics();
    graphics.SetWindow(std::make_shared<NullWindow>());
    graphics.AttachRenderSystem(render);

    // Sixteen 32 x 32 pictures on each page, registered as atlas sub-images are.
    std::vector<std::vector<int>> images(static_cast<size_t>(pages));
    for (int p = 0; p < pages; ++p)
    {
        auto texture = std::make_shared<NullTexture>(1024, 1024);
        for (int i = 0; i < 16; ++i)
            images[size_t(p)].push_back(
                resources->Register(std::make_shared<Image>(texture, (i % 4) * 32, (i / 4) * 32, 32, 32), u"", 2));
    }

    auto frame = [&] {
        graphics.BeginFrame();
        for (int i = 0; i < kQuads; ++i)
        {
            const auto& page = images[size_t((i / run) % pages)];
            graphics.Draw().DrawImage(page[size_t(i) % page.size()], float(i % 800), float((i * 7) % 600), 0);
        }
        graphics.FlushQueue();
        graphics.EndFrame();
    };
    frame(); // the queue and its scratch reach their working size

    render->submits = 0;
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t frames = 0;
    for (auto _ : state)
    {
        frame();
        ++frames;
    }
    state.counters["batches_per_frame"] = double(render->submits) / double(frames);
    state.counters["allocations_per_frame"] = double(g_allocations.load() - allocationsBefore) / double(frames);
    state.SetItemsProcessed(frames * kQuads);
}
} // namespace

// One page; four pages in runs of 250 quads; four pages alternating every quad (worst case).
BENCHMARK(BM_QueueAndFlushAtlasImages)->Args({1, kQuads})->Args({4, 250})->Args({4, 1})->Unit(benchmark::kMicrosecond);
