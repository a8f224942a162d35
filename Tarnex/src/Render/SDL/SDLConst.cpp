// The one translation unit that compiles stb_image and stb_image_write.
#include "Tarnex/src/Render/SDL/SDLConst.h"

#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <climits>
#include <cstring>

#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace Tarnex::SDLConst
{
// Turns picture files into raw pixels, and raw pixels into PNG bytes, through the stb libraries.
// Both directions return false with a reason in error when they fail. DecodeImage copies stb's
// buffer into out.pixels and frees it on each path after a successful load; a failed decode leaves
// out as it was. EncodePng hands stb a callback that collects the file in the caller's vector.
bool DecodeImage(const void* bytes, size_t size, DecodedImage& out, std::string& error)
{
    if (!bytes || size == 0)
    {
        error = "no data";
        return false;
    }
    if (size > size_t(INT_MAX))
    {
        error = "picture file too large";
        return false;
    }
    int width = 0, height = 0, channels = 0;
    // The final 0 keeps the file's own channel count, so channels is also the bytes per pixel.
    stbi_uc* pixels =
        stbi_load_from_memory(static_cast<const stbi_uc*>(bytes), int(size), &width, &height, &channels, 0);
    if (!pixels)
    {
        const char* reason = stbi_failure_reason();
        error = reason ? reason : "unknown picture format";
        return false;
    }
    switch (channels)
    {
    case 1: out.format = TextureFormat::R8; break;
    case 2: out.format = TextureFormat::RG8; break;
    case 3: out.format = TextureFormat::RGB8; break;
    case 4: out.format = TextureFormat::RGBA8; break;
    default:
        stbi_image_free(pixels);
        error = "unsupported channel count";
        return false;
    }
    out.width = width;
    out.height = height;
    // Rows are packed without padding: a 3 by 2 RGB8 picture takes 18 bytes.
    const size_t byteCount = size_t(width) * size_t(height) * size_t(channels);
    out.pixels.assign(pixels, pixels + byteCount);
    stbi_image_free(pixels);
    return true;
}

namespace
{
void AppendBytes(void* context, void* data, int size)
{
    // The context is EncodePng's out vector; appending keeps the pieces in order however many
    // calls stb makes.
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size > 0)
        out->insert(out->end(), bytes, bytes + size);
}
} // namespace

bool EncodePng(const SDLTextureData& data, std::vector<uint8_t>& out, std::string& error)
{
    const int width = data.GetWidth(), height = data.GetHeight();
    if (width <= 0 || height <= 0)
    {
        error = "empty picture";
        return false;
    }
    const uint8_t* pixels = data.GetData();
    int channels = data.BytesPerPixel();
    std::vector<uint8_t> swizzled;
    switch (data.GetFormat())
    {
    case TextureFormat::A8:
    case TextureFormat::R8:
    case TextureFormat::RG8:
    case TextureFormat::RGB8:
    case TextureFormat::RGBA8: break;
    case TextureFormat::BGRA8:
    {
        // PNG stores red first, so bytes 0 and 2 of each pixel trade places in a copy, the source
        // being const: 10, 20, 30, 255 becomes 30, 20, 10, 255.
        swizzled.assign(pixels, pixels + data.ByteSize());
        for (size_t i = 0; i + 3 < swizzled.size(); i += 4)
            std::swap(swizzled[i], swizzled[i + 2]);
        pixels = swizzled.data();
        break;
    }
    default: error = "unsupported pixel format"; return false;
    }
    // stb takes the row stride as an int.
    if (data.Pitch() > size_t(INT_MAX))
    {
        error = "picture too wide";
        return false;
    }
    out.clear();
    if (!stbi_write_png_to_func(&AppendBytes, &out, width, height, channels, pixels, int(data.Pitch())))
    {
        // Drops partial output, so a failed encode leaves the vector empty.
        out.clear();
        error = "PNG encoding failed";
        return false;
    }
    return true;
}
} // namespace Tarnex::SDLConst
