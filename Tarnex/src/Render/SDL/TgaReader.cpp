// TGA reading of our own: every count and size in the file is checked against the bytes that
// are there before it is used, and the picture's size before its pixels are made.
#include "Tarnex/src/Render/SDL/PictureReaders.h"

#include <algorithm>
#include <cstring>

namespace Tarnex::PictureCodec
{
namespace
{
constexpr size_t kHeaderBytes = 18;
constexpr size_t kMaxPacketPixels = 128;

enum TgaType : uint8_t
{
    kTgaMapped = 1,
    kTgaColour = 2,
    kTgaGrey = 3,
    kTgaRle = 8, // added to the three above
};

struct TgaHeader
{
    size_t idLength = 0;
    bool hasMap = false;
    int type = 0; // without the RLE bit
    bool rle = false;
    int mapFirst = 0;
    int mapLength = 0;
    int mapEntryBits = 0;
    int width = 0;
    int height = 0;
    int pixelBits = 0;
    bool rightToLeft = false;
    bool topToBottom = false;
};

int U16(const uint8_t* p) { return p[0] | p[1] << 8; }

TgaHeader ReadHeader(const uint8_t* p)
{
    TgaHeader h;
    h.idLength = p[0];
    h.hasMap = p[1] == 1;
    h.type = p[2] & ~kTgaRle;
    h.rle = (p[2] & kTgaRle) != 0;
    h.mapFirst = U16(p + 3);
    h.mapLength = U16(p + 5);
    h.mapEntryBits = p[7];
    h.width = U16(p + 12);
    h.height = U16(p + 14);
    h.pixelBits = p[16];
    h.rightToLeft = (p[17] & 0x10) != 0;
    h.topToBottom = (p[17] & 0x20) != 0;
    return h;
}

bool ValidColourBits(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// The stored layout of one pixel value (or colour-map entry) and the format it becomes.
TextureFormat FormatOf(int bits, bool grey)
{
    if (grey)
        return bits == 8 ? TextureFormat::R8 : TextureFormat::RG8;
    if (bits == 8)
        return TextureFormat::R8;
    return bits == 32 ? TextureFormat::RGBA8 : TextureFormat::RGB8;
}

// Converts one stored value (blue first, as TGA stores colour) into the output format.
void PutValue(const uint8_t* in, int bits, bool grey, uint8_t* out)
{
    if (grey || bits == 8)
    {
        out[0] = in[0];
        if (bits == 16)
            out[1] = in[1];
        return;
    }
    if (bits == 15 || bits == 16)
    {
        const int v = U16(in);
        out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        out[2] = uint8_t((v & 31) * 255 / 31);
        return;
    }
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if (bits == 32)
        out[3] = in[3];
}
} // namespace

bool LooksLikeTga(const uint8_t* bytes, size_t size)
{
    if (size < kHeaderBytes || bytes[1] > 1)
        return false;
    const TgaHeader h = ReadHeader(bytes);
    if ((bytes[2] & ~(kTgaRle | 3)) != 0 || h.type == 0 || h.width == 0 || h.height == 0)
        return false;
    switch (h.type)
    {
    case kTgaMapped:
        return h.hasMap && (h.mapEntryBits == 8 || ValidColourBits(h.mapEntryBits)) &&
               (h.pixelBits == 8 || h.pixelBits == 16);
    case kTgaColour: return ValidColourBits(h.pixelBits);
    case kTgaGrey: return h.pixelBits == 8 || h.pixelBits == 16;
    default: return false;
    }
}

bool DecodeTga(const uint8_t* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error)
{
    if (!LooksLikeTga(bytes, size))
    {
        error = "Damaged TGA header";
        return false;
    }
    const TgaHeader h = ReadHeader(bytes);
    const bool mapped = h.type == kTgaMapped;
    const bool grey = h.type == kTgaGrey;
    const size_t valueBytes = size_t(h.pixelBits + 7) / 8;
    const size_t mapEntryBytes = size_t(h.mapEntryBits + 7) / 8;
    size_t at = kHeaderBytes + h.idLength;
    // A colour map may be present for any type; only mapped pictures use it.
    const size_t mapBytes = h.hasMap ? size_t(h.mapLength) * mapEntryBytes : 0;
    if (at > size || mapBytes > size - at)
    {
        error = "TGA data ends early";
        return false;
    }
    const uint8_t* map = bytes + at;
    at += mapBytes;

    // The fewest bytes that can hold every pixel: all of them stored, or in runs of 128.
    const size_t pixelCount = size_t(h.width) * size_t(h.height);
    const size_t leastBytes =
        h.rle ? (pixelCount + kMaxPacketPixels - 1) / kMaxPacketPixels * (1 + valueBytes) : pixelCount * valueBytes;
    const TextureFormat format = mapped ? FormatOf(h.mapEntryBits, false) : FormatOf(h.pixelBits, grey);
    if (!CheckSize(h.width, h.height, maxSide, error))
        return false;
    if (leastBytes > size - at)
    {
        error = "TGA data ends early";
        return false;
    }
    if (!StartImage(h.width, h.height, format, maxSide, out, error))
        return false;

    const size_t outBytes = size_t(BytesPerPixel(format));
    uint8_t* pixels = out.pixels.get();
    // Pixels in file order; rows and columns are put in place afterwards.
    auto putPixel = [&](const uint8_t* in, size_t index) {
        if (!mapped)
        {
            PutValue(in, h.pixelBits, grey, pixels + index * outBytes);
            return true;
        }
        const int entry = (h.pixelBits == 16 ? U16(in) : in[0]) - h.mapFirst;
        if (entry < 0 || entry >= h.mapLength)
            return false;
        PutValue(map + size_t(entry) * mapEntryBytes, h.mapEntryBits, false, pixels + index * outBytes);
        return true;
    };
    size_t done = 0;
    while (done < pixelCount)
    {
        size_t count = pixelCount - done;
        bool run = false;
        if (h.rle)
        {
            if (at >= size)
                break;
            run = (bytes[at] & 0x80) != 0;
            count = std::min(count, size_t(bytes[at] & 0x7F) + 1);
            ++at;
        }
        const size_t storedValues = run ? 1 : count;
        if (storedValues * valueBytes > size - at)
            break;
        for (size_t i = 0; i < count; ++i)
        {
            if (!putPixel(bytes + at + (run ? 0 : i * valueBytes), done + i))
            {
                error = "TGA colour index outside its colour map";
                return false;
            }
        }
        at += storedValues * valueBytes;
        done += count;
    }
    if (done < pixelCount)
    {
        error = "TGA data ends early";
        return false;
    }

    // Rows are stored bottom to top unless the descriptor says otherwise, columns left to right.
    const size_t pitch = size_t(h.width) * outBytes;
    if (!h.topToBottom)
    {
        for (size_t top = 0, bottom = size_t(h.height) - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels + top * pitch, pixels + (top + 1) * pitch, pixels + bottom * pitch);
    }
    if (h.rightToLeft)
    {
        for (size_t y = 0; y < size_t(h.height); ++y)
        {
            uint8_t* row = pixels + y * pitch;
            for (size_t left = 0, right = size_t(h.width) - 1; left < right; ++left, --right)
                std::swap_ranges(row + left * outBytes, row + (left + 1) * outBytes, row + right * outBytes);
        }
    }
    return true;
}
} // namespace Tarnex::PictureCodec
