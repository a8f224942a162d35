// A texture atlas: pictures (pages) holding many packed pictures (regions), read from the
// runtime's text atlas format (see README.md).
#pragma once

#include "Tarnex/libs/skeleton/SkeletonTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Skel
{
struct AtlasPage
{
    std::string name; // the picture's path, relative to the atlas's folder
    int width = 0, height = 0;
    std::shared_ptr<void> rendererObject; // set by the texture loader
};

struct AtlasRegion
{
    std::string name;
    AtlasPage* page = nullptr;
    // The rectangle the region takes on its page, in pixels from the page's top-left corner.
    int x = 0, y = 0, packedWidth = 0, packedHeight = 0;
    // Stored turned 90 degrees clockwise: the picture's width runs down the page.
    bool rotate = false;
    // The picture's own size (packed, before turning) and its texture coordinates on the page.
    int width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // The size before transparent edges were trimmed, and where the trimmed picture sits in it
    // (from its bottom-left corner).
    int originalWidth = 0, originalHeight = 0;
    int offsetX = 0, offsetY = 0;
};

class Atlas
{
public:
    // Reads atlas text. Each page picture is loaded from folder + "/" + its name (its name alone
    // when folder is empty) through textureLoader, which may be empty: then pages keep the size
    // the text gives them. A page whose picture fails to load stays without renderer object.
    // Null, with error set, for text that is not a valid atlas.
    static std::shared_ptr<Atlas> Parse(std::string_view text, const std::string& folder,
                                        const TextureLoader& textureLoader, std::string& error);
    // Reads the atlas file through fileReader; its pages lie in the file's folder.
    static std::shared_ptr<Atlas> ReadFile(const std::string& path, const FileReader& fileReader,
                                           const TextureLoader& textureLoader, std::string& error);

    const std::vector<std::unique_ptr<AtlasPage>>& GetPages() const { return m_pages; }
    const std::vector<AtlasRegion>& GetRegions() const { return m_regions; }
    // The region of that exact name; null when there is none.
    const AtlasRegion* FindRegion(std::string_view name) const;

private:
    Atlas() = default;

    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };

    std::vector<std::unique_ptr<AtlasPage>> m_pages;
    std::vector<AtlasRegion> m_regions;
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> m_regionIndex;
};
} // namespace Skel
