// A picture in CPU memory by handle: BGRA8 texture data that the application can edit, copy
// and save, and that images and cursors are made from.
#pragma once

#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Resource/IEngineResource.h"

#include <memory>

namespace Tarnex
{
class ImageData final : public AbstractEngineResourceT<kResourceImageData>
{
public:
    explicit ImageData(std::shared_ptr<ITextureData> data) : m_data(std::move(data)) {}

    const std::shared_ptr<ITextureData>& Data() const { return m_data; }
    int Width() const { return m_data ? m_data->GetWidth() : 0; }
    int Height() const { return m_data ? m_data->GetHeight() : 0; }
    uint32_t* Pixels() const { return m_data ? reinterpret_cast<uint32_t*>(m_data->GetData()) : nullptr; }

    // Copies a w x h block from source at (srcX, srcY) to this picture at (dstX, dstY). The block
    // is cut to what lies inside both pictures, so no byte outside either is touched. False when
    // the pixel formats differ; an empty block copies nothing and answers true.
    bool CopyRect(const ImageData& source, int srcX, int srcY, int dstX, int dstY, int w, int h);

    // Replaces the alpha of every pixel with the mask's alpha, keeping red, green and blue.
    // False (nothing changed) when the sizes or formats differ.
    bool ApplyAlphaMask(const ImageData& mask);

private:
    std::shared_ptr<ITextureData> m_data;
};
} // namespace Tarnex
