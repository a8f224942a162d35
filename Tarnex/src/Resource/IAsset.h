// Base of every object the asset cache's loaders build from files.
#pragma once

#include <typeindex>
#include <typeinfo>

namespace Tarnex
{
class IAsset
{
public:
    virtual ~IAsset() = default;
    // The asset's class, as the cache keys its loaders.
    virtual std::type_index AssetType() const = 0;
};

class AbstractAsset : public IAsset
{
};

template <class T>
class AbstractAssetT : public AbstractAsset
{
public:
    std::type_index AssetType() const override { return typeid(T); }
};
} // namespace Tarnex
