// Picture files made by the tests themselves: PNG through libpng's writer, JPEG through
// libjpeg's compressor, TGA byte by byte.
#pragma once

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace picturetest
{
using Bytes = std::vector<uint8_t>;

// A PNG of the given colour type and bit depth; rows holds the packed rows top to bottom.
struct PngSpec
{
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    Bytes rows;
    bool interlaced = false;
    std::vector<png_color> palette;
    Bytes transparency;                   // tRNS of a palette: one alpha per entry
    int transparentGrey = -1;             // tRNS of a grey picture
    int transparentRgb[3] = {-1, -1, -1}; // tRNS of a colour picture
};

inline PngSpec Png(int width, int height, int colorType, int bitDepth, Bytes rows, bool interlaced = false)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = colorType;
    spec.bitDepth = bitDepth;
    spec.rows = std::move(rows);
    spec.interlaced = interlaced;
    return spec;
}

inline Bytes WritePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()), nullptr);
    png_color_16 grey{};
    grey.gray = png_uint_16(spec.transparentGrey);
    if (spec.transparentGrey >= 0)
        png_set_tRNS(png, info, nullptr, 0, &grey);
    png_color_16 colour{};
    colour.red = png_uint_16(spec.transparentRgb[0]);
    colour.green = png_uint_16(spec.transparentRgb[1]);
    colour.blue = png_uint_16(spec.transparentRgb[2]);
    if (spec.transparentRgb[0] >= 0)
        png_set_tRNS(png, info, nullptr, 0, &colour);
    png_write_info(png, info);
    const size_t pitch = spec.rows.size() / size_t(spec.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.rows.data()) + size_t(y) * pitch);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A JPEG at the best quality; pixels hold components bytes per pixel in the given colour space
// (an Adobe marker is written for CMYK, as other writers do).
inline Bytes WriteJpeg(int width, int height, J_COLOR_SPACE space, int components, const Bytes& pixels)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) + size_t(info.next_scanline) * size_t(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A grey progressive JPEG whose last scan is repeated extraScans times (decoders go through
// every copy again, as they must for any scan).
inline Bytes WriteProgressiveJpeg(int width, int height, int extraScans)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(width), 128);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(buffer, buffer + size);
    std::free(buffer);
    size_t lastScan = 0;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA)
            lastScan = i;
    const Bytes scan(file.begin() + long(lastScan), file.end() - 2);
    file.erase(file.end() - 2, file.end()); // the end marker, put back after the copies
    for (int i = 0; i < extraScans; ++i)
        file.insert(file.end(), scan.begin(), scan.end());
    file.insert(file.end(), {0xFF, 0xD9});
    return file;
}

// A TGA header (no id, colour map as given) followed by body.
struct TgaSpec
{
    uint8_t type = 2;
    int width = 1;
    int height = 1;
    uint8_t pixelBits = 24;
    uint8_t descriptor = 0;
    uint8_t mapType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    Bytes map;
    Bytes body;
};

inline TgaSpec Tga(uint8_t type, int width, int height, uint8_t pixelBits, uint8_t descriptor, Bytes body)
{
    TgaSpec spec;
    spec.type = type;
    spec.width = width;
    spec.height = height;
    spec.pixelBits = pixelBits;
    spec.descriptor = descriptor;
    spec.body = std::move(body);
    return spec;
}

// An 8-bit colour-mapped TGA drawn from the top, with a map of 24-bit entries.
inline TgaSpec MappedTga(int width, int height, Bytes map, Bytes indices)
{
    TgaSpec spec = Tga(1, width, height, 8, 0x20, std::move(indices));
    spec.mapType = 1;
    spec.mapLength = uint16_t(map.size() / 3);
    spec.mapEntryBits = 24;
    spec.map = std::move(map);
    return spec;
}

inline Bytes WriteTga(const TgaSpec& spec)
{
    auto u16 = [](Bytes& b, int v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    Bytes b{0, spec.mapType, spec.type};
    u16(b, spec.mapFirst);
    u16(b, spec.mapLength);
    b.push_back(spec.mapEntryBits);
    u16(b, 0);
    u16(b, 0);
    u16(b, spec.width);
    u16(b, spec.height);
    b.push_back(spec.pixelBits);
    b.push_back(spec.descriptor);
    b.insert(b.end(), spec.map.begin(), spec.map.end());
    b.insert(b.end(), spec.body.begin(), spec.body.end());
    return b;
}
} // namespace picturetest
