// The picture codec's entry: recognises the file format by its content and checks the size.
#include "Tarnex/src/Render/SDL/PictureCodec.h"

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Render/SDL/PictureReaders.h"

#include <new>

namespace Tarnex::PictureCodec
{
bool CheckSize(int64_t width, int64_t height, int maxSide, std::string& error)
{
    if (width <= 0 || height <= 0)
    {
        error = "Picture has no pixels";
        return false;
    }
    if (width > maxSide || height > maxSide)
    {
        error = "Picture of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is larger than the maximum texture size " + std::to_string(maxSide);
        return false;
    }
    return true;
}

bool StartImage(int64_t width, int64_t height, TextureFormat format, int maxSide, DecodedImage& out,
                std::string& error)
{
    if (!CheckSize(width, height, maxSide, error))
        return false;
    out.width = int(width);
    out.height = int(height);
    out.format = format;
    out.pixels.reset(new (std::nothrow) uint8_t[out.ByteSize()]);
    if (!out.pixels)
    {
        error = "Out of memory for a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels";
        return false;
    }
    return true;
}

bool DecodeImage(const void* bytes, size_t size, int maxSide, DecodedImage& out, std::string& error)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    out = DecodedImage{};
    bool ok = false;
    if (!data || size == 0)
        error = "No picture data";
    else if (LooksLikePng(data, size))
        ok = DecodePng(data, size, maxSide, out, error);
    else if (LooksLikeJpeg(data, size))
        ok = DecodeJpeg(data, size, maxSide, out, error);
    else if (LooksLikeTga(data, size))
        ok = DecodeTga(data, size, maxSide, out, error);
    else
        error = "Unknown picture format";
    if (!ok)
        out = DecodedImage{};
    return ok;
}

int32_t StreamWriter::Write(const void* data, int32_t size)
{
    if (!m_stream || !data || size <= 0)
        return 0;
    const StreamResult written = m_stream->Write(data, uint64_t(size));
    return written.ok ? int32_t(written.value) : 0;
}
} // namespace Tarnex::PictureCodec
