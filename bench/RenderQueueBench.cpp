// Cost of one frame of 2D drawing on the CPU: 10,000 atlas images queued through the engine's
// drawing operation and flushed, against a render system that draws nothing.
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/Graphics/Image.h"
#include "Tarnex/src/Render/AbstractTexture.h"
#include "Tarnex/src/Render/AbstractVertexBuffer.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/IShader.h"
#include "Tarnex/src/Resource/ResourceDB.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace
{
std::atomic<uint64_t> g_allocations{0};

// Kept out of line so that the compiler does not pair the replaced operators with malloc and
// free by itself.
[[gnu::noinline]] void* TakeBlock(size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void GiveBlock(void* p)
{
    std::free(p);
}
} // namespace

// Every allocation of the program is counted, so that a frame can be shown to allocate nothing.
void* operator new(size_t size)
{
    if (void* p = TakeBlock(size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    GiveBlock(p);
}
void operator delete(void* p, size_t) noexcept
{
    GiveBlock(p);
}

namespace
{
using namespace Tarnex;

class NullTexture final : public AbstractTexture
{
public:
    NullTexture() : AbstractTexture(TextureParams{}, 1024, 1024) {}
    bool Update(const std::shared_ptr<ITextureData>&) override { return false; }
};

class NullBuffer final : public AbstractVertexBuffer
{
public:
    explicit NullBuffer(const BufferParams& p) : AbstractVertexBuffer(p) {}
    void Update(const void* data, int count, int) override { benchmark::DoNotOptimize(data), m_params.count = count; }
};

class NullShader final : public IShader
{
};

// Takes every call and draws nothing; counts the draws so the batching can be checked.
class NullRenderSystem final : public IRenderSystem
{
public:
    int GetRendererType() const override { return 0; }
    void Reset(const RenderResolution&) override {}
    RenderResolution GetResolution() const override { return {}; }
    void SetDebugFlags(int) override {}
    int GetDebugFlags() const override { return 0; }
    int GetMaxTextureSize() const override { return 4096; }
    bool BeginFrame(uint32_t) override { return true; }
    uint32_t EndFrame() override { return 0; }
    RenderStats GetStats() const override { return {}; }
    void SetViewScissor(const ScissorRect&) override {}
    void SetMatrix(int, const Matrix4&) override {}
    Matrix4 GetMatrix(int) const override { return Matrix4::Identity(); }
    void SetState(const RenderState& s) override { benchmark::DoNotOptimize(s); }
    void SetVertexBuffer(const RenderVertex*, int) override {}
    void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>&, int, int) override {}
    void SetVertexBuffer(const std::shared_ptr<IVertexBuffer>&) override {}
    void SetIndexBuffer(const uint16_t*, int) override {}
    void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>&, int, int) override {}
    void SetIndexBuffer(const std::shared_ptr<IIndexBuffer>&) override {}
    void SetTexture(const std::shared_ptr<ITexture>&) override {}
    void Submit(const std::shared_ptr<IShader>&) override { ++submits; }
    std::shared_ptr<ITextureData> CreateData(int, int) override { return nullptr; }
    std::shared_ptr<ITextureData> LoadData(const std::shared_ptr<IStream>&, bool) override { return nullptr; }
    bool SaveTo(const std::shared_ptr<ITextureData>&, const std::shared_ptr<IStream>&) override { return false; }
    std::shared_ptr<IShader> CreateShader(int) override { return std::make_shared<NullShader>(); }
    std::shared_ptr<ITexture> CreateTexture(const std::shared_ptr<ITextureData>&, const TextureParams&) override
    {
        return std::make_shared<NullTexture>();
    }
    std::shared_ptr<IVertexBuffer> CreateVertexBuffer(const BufferParams& p) override
    {
        return std::make_shared<NullBuffer>(p);
    }
    std::shared_ptr<IIndexBuffer> CreateIndexBuffer(const BufferParams&) override { return nullptr; }

    uint64_t submits = 0;
};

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
        auto texture = std::make_shared<NullTexture>();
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
