// JPEG reading with libjpeg-turbo. libjpeg reports errors by a long jump back to the function that
// set it up: no object with a destructor may live in a frame the jump skips, so that function
// makes its own such objects before its setjmp.
#include "Tarnex/src/Render/SDL/PictureReaders.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

namespace Tarnex::PictureCodec
{
namespace
{
// Every scan of a progressive file is a pass over the whole picture, and nothing in the format
// bounds their number: a file of a hundred kilobytes can ask for thousands of passes (minutes of
// decoding). Files with more scans than libjpeg-turbo's own limit for untrusted input are
// refused; encoders write about ten.
constexpr int kMaxScans = 500;

struct JpegErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    info->err->format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

void JpegProgress(j_common_ptr info)
{
    auto* picture = reinterpret_cast<j_decompress_ptr>(info);
    if (picture->input_scan_number <= kMaxScans)
        return;
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    std::snprintf(manager->message, sizeof manager->message, "JPEG file has more than %d scans", kMaxScans);
    std::longjmp(manager->jump, 1);
}

void JpegOutputMessage(j_common_ptr)
{
    // Warnings name damage the decoder worked around (a file that ends early is finished in grey).
}

// CMYK pixels to RGB. Files with an Adobe marker store the inks inverted, as most writers do.
void CmykRowToRgb(const uint8_t* cmyk, uint8_t* rgb, size_t width, bool inverted)
{
    for (size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3)
    {
        const unsigned k = inverted ? cmyk[3] : 255u - cmyk[3];
        for (int c = 0; c < 3; ++c)
        {
            const unsigned ink = inverted ? cmyk[c] : 255u - cmyk[c];
            rgb[c] = uint8_t((ink * k + 127) / 255);
        }
    }
}
} // namespace

bool LooksLikeJpeg(const uint8_t* bytes, size_t size)
{
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool DecodeJpeg(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error)
{
    jpeg_decompress_struct info{};
    JpegErrorManager manager;
    jpeg_progress_mgr progress{};
    std::vector<uint8_t> inkRow;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = JpegErrorExit;
    manager.base.output_message = JpegOutputMessage;
    if (setjmp(manager.jump))
    {
        jpeg_destroy_decompress(&info);
        error = manager.message;
        return false;
    }
    jpeg_create_decompress(&info);
    progress.progress_monitor = JpegProgress;
    info.progress = &progress;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&info);
        error = "JPEG file holds no picture";
        return false;
    }
    // Grey stays one channel; colour becomes RGB, CMYK through the conversion above.
    const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = grey ? JCS_GRAYSCALE : (inks ? JCS_CMYK : JCS_RGB);
    const TextureFormat format = grey ? TextureFormat::R8 : TextureFormat::RGB8;
    if (!StartImage(info.image_width, info.image_height, format, maxSide, out, error))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const int components = grey ? 1 : (inks ? 4 : 3);
    if (int(info.output_width) != out.width || int(info.output_height) != out.height ||
        info.output_components != components)
    {
        jpeg_destroy_decompress(&info);
        error = "Unsupported JPEG pixel layout";
        return false;
    }
    const size_t pitch = size_t(out.width) * size_t(BytesPerPixel(format));
    if (inks)
        inkRow.resize(size_t(out.width) * 4);
    while (info.output_scanline < info.output_height)
    {
        const size_t y = info.output_scanline;
        uint8_t* target = out.pixels.get() + y * pitch;
        JSAMPROW row = inks ? inkRow.data() : target;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
        {
            jpeg_destroy_decompress(&info);
            error = "JPEG data ends early";
            return false;
        }
        if (inks)
            CmykRowToRgb(inkRow.data(), target, size_t(out.width), info.saw_Adobe_marker);
    }
    // What follows the last scan is not needed.
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace Tarnex::PictureCodec
