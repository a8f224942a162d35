// Fuzz target: a picture file through the render system's import (PNG, JPEG or TGA decoded into
// BGRA8 texture data, plain and as an alpha mask), as LoadData runs it once the file is read, and
// through the banded decoding that LoadTexture runs, whose bands must come in order and hold
// exactly the whole import's pixels. The plain import's pixels must also be the stored picture's,
// reordered here byte by byte: both imports rewrite RGBA8 pixels where they were decoded.
#include "Tarnex/src/Render/SDL/PictureCodec.h"
#include "Tarnex/src/Render/SDL/SDLTextureData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Checks each band against the whole import's rows.
class BandCheck final : public Tarnex::PictureCodec::Bgra8Bands
{
public:
    explicit BandCheck(const Tarnex::SDLTextureData* whole) : m_whole(whole) {}

    bool Begin(int width, int height, std::string&) override
    {
        if (m_begun || (m_whole && (width != m_whole->GetWidth() || height != m_whole->GetHeight())))
            std::abort();
        m_begun = true;
        m_width = width, m_height = height;
        return true;
    }
    void Band(int y, int count, const uint8_t* pixels) override
    {
        if (!m_begun || y != m_next || count <= 0 || y + count > m_height)
            std::abort();
        const size_t pitch = size_t(m_width) * 4;
        if (m_whole && std::memcmp(pixels, m_whole->GetData() + size_t(y) * pitch, size_t(count) * pitch) != 0)
            std::abort();
        m_next = y + count;
    }
    bool Whole() const { return m_next == m_height; }

private:
    const Tarnex::SDLTextureData* m_whole;
    bool m_begun = false;
    int m_width = 0, m_height = 0, m_next = 0;
};
// Whether data holds the stored picture's pixels as BGRA8 with an opaque alpha where the stored
// layout has none.
bool HoldsStoredPixels(const Tarnex::PictureCodec::DecodedImage& stored, const Tarnex::SDLTextureData& data)
{
    const int channels = Tarnex::BytesPerPixel(stored.format);
    if (data.GetWidth() != stored.width || data.GetHeight() != stored.height || channels < 1 || channels > 4)
        return false;
    const size_t count = size_t(stored.width) * size_t(stored.height);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* in = stored.pixels.get() + i * size_t(channels);
        const uint8_t* out = data.GetData() + i * 4;
        const uint8_t red = in[0], green = channels >= 3 ? in[1] : in[0], blue = channels >= 3 ? in[2] : in[0];
        const uint8_t alpha = channels == 2 ? in[1] : (channels == 4 ? in[3] : 255);
        if (out[0] != blue || out[1] != green || out[2] != red || out[3] != alpha)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A renderer whose largest texture is 4096 pixels wide, as many are; at the largest sizes a
    // picture costs gigabytes by right, which says nothing about the decoders.
    constexpr int kMaxTextureSide = 4096;
    std::string error, bandError;
    for (bool alphaMask : {false, true})
    {
        auto whole = Tarnex::PictureCodec::ImportBgra8(data, size, kMaxTextureSide, alphaMask, error);
        BandCheck check(whole.get());
        const bool banded =
            Tarnex::PictureCodec::DecodeBgra8Bands(data, size, kMaxTextureSide, alphaMask, check, bandError);
        if (banded != (whole != nullptr) || (banded && !check.Whole()) || (!banded && bandError != error))
            std::abort();
        Tarnex::PictureCodec::DecodedImage stored;
        std::string storedError;
        if (!alphaMask && whole &&
            (!Tarnex::PictureCodec::DecodeImage(data, size, kMaxTextureSide, stored, storedError) ||
             !HoldsStoredPixels(stored, *whole)))
            std::abort();
    }
    return 0;
}
