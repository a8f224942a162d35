// Drawable images by handle: made from image data or loaded from picture files and atlas pages,
// with the resolution of a handle to its image that drawing repeats for every quad.
#pragma once

#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Resource/ImageAtlas.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Tarnex
{
class Image;
class ImageData;
class ImageDataStore;
struct GraphicsContext;

class ImageStore
{
public:
    ImageStore(GraphicsContext& context, ImageDataStore& data) : m_context(context), m_data(data) {}

    // The image atlas: its switch and folder (engine states) and the reading of its files.
    void SetAtlasesEnabled(bool on) { m_atlasesEnabled = on; }
    bool AtlasesEnabled() const { return m_atlasesEnabled; }
    void SetAtlasFolder(std::u16string_view folder) { m_atlasFolder = Path(folder); }
    const Path& AtlasFolder() const { return m_atlasFolder; }
    const ImageAtlas& Atlas() const { return m_atlas; }
    // Reads every "*.xml" of the atlas folder, unless atlases are switched off.
    void LoadAtlases();

    // The image of a handle for drawing, or null when the handle names no image. A handle once
    // resolved is remembered until the registry removes an entry, so that the images drawn every
    // frame cost neither a look-up nor a share of the image per quad.
    const Image* Resolve(int id);

    // Engine operations, as the engine interface names them.
    int CreateImage(int imageDataId, int flags);
    int CreateImage(const char16_t* path, int flags);
    bool UpdateImage(int imageId, int imageDataId);
    bool AddImageRef(int id);
    bool ReleaseImage(int id);
    bool GetImageSize(int id, int* width, int* height);
    int GetImageFlags(int id);

private:
    struct Resolved
    {
        int id = -1;
        const Image* image = nullptr;
    };
    // Room of the resolution memory; handles count up, so neighbours take different slots.
    static constexpr size_t kResolvedSlots = 64;

    static TextureParams TextureParamsOf(int flags);
    std::shared_ptr<Image> CreateTextureImage(const ImageData& data, int flags);
    int LoadImageFile(const Path& path, int flags);
    int LoadImageFromAtlas(const Path& path);

    GraphicsContext& m_context;
    ImageDataStore& m_data;

    ImageAtlas m_atlas;
    Path m_atlasFolder{u"gfx_atlas"};
    bool m_atlasesEnabled = true;
    // The image of each atlas page once loaded, by page index; -1 before.
    std::vector<int> m_pageImages;

    std::array<Resolved, kResolvedSlots> m_resolved{};
    uint64_t m_resolvedRemovals = 0;
};
} // namespace Tarnex
