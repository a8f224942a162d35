// Save and load of 250,000 twenty-byte cell records through the save-stream primitives and the
// file object, against the same bytes written and read in one piece. The file object runs over a
// stdio-backed engine, so the numbers show the cost of the primitives and of the file object.
#include "core/Color3i.h"
#include "core/FileUtils.h"
#include "framework/engBaseObject.h"
#include "framework/engFile.h"
#include "tests/framework/FakeFileEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
constexpr int kRecords = 250000;
constexpr int kRecordBytes = 20;

std::string TempPath() { return (std::filesystem::temp_directory_path() / "qm-savestream-bench.bin").string(); }

struct EngineScope
{
    FakeFileEngine engine;
    EngineScope() { engSetEngine(&engine); }
    ~EngineScope()
    {
        engSetEngine(nullptr);
        std::remove(TempPath().c_str());
    }
};

void WriteRecords(const std::string& path)
{
    engFile f(path, engFile::kWrite);
    for (int i = 0; i < kRecords; ++i)
    {
        FileUtils::WriteInt(f, i % 500);
        FileUtils::WriteInt(f, i / 500);
        FileUtils::WriteColor(f, i & 255, (i >> 8) & 255, 7);
        FileUtils::WriteInt64(f, 0x100000000ll + i);
    }
    f.Flush();
}

int64_t ReadRecords(const std::string& path)
{
    engFile f(path, engFile::kReadAll);
    int64_t sum = 0;
    for (int i = 0; i < kRecords; ++i)
    {
        int32_t x = 0, y = 0;
        Color3i c;
        uint64_t id = 0;
        FileUtils::ReadInt(f, x);
        FileUtils::ReadInt(f, y);
        FileUtils::ReadColor(f, c);
        FileUtils::ReadId64(f, id);
        sum += x + y + c.r + static_cast<int64_t>(id);
    }
    return sum;
}
} // namespace

static void BM_RecordsThroughPrimitives(benchmark::State& state)
{
    EngineScope scope;
    const std::string path = TempPath();
    for (auto _ : state)
    {
        WriteRecords(path);
        benchmark::DoNotOptimize(ReadRecords(path));
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kRecords) * kRecordBytes * 2);
}
BENCHMARK(BM_RecordsThroughPrimitives)->Unit(benchmark::kMillisecond);

static void BM_WriteOnly(benchmark::State& state)
{
    EngineScope scope;
    for (auto _ : state)
        WriteRecords(TempPath());
}
BENCHMARK(BM_WriteOnly)->Unit(benchmark::kMillisecond);

static void BM_ReadOnly(benchmark::State& state)
{
    EngineScope scope;
    WriteRecords(TempPath());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRecords(TempPath()));
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

static void BM_SameBytesInOnePiece(benchmark::State& state)
{
    EngineScope scope;
    const std::string path = TempPath();
    std::vector<uint8_t> bytes(size_t(kRecords) * kRecordBytes, 0x5A);
    std::vector<uint8_t> back(bytes.size());
    for (auto _ : state)
    {
        {
            engFile f(path, engFile::kWrite);
            f.Write(bytes.data(), static_cast<int>(bytes.size()));
            f.Flush();
        }
        engFile r(path, engFile::kReadAll);
        r.Read(back.data(), static_cast<int>(back.size()));
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()) * 2);
}
BENCHMARK(BM_SameBytesInOnePiece)->Unit(benchmark::kMillisecond);
