// Picture decoding and PNG encoding for the SDL render system (stb_image and stb_image_write).
#pragma once

#include "Tarnex/src/Render/RenderTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tarnex
{
class SDLTextureData;

namespace SDLConst
{
// A picture as the file stores it: one of A8 (never produced), R8, RG8, RGB8 or RGBA8.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::Unknown;
    std::vector<uint8_t> pixels;
};

// Decodes PNG, JPEG, TGA, BMP and the other formats stb_image reads. On failure error holds the
// decoder's reason.
bool DecodeImage(const void* bytes, size_t size, DecodedImage& out, std::string& error);

// Encodes the data as PNG (BGRA8 is written as RGBA). On failure error holds the reason.
bool EncodePng(const SDLTextureData& data, std::vector<uint8_t>& out, std::string& error);
} // namespace SDLConst
} // namespace Tarnex
