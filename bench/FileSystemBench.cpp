// Reading a pack of about a thousand files through the file system, and name lookups that end
// on the disk, in a pack and in the language folder, with the disk provider asking the disk on
// every lookup and with its kept folder listings.
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/FileSystem.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

using namespace Tarnex;

namespace
{
// A working folder with a loose file, a language file and main.pak of 1000 entries.
struct PackFixture
{
    PackFixture()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qmbench-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        dir = tmpl;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        std::mt19937 rng(1);
        for (int i = 0; i < 1000; ++i)
        {
            std::filesystem::path p = std::filesystem::path("src/data") / ("d" + std::to_string(i % 20)) /
                                      ("file" + std::to_string(i) + ".xml");
            std::filesystem::create_directories(p.parent_path());
            size_t size = (i % 10 == 0) ? 200000 + rng() % 100000 : 200 + rng() % 20000;
            std::string text;
            while (text.size() < size)
                text +=
                    "<item name=\"n" + std::to_string(rng() % 5000) + "\" value=\"" + std::to_string(rng()) + "\"/>\n";
            std::ofstream(p, std::ios::binary) << text;
            names.push_back(u"data/d" + Wide(std::to_string(i % 20)) + u"/file" + Wide(std::to_string(i)) + u".xml");
        }
        std::filesystem::create_directories("src/lang/english/data");
        std::ofstream("src/lang/english/data/local.xml") << "<local/>";
        if (std::system("cd src && zip -q -r -X ../main.pak . && cd .. && rm -rf src") != 0)
            std::abort();
        std::filesystem::create_directories("Loose");
        std::ofstream("Loose/File.xml") << "<loose/>";

        uncachedDisk = std::make_shared<POSIXFileProvider>(nullptr, false);
        cachedDisk = std::make_shared<POSIXFileProvider>(nullptr, true);
        fs.SetProvider(uncachedDisk);
        cachedFs.SetProvider(cachedDisk);
        auto s = fs.Open(Path(u"main.pak"), kStreamRead);
        auto pack = std::dynamic_pointer_cast<FileArchive>(
            ZipFileArchiveLoader().Load(FileArchiveLoaderValues(Path(u"main.pak"), ""), s, nullptr));
        if (!pack || !fs.AddProvider(pack) || !cachedFs.AddProvider(pack))
            std::abort();
        fs.SetRoot(Path(u"lang/english"));
        cachedFs.SetRoot(Path(u"lang/english"));
    }
    ~PackFixture()
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    std::filesystem::path dir, previous;
    std::vector<std::u16string> names;
    std::shared_ptr<POSIXFileProvider> uncachedDisk, cachedDisk;
    FileSystem fs;       // asks the disk on every lookup
    FileSystem cachedFs; // answers from the disk's kept folder listings
};

PackFixture& Fixture()
{
    static PackFixture s_fixture;
    return s_fixture;
}

void BM_ReadWholePack(benchmark::State& state)
{
    PackFixture& f = Fixture();
    std::vector<Path> paths(f.names.begin(), f.names.end());
    std::vector<char> buffer;
    int64_t bytes = 0;
    for (auto _ : state)
    {
        for (const Path& p : paths)
        {
            auto s = f.fs.OpenDirect(p, kStreamRead);
            buffer.resize(static_cast<size_t>(s->Size()));
            bytes += static_cast<int64_t>(s->Read(buffer.data(), buffer.size()).value);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadWholePack)->Unit(benchmark::kMillisecond);

// Opens one name again and again; disk_accesses counts the provider's calls to the operating
// system per lookup.
void BM_Lookup(benchmark::State& state, const char16_t* name, bool cached)
{
    PackFixture& f = Fixture();
    FileSystem& fs = cached ? f.cachedFs : f.fs;
    POSIXFileProvider& disk = cached ? *f.cachedDisk : *f.uncachedDisk;
    Path p(name);
    benchmark::DoNotOptimize(fs.Open(p, kStreamRead)); // warm-up: lists the folders once
    const uint64_t before = disk.DiskAccesses();
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.Open(p, kStreamRead));
    state.counters["disk_accesses"] =
        benchmark::Counter(static_cast<double>(disk.DiskAccesses() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Lookup, loose_uncached, u"loose/file.xml", false);
BENCHMARK_CAPTURE(BM_Lookup, loose_cached, u"loose/file.xml", true);
BENCHMARK_CAPTURE(BM_Lookup, packed_uncached, u"data/d3/file3.xml", false);
BENCHMARK_CAPTURE(BM_Lookup, packed_cached, u"data/d3/file3.xml", true);
BENCHMARK_CAPTURE(BM_Lookup, localised_uncached, u"data/local.xml", false);
BENCHMARK_CAPTURE(BM_Lookup, localised_cached, u"data/local.xml", true);

// The lookup alone, without opening the entry: whether a packed name exists.
void BM_Exists(benchmark::State& state, const char16_t* name, bool cached)
{
    PackFixture& f = Fixture();
    FileSystem& fs = cached ? f.cachedFs : f.fs;
    POSIXFileProvider& disk = cached ? *f.cachedDisk : *f.uncachedDisk;
    Path p(name);
    benchmark::DoNotOptimize(fs.Exists(p));
    const uint64_t before = disk.DiskAccesses();
    for (auto _ : state)
        benchmark::DoNotOptimize(fs.Exists(p));
    state.counters["disk_accesses"] =
        benchmark::Counter(static_cast<double>(disk.DiskAccesses() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(BM_Exists, packed_uncached, u"data/d3/file3.xml", false);
BENCHMARK_CAPTURE(BM_Exists, packed_cached, u"data/d3/file3.xml", true);
} // namespace
