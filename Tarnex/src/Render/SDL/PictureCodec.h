// The render system's picture codec: PNG (libpng), JPEG (libjpeg-turbo) and TGA (our own bounded
// reader) decoded into the stored pixel format, PNG written back, and the adapter that writes an
// encoded file to an engine stream.
#pragma once

#include "Tarnex/src/Render/RenderTypes.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarnex
{
class IStream;
class SDLTextureData;

namespace PictureCodec
{
// A picture as the file stores it: one of R8, RG8, RGB8 or RGBA8, rows top to bottom without
// padding. The pixel block is left uninitialised until the decoder fills it, so a file that
// declares a large picture and then ends early costs no more memory than the rows it holds.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    TextureFormat format = TextureFormat::Unknown;
    PixelBlock pixels;

    size_t ByteSize() const { return size_t(width) * size_t(height) * size_t(BytesPerPixel(format)); }
};

// Decodes a PNG, JPEG or TGA file held in memory. The header is read first: a picture wider or
// higher than maxSide pixels is refused before any pixel is decoded. On failure error holds the
// reason.
bool DecodeImage(const void* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error);

// Decodes as above and converts the stored format into new BGRA8 texture data. With alphaMask
// the picture becomes white and its brightness (the grey value, or the mean of red, green and
// blue) becomes the alpha; a stored alpha is dropped, except from grey-and-alpha pictures, which
// keep theirs. Null with error set on failure.
std::shared_ptr<SDLTextureData> ImportBgra8(const void* bytes, size_t size, int maxSide, bool alphaMask,
                                            std::string& error);

// Takes a picture in BGRA8, as ImportBgra8 makes it, a band of rows at a time.
class Bgra8Bands
{
public:
    virtual ~Bgra8Bands() = default;
    // Once, with the picture's size, before any band; false (error set) ends the decoding.
    virtual bool Begin(int width, int height, std::string& error) = 0;
    // Rows [y, y + count) of the picture, width x 4 bytes each without padding, top to bottom.
    virtual void Band(int y, int count, const uint8_t* pixels) = 0;
};

// Decodes as ImportBgra8 does, with the same pixels and the same errors, but hands the picture
// over in bands of a few rows that stay in the processor's cache instead of one new block: a
// large picture goes straight where it is kept (a texture). A PNG is decoded band by band;
// JPEG and TGA files and interlaced PNGs are decoded whole first. False with error set when the
// picture does not decode, which can be after some bands.
bool DecodeBgra8Bands(const void* bytes, size_t size, int maxSide, bool alphaMask, Bgra8Bands& target,
                      std::string& error);

// Encodes the data as an 8-bit PNG (BGRA8 is written as RGBA). On failure error holds the reason.
bool EncodePng(const SDLTextureData& data, std::vector<uint8_t>& out, std::string& error);

// Lets the PNG encoder's output go to an engine stream.
class StreamWriter
{
public:
    explicit StreamWriter(std::shared_ptr<IStream> stream) : m_stream(std::move(stream)) {}
    // The count the stream reports written, or 0 when it reports failure.
    int32_t Write(const void* data, int32_t size);

private:
    std::shared_ptr<IStream> m_stream;
};
} // namespace PictureCodec
} // namespace Tarnex
