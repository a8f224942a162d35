// Loader registration and lookup of the asset cache.
#include "Tarnex/src/Resource/AssetCache.h"

#include <algorithm>

namespace Tarnex
{
// Groups loaders by the asset type each one reports and answers lookups by appending the loaders
// of a type that accept a path, after whatever the caller's list already holds.
bool AssetCache::AddLoader(std::shared_ptr<IAssetLoader> loader)
{
    if (!loader)
        return false;
    auto& list = m_loaders[loader->AssetType()];
    // Compares pointers, so two separate instances of one loader class can both be registered.
    if (std::find(list.begin(), list.end(), loader) != list.end())
        return false;
    list.push_back(std::move(loader));
    return true;
}

void AssetCache::FindLoaders(std::type_index type, std::u16string_view path,
                             std::vector<std::shared_ptr<IAssetLoader>>& out) const
{
    auto it = m_loaders.find(type);
    if (it == m_loaders.end())
        return;
    for (const auto& loader : it->second)
        if (loader->CanLoad(path))
            out.push_back(loader);
}
} // namespace Tarnex
