// The picture codec's readers of each file format, and the size check they share.
#pragma once

#include "Tarnex/src/Render/SDL/PictureCodec.h"

namespace Tarnex::PictureCodec
{
bool LooksLikePng(const uint8_t* bytes, size_t size);
bool LooksLikeJpeg(const uint8_t* bytes, size_t size);
// TGA files carry no signature: their header fields must hold values a TGA writer makes.
bool LooksLikeTga(const uint8_t* bytes, size_t size);

// Where a reader puts the rows of a picture in its stored format (DecodedImage's formats).
class RowTarget
{
public:
    virtual ~RowTarget() = default;
    // Once, with the picture's size (checked against maxSide) and format, before any rows; false
    // (error set) ends the decoding.
    virtual bool Begin(int width, int height, TextureFormat format, std::string& error) = 0;
    // How many rows the target takes at a time; the reader may ask for fewer or, when it must
    // have the whole picture at once, for all.
    virtual int BandRows() const = 0;
    // Memory for rows [y, y + count), width x bytes per pixel bytes each without padding; null
    // (error set) when there is none.
    virtual uint8_t* Rows(int y, int count, std::string& error) = 0;
    // The rows the last Rows gave are filled.
    virtual void Filled(int y, int count) = 0;
};

bool DecodePng(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);
// Decodes a PNG into the target's rows: a band at a time, or the whole picture at once when it is
// interlaced (its passes go over every row).
bool ReadPng(const uint8_t* bytes, size_t size, int maxSide, RowTarget& target, std::string& error);
bool DecodeJpeg(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);
bool DecodeTga(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);

// False with error set for an empty picture or one wider or higher than maxSide.
bool CheckSize(int64_t width, int64_t height, int maxSide, std::string& error);
// Rewrites count RGBA8 pixels as BGRA8 where they are.
void SwapRedAndBlue(uint8_t* pixels, size_t count);
// Rewrites count pixels of a stored format as BGRA8, as ImportBgra8 does (see there).
void ToBgra8(TextureFormat format, bool alphaMask, const uint8_t* in, uint8_t* out, size_t count);
// Sets out's size and format and makes its pixel block, after checking the size against
// maxSide; false with error set for an empty or too large picture or when memory runs out.
bool StartImage(int64_t width, int64_t height, TextureFormat format, int maxSide, DecodedImage& out,
                std::string& error);
} // namespace Tarnex::PictureCodec
