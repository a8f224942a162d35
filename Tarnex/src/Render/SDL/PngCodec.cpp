// PNG reading and writing with libpng. libpng reports errors by a long jump back to the function
// that set it up: no object with a destructor may live in a frame the jump skips, so each such
// function makes its own such objects before its setjmp.
#include "Tarnex/src/Render/SDL/PictureReaders.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

namespace Tarnex::PictureCodec
{
namespace
{
// Reads PNG files into rows of 8-bit channels and writes texture data back out as PNG, both
// through libpng with callbacks over memory. ReadPng drives the decoding: it settles the pixel
// layout and the size, calls the target's Begin once, then alternates Rows and Filled from top to
// bottom. DecodePng runs the same reader with a target that holds the whole picture. A PngContext
// carries the input position, the output vector and the error text between the callbacks and the
// function that owns the setjmp.
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What libpng's callbacks work on: the bytes being read or the block being written, and the
// message of the error that ended the work.
struct PngContext
{
    // Reading uses bytes, size and at, with at never above size; writing uses out alone.
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t at = 0;
    std::vector<uint8_t>* out = nullptr;
    // A fixed array, so keeping the error text needs no allocation; a longer text is cut to 199
    // characters.
    char message[200] = "PNG error";
};

// libpng must not get control back after an error, so this ends in the jump. The text is copied
// into the context first, because the setjmp branch reads it from there.
void PngError(png_structp png, png_const_charp message)
{
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp)
{
    // Warnings name damage that libpng has already worked around (a bad ancillary chunk).
}

void PngRead(png_structp png, png_bytep target, size_t count)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding to at, so a huge count cannot wrap. With size
    // 100 and at 90, a request for 20 exceeds the 10 left and ends the decoding.
    if (count > context->size - context->at)
        png_error(png, "PNG data ends early");
    std::memcpy(target, context->bytes + context->at, count);
    context->at += count;
}

void PngWrite(png_structp png, png_bytep data, size_t count)
{
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    // The failure is only noted inside the handler and raised after it, since a long jump out of a
    // catch block would skip the release of the exception.
    bool grown = true;
    try
    {
        context->out->insert(context->out->end(), data, data + count);
    }
    catch (const std::bad_alloc&)
    {
        grown = false;
    }
    if (!grown)
        png_error(png, "Out of memory while writing a PNG");
}

// The vector has nothing to flush, but libpng given no flush function would fall back to one that
// treats the io pointer as a FILE.
void PngFlush(png_structp) {}

TextureFormat FormatOfChannels(int channels)
{
    switch (channels)
    {
    case 1: return TextureFormat::R8;
    case 2: return TextureFormat::RG8;
    case 3: return TextureFormat::RGB8;
    case 4: return TextureFormat::RGBA8;
    default: return TextureFormat::Unknown;
    }
}
} // namespace

bool LooksLikePng(const uint8_t* bytes, size_t size)
{
    // The size is tested first, so memcmp never reads past a shorter input.
    return size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

namespace
{
// Keeps the whole picture in the decoded image's block, which the reader fills in place.
class WholeImage final : public RowTarget
{
public:
    WholeImage(DecodedImage& out, int maxSide) : m_out(out), m_maxSide(maxSide) {}

    bool Begin(int width, int height, TextureFormat format, std::string& error) override
    {
        return StartImage(width, height, format, m_maxSide, m_out, error);
    }
    // Valid only after Begin has set the height; ReadPng then asks for all rows in one band.
    int BandRows() const override { return m_out.height; }
    uint8_t* Rows(int y, int, std::string&) override
    {
        // Begin already made the block, so this only finds the row: in an RGB8 picture 10 pixels
        // wide, row 2 starts at byte 60.
        return m_out.pixels.get() + size_t(y) * size_t(m_out.width) * size_t(BytesPerPixel(m_out.format));
    }
    void Filled(int, int) override {}

private:
    DecodedImage& m_out;
    int m_maxSide;
};
} // namespace

bool DecodePng(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error)
{
    WholeImage whole(out, maxSide);
    return ReadPng(bytes, size, maxSide, whole, error);
}

// A false result can come after some bands were already delivered, so a target must not take
// Filled as a sign of success.
bool ReadPng(const uint8_t* bytes, size_t size, int maxSide, RowTarget& target, std::string& error)
{
    PngContext context;
    context.bytes = bytes;
    context.size = size;
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        // Serves both failures: no reader at all, or a reader whose info struct could not be made.
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "Out of memory for a PNG reader";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        error = context.message;
        return false;
    }
    png_set_read_fn(png, &context, PngRead);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Eight bits per channel as stored: palettes and small grey depths widened, a transparent
    // colour turned into an alpha channel, 16-bit channels cut to their high byte.
    png_set_expand(png);
    png_set_strip_16(png);
    const int passes = png_set_interlace_handling(png);
    // Brings info up to date with the conversions requested above, so the channel count and row
    // size read next describe the output. A palette picture with transparency now reports four
    // channels and becomes RGBA8.
    png_read_update_info(png, info);
    const TextureFormat format = FormatOfChannels(png_get_channels(png, info));
    const size_t pitch = size_t(width) * size_t(BytesPerPixel(format));
    bool started = false;
    // Rows are placed pitch bytes apart, so libpng's row size must match exactly, or its writes
    // would not fit the target's memory.
    if (format == TextureFormat::Unknown || png_get_rowbytes(png, info) != pitch)
        error = "Unsupported PNG pixel layout";
    else
        started = CheckSize(width, height, maxSide, error) && target.Begin(int(width), int(height), format, error);
    if (!started)
    {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int total = int(height);
    // CheckSize has refused a height of zero, so the clamp's limits are in order, and a band of at
    // least one row keeps the loop moving. A target taking 16 rows gets a 40-row picture as 16, 16
    // and 8.
    const int band = passes > 1 ? total : std::clamp(target.BandRows(), 1, total);
    for (int y = 0; y < total; y += band)
    {
        const int count = std::min(band, total - y);
        uint8_t* block = target.Rows(y, count, error);
        if (!block)
        {
            png_destroy_read_struct(&png, &info, nullptr);
            return false;
        }
        if (passes > 1)
        {
            rows.resize(size_t(count));
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = block + i * pitch;
            png_read_image(png, rows.data());
        }
        else
        {
            // Each call yields the next row of the file, so bands must be read in order, without
            // gaps.
            for (int i = 0; i < count; ++i)
                png_read_row(png, block + size_t(i) * pitch, nullptr);
        }
        target.Filled(y, count);
    }
    // What follows the pixels (text, time, the end marker) is not needed.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool EncodePng(const SDLTextureData& data, std::vector<uint8_t>& out, std::string& error)
{
    const int width = data.GetWidth(), height = data.GetHeight();
    // This refusal and the one for the format return before out is cleared, leaving its earlier
    // contents alone.
    if (width <= 0 || height <= 0)
    {
        error = "empty picture";
        return false;
    }
    int colorType = 0;
    switch (data.GetFormat())
    {
    // Alpha-only data is stored as plain grey, so reading the file back gives R8.
    case TextureFormat::A8:
    case TextureFormat::R8: colorType = PNG_COLOR_TYPE_GRAY; break;
    case TextureFormat::RG8: colorType = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case TextureFormat::RGB8: colorType = PNG_COLOR_TYPE_RGB; break;
    case TextureFormat::RGBA8:
    case TextureFormat::BGRA8: colorType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: error = "unsupported pixel format"; return false;
    }
    out.clear();
    PngContext context;
    context.out = &out;
    // Built before the setjmp, so an error jump does not skip the vector's destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep>(data.GetData()) + y * data.Pitch();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        error = "Out of memory for a PNG writer";
        return false;
    }
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        // Drops the part of the file already written, so a libpng error never leaves a truncated
        // PNG in out.
        out.clear();
        error = context.message;
        return false;
    }
    png_set_write_fn(png, &context, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores red first, so libpng swaps red and blue as it writes; the swap happens in its own
    // row buffer and the texture data stays unchanged.
    if (data.GetFormat() == TextureFormat::BGRA8)
        png_set_bgr(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace Tarnex::PictureCodec
