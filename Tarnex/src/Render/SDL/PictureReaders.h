// The picture codec's readers of each file format, and the size check they share.
#pragma once

#include "Tarnex/src/Render/SDL/PictureCodec.h"

namespace Tarnex::PictureCodec
{
bool LooksLikePng(const uint8_t* bytes, size_t size);
bool LooksLikeJpeg(const uint8_t* bytes, size_t size);
// TGA files carry no signature: their header fields must hold values a TGA writer makes.
bool LooksLikeTga(const uint8_t* bytes, size_t size);

bool DecodePng(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);
bool DecodeJpeg(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);
bool DecodeTga(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);

// False with error set for an empty picture or one wider or higher than maxSide.
bool CheckSize(int64_t width, int64_t height, int maxSide, std::string& error);
// Sets out's size and format and makes its pixel block, after checking the size against
// maxSide; false with error set for an empty or too large picture or when memory runs out.
bool StartImage(int64_t width, int64_t height, TextureFormat format, int maxSide, DecodedImage& out,
                std::string& error);
} // namespace Tarnex::PictureCodec
