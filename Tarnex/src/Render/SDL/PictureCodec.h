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
