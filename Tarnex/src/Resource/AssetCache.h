// The registry of asset loaders, by the type of asset they build.
#pragma once

#include "Tarnex/src/Resource/IAssetLoader.h"

#include <map>
#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Tarnex
{
class IFileSystem;

class AssetCache
{
public:
    AssetCache(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<ILogger> logger)
        : m_fileSystem(std::move(fileSystem)), m_logger(std::move(logger))
    {
    }

    // False for an empty loader or one already registered.
    bool AddLoader(std::shared_ptr<IAssetLoader> loader);
    // Appends the loaders of the type that accept the path, in registration order.
    void FindLoaders(std::type_index type, std::u16string_view path,
                     std::vector<std::shared_ptr<IAssetLoader>>& out) const;

    const std::shared_ptr<IFileSystem>& FileSystem() const { return m_fileSystem; }
    const std::shared_ptr<ILogger>& Logger() const { return m_logger; }

private:
    std::shared_ptr<IFileSystem> m_fileSystem;
    std::shared_ptr<ILogger> m_logger;
    std::map<std::type_index, std::vector<std::shared_ptr<IAssetLoader>>> m_loaders;
};
} // namespace Tarnex
