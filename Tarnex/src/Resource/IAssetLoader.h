// A loader that builds one kind of asset from an opened file.
#pragma once

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Log/ILogger.h"
#include "Tarnex/src/Resource/IAsset.h"

#include <memory>
#include <string_view>
#include <typeindex>

namespace Tarnex
{
// What a caller hands to a loader besides the file; loaders that need more derive from it.
class AssetLoadValues
{
public:
    virtual ~AssetLoadValues() = default;
};

class IAssetLoader
{
public:
    virtual ~IAssetLoader() = default;
    virtual std::type_index AssetType() const = 0;
    // Whether this loader accepts a file of this name.
    virtual bool CanLoad(std::u16string_view path) const = 0;
    // Builds the asset from the opened file; empty on failure.
    virtual std::shared_ptr<IAsset> Load(const AssetLoadValues& values, const std::shared_ptr<IStream>& stream,
                                         const std::shared_ptr<ILogger>& logger) = 0;
};

class AbstractAssetLoader : public IAssetLoader
{
};

template <class T>
class AbstractAssetLoaderT : public AbstractAssetLoader
{
public:
    std::type_index AssetType() const override { return typeid(T); }
};
} // namespace Tarnex
