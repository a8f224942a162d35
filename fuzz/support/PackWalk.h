// Shared by the pack fuzz targets: mounts outside bytes as a pack through a pack loader, as
// AddPack does, then lists every folder from the root and reads every entry to its end.
#pragma once

#include "Tarnex/src/IO/Archive/FileArchive.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/FixedMemoryStream.h"
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Log/ProxyLogger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fuzzpack
{
inline void Walk(Tarnex::FileArchive& pack, const Tarnex::Path& folder, int depth)
{
    std::vector<std::u16string> names;
    pack.Enumerate(folder, names);
    for (const std::u16string& name : names)
    {
        const Tarnex::Path path = Tarnex::Path::Join(folder, name);
        const Tarnex::FileStats stats = pack.GetStats(path);
        if (auto s = pack.Open(path, Tarnex::kStreamRead))
        {
            std::vector<uint8_t> bytes(static_cast<size_t>(s->Size()));
            s->Read(bytes.data(), bytes.size());
        }
        if (stats.IsDirectory() && depth < 64)
            Walk(pack, path, depth + 1);
    }
}

// Odd-sized inputs are mounted with a password, so that both the plain and the password paths
// are reached.
template <typename Loader>
void MountAndReadAll(const uint8_t* data, size_t size)
{
    auto stream = std::make_shared<Tarnex::FixedMemoryStream>(
        std::make_shared<Tarnex::VectorData>(std::vector<uint8_t>(data, data + size)));
    auto logger = std::make_shared<Tarnex::ProxyLogger>(u"[fuzz.pak] ", nullptr);
    Tarnex::FileArchiveLoaderValues values(Tarnex::Path(u"fuzz.pak"), size % 2 ? "secret" : "");
    Loader loader;
    auto pack = std::dynamic_pointer_cast<Tarnex::FileArchive>(loader.Load(values, stream, logger));
    if (!pack)
        return;
    Walk(*pack, Tarnex::Path(), 0);
    // A second pass reads from whatever state the first left behind (caches, decoders).
    Walk(*pack, Tarnex::Path(), 0);
}
} // namespace fuzzpack
