// Fuzz target: the manifest of a local workshop item as the offline store reads it from an item's
// folder. An accepted manifest holds an id, paths inside the item's folder and values within their
// limits, and writing it gives a text that reads back as the same manifest.
#include "Tarnex/libs/store/WorkshopManifest.h"
#include "core/PathUtils.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Store::WorkshopManifest manifest;
    std::string error;
    if (!Store::ParseWorkshopManifest(text, manifest, error))
    {
        Check(!error.empty());
        return 0;
    }
    Check(manifest.id != 0);
    Check(PathUtils::IsRelativeInside(manifest.content));
    Check(manifest.preview.empty() || PathUtils::IsRelativeInside(manifest.preview));
    Check(manifest.title.size() <= Store::WorkshopManifest::kMaxTitle);
    Check(manifest.tags.size() <= Store::WorkshopManifest::kMaxTags);
    Store::WorkshopManifest back;
    Check(Store::ParseWorkshopManifest(Store::FormatWorkshopManifest(manifest), back, error));
    Check(back.id == manifest.id && back.title == manifest.title && back.description == manifest.description);
    Check(back.tags == manifest.tags && back.preview == manifest.preview && back.content == manifest.content);
    Check(back.subscribed == manifest.subscribed && back.owner == manifest.owner);
    return 0;
}
