// Pixel edits of CPU pictures: clipped block copies and alpha masks.
#include "Tarnex/src/Graphics/ImageData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Tarnex
{
namespace
{
// Moves the start of a span forward until both its ends are at or past 0, shortening it.
void ClipLow(int64_t& dst, int64_t& src, int64_t& length)
{
    const int64_t shift = std::max<int64_t>({0, -dst, -src});
    dst += shift;
    src += shift;
    length -= shift;
}
} // namespace

bool ImageData::CopyRect(const ImageData& source, int srcX, int srcY, int dstX, int dstY, int w, int h)
{
    if (!m_data || !source.m_data)
        return false;
    const TextureFormat format = m_data->GetFormat();
    if (format != source.m_data->GetFormat())
        return false;
    const int64_t bpp = BytesPerPixel(format);
    if (bpp == 0)
        return false;

    int64_t sx = srcX, sy = srcY, dx = dstX, dy = dstY, cw = w, ch = h;
    ClipLow(dx, sx, cw);
    ClipLow(dy, sy, ch);
    cw = std::min({cw, int64_t(Width()) - dx, int64_t(source.Width()) - sx});
    ch = std::min({ch, int64_t(Height()) - dy, int64_t(source.Height()) - sy});
    if (cw <= 0 || ch <= 0)
        return true;

    const int64_t dstStride = int64_t(Width()) * bpp;
    const int64_t srcStride = int64_t(source.Width()) * bpp;
    uint8_t* dst = m_data->GetData();
    const uint8_t* src = source.m_data->GetData();
    // A picture copied onto itself with the block moving down is copied from the bottom row up,
    // so that no row is overwritten before it has been read; memmove covers overlap in a row.
    const bool upwards = dst == src && dy > sy;
    for (int64_t i = 0; i < ch; ++i)
    {
        const int64_t row = upwards ? ch - 1 - i : i;
        std::memmove(dst + (dy + row) * dstStride + dx * bpp, src + (sy + row) * srcStride + sx * bpp,
                     size_t(cw * bpp));
    }
    return true;
}

bool ImageData::ApplyAlphaMask(const ImageData& mask)
{
    if (!m_data || !mask.m_data || Width() != mask.Width() || Height() != mask.Height())
        return false;
    if (m_data->GetFormat() != TextureFormat::BGRA8 || mask.m_data->GetFormat() != TextureFormat::BGRA8)
        return false;
    uint8_t* dst = m_data->GetData();
    const uint8_t* src = mask.m_data->GetData();
    const size_t pixels = size_t(Width()) * size_t(Height());
    for (size_t i = 0; i < pixels; ++i)
        dst[i * 4 + 3] = src[i * 4 + 3];
    return true;
}
} // namespace Tarnex
