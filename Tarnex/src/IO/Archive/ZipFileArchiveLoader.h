// Builds a zip pack from a pack file's stream.
#pragma once

#include "Tarnex/src/IO/Archive/FileArchiveLoader.h"

namespace Tarnex
{
class ZipFileArchiveLoader : public FileArchiveLoader
{
public:
    // Names ending ".pak" or ".zip", or without an extension.
    bool CanLoad(std::u16string_view path) const override;
    std::shared_ptr<IAsset> Load(const AssetLoadValues& values, const std::shared_ptr<IStream>& stream,
                                 const std::shared_ptr<ILogger>& logger) override;
};
} // namespace Tarnex
