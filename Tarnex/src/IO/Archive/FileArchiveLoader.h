// Base of the pack loaders: they build a FileArchive from a pack's stream.
#pragma once

#include "Tarnex/src/IO/Archive/FileArchive.h"
#include "Tarnex/src/Resource/IAssetLoader.h"

namespace Tarnex
{
class FileArchiveLoader : public AbstractAssetLoaderT<FileArchive>
{
};
} // namespace Tarnex
