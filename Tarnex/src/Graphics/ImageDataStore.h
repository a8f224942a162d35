// Pictures in memory by handle: decoded from picture files (with their alpha masks), made
// empty, copied into one another and written out as files.
#pragma once

#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Render/RenderTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tarnex
{
class IStream;
class ITexture;
class ImageData;
struct GraphicsContext;

class ImageDataStore
{
public:
    explicit ImageDataStore(GraphicsContext& context) : m_context(context) {}

    // The picture file extensions, in the order they are tried.
    static const std::vector<std::u16string>& ImageExtensions();
    // The text as a path without a trailing picture extension.
    static Path ResolveImagePath(std::u16string_view text);

    // The picture of the path combined with its "_"-prefixed alpha mask; null when neither
    // decodes.
    std::shared_ptr<ImageData> LoadData(const Path& path);

    // The picture of the path made straight into a texture with params, when it has no alpha
    // mask: the texture that CreateTexture makes of LoadData(path), with the same messages.
    // False (nothing loaded) when the path has a mask, which LoadData combines with the picture
    // first; otherwise texture holds the texture or null.
    bool LoadTexture(const Path& path, const TextureParams& params, std::shared_ptr<ITexture>& texture);

    // Engine operations, as the engine interface names them.
    int LoadImageData(const char16_t* path);
    int CreateImageData(int width, int height);
    bool AddImageDataRef(int id);
    bool ReleaseImageData(int id);
    uint32_t* GetImageDataPixels(int id);
    void UnlockImageDataPixels(int) {}
    bool GetImageDataSize(int id, int* width, int* height);
    bool CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH);
    bool CopyImageData(int dst, int src, int srcX, int srcY);
    // Writes the picture as a PNG file; false when it was not written whole.
    bool SaveImageData(int id, const char16_t* path);
    int ScreenCapture();

private:
    // The picture file of the path (the path, then the path with each picture extension), or null.
    std::shared_ptr<IStream> OpenPicture(const Path& path);
    // A picture file decoded, or null.
    std::shared_ptr<ImageData> GetImageData(const Path& path, bool alphaMask);
    static Path MaskPath(const Path& path);

    GraphicsContext& m_context;
};
} // namespace Tarnex
