// Pack reading made by the tools modders use: every entry of a non-solid 7z pack of about 75 MB
// opened in archive order and in shuffled order (the two should cost about the same), every
// entry of a zip of many small files against the unzip command reading the same pack, and the
// last entry of a 4.5 GiB Zip64 pack. The packs are made in a temporary folder at the first run
// and removed at exit; a missing tool skips its benchmark with a message.
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/SzFileArchive.h"
#include "Tarnex/src/IO/Archive/SzFileArchiveLoader.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Tarnex;

namespace
{
bool HasTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct TempFolder
{
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qmbench-pack-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            std::abort();
        path = tmpl;
    }
    ~TempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// Files of a pack to be: every third one XML-like text, the others incompressible bytes, as
// pictures and sounds are; sizes are the least plus a random part below the spread.
struct SampleFiles
{
    int count;
    int folders;
    unsigned seed;
    size_t textSize, textSpread;
    size_t binarySize, binarySpread;
};

// Writes the files under src as data/dN/fileI.bin; their names, in the order written.
std::vector<std::string> WriteSampleFiles(const std::string& src, const SampleFiles& plan)
{
    std::mt19937 rng(plan.seed);
    std::vector<std::string> names;
    for (int i = 0; i < plan.count; ++i)
    {
        const std::string name = "data/d" + std::to_string(i % plan.folders) + "/file" + std::to_string(i) + ".bin";
        std::filesystem::create_directories(std::filesystem::path(src + "/" + name).parent_path());
        std::string bytes;
        if (i % 3 == 0)
        {
            const size_t size = plan.textSize + rng() % plan.textSpread;
            while (bytes.size() < size)
                bytes +=
                    "<item name=\"n" + std::to_string(rng() % 5000) + "\" value=\"" + std::to_string(rng()) + "\"/>\n";
        }
        else
        {
            bytes.resize(plan.binarySize + rng() % plan.binarySpread);
            for (char& c : bytes)
                c = static_cast<char>(rng());
        }
        std::ofstream(src + "/" + name, std::ios::binary) << bytes;
        names.push_back(name);
    }
    return names;
}

std::shared_ptr<IStream> OpenOnDisk(const std::string& file)
{
    static POSIXFileProvider disk(nullptr, false);
    return disk.Open(Path(Utf8ToWideString(file)), kStreamRead);
}

// A non-solid 7z pack of about 75 MB of sample files.
struct SevenZipPack
{
    SevenZipPack()
    {
        if (!HasTool("7zz"))
            return;
        const std::string src = folder.path + "/src";
        WriteSampleFiles(src, {660, 12, 5, 150000, 150000, 100000, 100000});
        file = folder.path + "/pack.7z";
        const std::string list = folder.path + "/list.txt";
        const std::string cmd = "cd '" + src + "' && 7zz a -bd -bso0 -bsp0 -t7z -m0=LZMA2 -mx=5 -ms=off '" + file +
                                "' . >/dev/null && rm -rf '" + src + "' && 7zz l -slt '" + file + "' > '" + list + "'";
        if (std::system(cmd.c_str()) != 0)
        {
            file.clear();
            return;
        }
        // The archive's own order of its files, as the tool lists them.
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Path = data/", 0) == 0 && line.find(".bin") != std::string::npos)
                names.push_back(Path(Utf8ToWideString(line.substr(7))));
    }

    TempFolder folder;
    std::string file;
    std::vector<Path> names;
};

const SevenZipPack& SevenZip()
{
    static SevenZipPack pack;
    return pack;
}

void OpenEveryEntry(benchmark::State& state, bool shuffled)
{
    const SevenZipPack& pack = SevenZip();
    if (pack.file.empty() || pack.names.size() != 660)
    {
        state.SkipWithError("7zz is not installed: no 7z pack to read");
        return;
    }
    std::vector<Path> order = pack.names;
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(11));
    int64_t bytes = 0;
    for (auto _ : state)
    {
        auto archive = std::dynamic_pointer_cast<SzFileArchive>(
            SzFileArchiveLoader().Load(FileArchiveLoaderValues(Path(u"pack.7z"), ""), OpenOnDisk(pack.file), nullptr));
        if (!archive)
        {
            state.SkipWithError("the 7z pack did not mount");
            return;
        }
        for (const Path& name : order)
        {
            auto s = archive->Open(name, kStreamRead);
            if (!s)
            {
                state.SkipWithError("an entry did not open");
                return;
            }
            bytes += s->Size();
        }
        state.counters["restarts"] = archive->RestartCount();
    }
    state.counters["pack_MB"] = static_cast<double>(std::filesystem::file_size(pack.file)) / 1e6;
    state.SetBytesProcessed(bytes);
}

void BM_SevenZipNonSolidArchiveOrder(benchmark::State& state) { OpenEveryEntry(state, false); }
void BM_SevenZipNonSolidShuffledOrder(benchmark::State& state) { OpenEveryEntry(state, true); }
BENCHMARK(BM_SevenZipNonSolidArchiveOrder)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SevenZipNonSolidShuffledOrder)->Unit(benchmark::kMillisecond)->Iterations(3);

// A zip of small sample files as the zip command packs a mod's folder: texts of 4 KB (deflated),
// the rest of 1 to 8 KiB. One pack per entry count.
struct SmallFilesZip
{
    explicit SmallFilesZip(int count)
    {
        if (!HasTool("zip"))
            return;
        const std::string src = folder.path + "/src";
        for (const std::string& name : WriteSampleFiles(src, {count, 10, 7, 4000, 1, 1024, 7168}))
            names.push_back(Path(Utf8ToWideString(name)));
        file = folder.path + "/small.zip";
        const std::string cmd = "cd '" + src + "' && zip -q -r -X '" + file + "' data && rm -rf '" + src + "'";
        if (std::system(cmd.c_str()) != 0)
            file.clear();
    }

    TempFolder folder;
    std::string file;
    std::vector<Path> names;
};

const SmallFilesZip& SmallFiles(int count)
{
    static std::map<int, std::unique_ptr<SmallFilesZip>> s_packs;
    auto& pack = s_packs[count];
    if (!pack)
        pack = std::make_unique<SmallFilesZip>(count);
    return *pack;
}

// Mounts the pack from disk and reads every entry whole; the argument is the entry count.
void BM_ZipPackReadsEveryEntry(benchmark::State& state)
{
    const SmallFilesZip& pack = SmallFiles(static_cast<int>(state.range(0)));
    if (pack.file.empty())
    {
        state.SkipWithError("zip is not installed: no pack to read");
        return;
    }
    int64_t bytes = 0;
    std::vector<char> copy;
    for (auto _ : state)
    {
        auto archive = std::dynamic_pointer_cast<FileArchive>(ZipFileArchiveLoader().Load(
            FileArchiveLoaderValues(Path(u"small.zip"), ""), OpenOnDisk(pack.file), nullptr));
        if (!archive)
        {
            state.SkipWithError("the zip pack did not mount");
            return;
        }
        for (const Path& name : pack.names)
        {
            auto s = archive->Open(name, kStreamRead);
            if (!s)
            {
                state.SkipWithError("an entry did not open");
                return;
            }
            copy.resize(static_cast<size_t>(s->Size()));
            bytes += static_cast<int64_t>(s->Read(copy.data(), copy.size()).value);
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pack.names.size()));
}
BENCHMARK(BM_ZipPackReadsEveryEntry)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: the unzip command writing every entry of the same pack to /dev/null.
void BM_UnzipCommandReadsEveryEntry(benchmark::State& state)
{
    const SmallFilesZip& pack = SmallFiles(static_cast<int>(state.range(0)));
    if (pack.file.empty() || !HasTool("unzip"))
    {
        state.SkipWithError("zip or unzip is not installed");
        return;
    }
    const std::string cmd = "unzip -p '" + pack.file + "' > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError("unzip failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pack.names.size()));
}
BENCHMARK(BM_UnzipCommandReadsEveryEntry)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A stored Zip64 pack of 4.5 GiB made by python's zipfile: three large entries, then a small one
// that starts past 4 GiB, so that only the Zip64 fields locate it.
struct Zip64Pack
{
    static constexpr const char* kLast = "the last entry, past four gibibytes";

    Zip64Pack()
    {
        if (!HasTool("python3"))
            return;
        file = folder.path + "/big.zip";
        const std::string script = "import os, sys, zipfile\n"
                                   "block = os.urandom(1 << 20)\n"
                                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED, allowZip64=True) as z:\n"
                                   "    for name, mib in (('big0.bin', 2047), ('big1.bin', 2047), ('big2.bin', 514)):\n"
                                   "        with z.open(zipfile.ZipInfo(name), 'w', force_zip64=True) as f:\n"
                                   "            for _ in range(mib):\n"
                                   "                f.write(block)\n"
                                   "    z.writestr('last.txt', sys.argv[2])\n";
        std::ofstream(folder.path + "/make.py") << script;
        const std::string cmd = "python3 '" + folder.path + "/make.py' '" + file + "' '" + kLast + "'";
        if (std::system(cmd.c_str()) != 0)
            file.clear();
    }

    TempFolder folder;
    std::string file;
};

void BM_Zip64PackReadsItsLastEntry(benchmark::State& state)
{
    static Zip64Pack pack;
    if (pack.file.empty())
    {
        state.SkipWithError("python3 is not installed: no Zip64 pack to read");
        return;
    }
    for (auto _ : state)
    {
        auto archive = std::dynamic_pointer_cast<FileArchive>(
            ZipFileArchiveLoader().Load(FileArchiveLoaderValues(Path(u"big.zip"), ""), OpenOnDisk(pack.file), nullptr));
        auto s = archive ? archive->Open(Path(u"last.txt"), kStreamRead) : nullptr;
        std::string text(s ? static_cast<size_t>(s->Size()) : 0, '\0');
        if (!s || !s->Read(text.data(), text.size()).ok || text != Zip64Pack::kLast)
        {
            state.SkipWithError("the last entry of the Zip64 pack did not read back");
            return;
        }
        benchmark::DoNotOptimize(text);
    }
    state.counters["pack_GiB"] = static_cast<double>(std::filesystem::file_size(pack.file)) / (1u << 30);
}
BENCHMARK(BM_Zip64PackReadsItsLastEntry)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
