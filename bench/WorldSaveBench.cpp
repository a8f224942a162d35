// Save and load of a 500 x 500 world (the largest grid) with a realistic mix: dirt and stone below
// the horizon with walls behind, open sky above, some water, varied tiles and background records.
// Measured against copying the same number of bytes in memory in the same run: the stream should
// stay within a few times a plain copy. The streams are made once and rewound, as a file object's
// buffer is reused, so that the figures show the world's own work and not the test stream's
// allocations. Each is measured twice: through the test stream, whose every read and write is a
// copy by the stream, and through the streams the game itself uses: a save goes into the save
// buffer, and a load reads a file that the file object holds in memory (which offers its bytes
// in place, as the stream below does).
#include "Source/Game/saves/GameSaveBuffer.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"
#include "tests/support/MemoryByteStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void QuietBench(int, std::string_view) {}

// A file read whole into memory as the file object's memory mode serves it: reads come from a read
// window over the bytes.
class FileInMemory : public IByteStream
{
public:
    explicit FileInMemory(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) { Rewind(); }
    bool IsOpen() const override { return true; }
    bool Read(void* buffer, int size, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        if (size < 0 || m_readEnd - m_readCursor < size)
            return false;
        if (size > 0)
            std::memcpy(buffer, m_readCursor, static_cast<size_t>(size));
        m_readCursor += size;
        if (count)
            *count = size;
        return true;
    }
    bool Write(const void*, int, int* count = nullptr) override
    {
        if (count)
            *count = 0;
        return false;
    }
    int Seek(int offset, int origin) override
    {
        const long base = origin == 0 ? 0 : origin == 1 ? Tell() : static_cast<long>(m_bytes.size());
        const long target = origin == 2 ? base - offset : base + offset;
        if (origin < 0 || origin > 2 || target < 0 || target > static_cast<long>(m_bytes.size()))
            return -1;
        m_readCursor = m_bytes.data() + target;
        return static_cast<int>(target);
    }
    int Tell() override { return static_cast<int>(m_readCursor - m_bytes.data()); }
    void Rewind()
    {
        m_readCursor = m_bytes.data();
        m_readEnd = m_bytes.data() + m_bytes.size();
    }

private:
    std::vector<uint8_t> m_bytes;
};

World& BenchWorld()
{
    static World* s_world = [] {
        auto* engine = new PictureFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietBench);
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        engine->files[u"data/resource_bind.xml"] = "<binds/>";
        std::string blocks = "<blocks>";
        for (int i = 0; i < 40; ++i)
            blocks += "<block name=\"block" + std::to_string(i) + "\"/>";
        engine->files[u"data/blocks.xml"] = blocks + "</blocks>";
        auto* world = new World();
        world->LoadVoduvResources(String("data/voduv_resources.xml"));
        world->LoadBlocks(String("data/blocks.xml"), String(), 0);
        world->Create(World::kMaxSize, World::kMaxSize);
        Random::Seed(7);
        for (int y = 0; y < World::kMaxSize; ++y)
            for (int x = 0; x < World::kMaxSize; ++x)
            {
                WorldCell& c = *world->GetCell(x, y);
                if (y < world->GetHorizonRow())
                {
                    c.flags = 0;
                    continue;
                }
                const int roll = Random::Int(100);
                c.front = roll < 10 ? -1 : static_cast<int16_t>(roll % 40);
                c.back = static_cast<int16_t>(20 + roll % 5);
                c.water = roll < 4 ? 0x1F : 0;
                c.variants = static_cast<uint8_t>(Random::Int(256));
                c.visitTime = roll < 2 ? 12.5f : 0.0f;
            }
        for (int i = 0; i < 100; ++i)
            world->GetBackgroundCell(Random::Int(500), Random::Int(500))->backgroundId = static_cast<int16_t>(i % 7);
        world->ResetAreaProperties();
        return world;
    }();
    return *s_world;
}

std::vector<uint8_t> SavedBytes()
{
    testsupport::MemoryByteStream s;
    BenchWorld().SaveWorld(s);
    return s.Bytes();
}

void BM_WorldSave(benchmark::State& state)
{
    World& world = BenchWorld();
    const size_t size = SavedBytes().size();
    testsupport::MemoryByteStream s{std::vector<uint8_t>(size)};
    for (auto _ : state)
    {
        s.Rewind();
        world.SaveWorld(s);
        benchmark::DoNotOptimize(s.Bytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WorldSave)->Unit(benchmark::kMillisecond);

// The save as the game makes it: into the save buffer, which keeps its memory from one save to the
// next.
void BM_WorldSaveToSaveBuffer(benchmark::State& state)
{
    World& world = BenchWorld();
    GameSaveBuffer buffer;
    for (auto _ : state)
    {
        buffer.Clear();
        world.SaveWorld(buffer);
        benchmark::DoNotOptimize(buffer.Data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.Size()));
}
BENCHMARK(BM_WorldSaveToSaveBuffer)->Unit(benchmark::kMillisecond);

void BM_WorldLoad(benchmark::State& state)
{
    World& source = BenchWorld();
    const std::vector<uint8_t> bytes = SavedBytes();
    World target;
    testsupport::MemoryByteStream s(bytes);
    for (auto _ : state)
    {
        s.Rewind();
        target.ClearContents();
        benchmark::DoNotOptimize(target.LoadWorld(s, &source));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond);

// The load as the game makes it: from a file held in memory.
void BM_WorldLoadFromFileMemory(benchmark::State& state)
{
    World& source = BenchWorld();
    const std::vector<uint8_t> bytes = SavedBytes();
    World target;
    FileInMemory s(bytes);
    for (auto _ : state)
    {
        s.Rewind();
        target.ClearContents();
        benchmark::DoNotOptimize(target.LoadWorld(s, &source));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_WorldLoadFromFileMemory)->Unit(benchmark::kMillisecond);

// A second reference: only making the grid's cells anew (nothing read), which every load does
// before any byte counts; with cells larger in memory than in the file it alone costs more than
// the copy below.
void BM_MakeFreshCells(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(World::kMaxSize) * static_cast<size_t>(World::kMaxSize);
    std::vector<WorldCell> cells;
    cells.reserve(count);
    for (auto _ : state)
    {
        cells.clear();
        cells.resize(count);
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * count * sizeof(WorldCell)));
}
BENCHMARK(BM_MakeFreshCells)->Unit(benchmark::kMillisecond);

// The reference: the same number of bytes copied into a buffer made once.
void BM_CopySameBytes(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = SavedBytes();
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);
} // namespace
