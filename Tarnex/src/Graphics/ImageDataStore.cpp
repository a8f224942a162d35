// Image data: decoding, creation, copies and saving.
#include "Tarnex/src/Graphics/ImageDataStore.h"

#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/GraphicsHelpers.h"
#include "Tarnex/src/Graphics/ImageData.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/ITextureData.h"
#include "Tarnex/src/Resource/ResourceDB.h"

namespace Tarnex
{
// Turns picture files into CPU pictures or textures, and lets callers create, count, read, copy
// and save those pictures by integer id. Loading runs from a path through OpenPicture to a stream,
// then to the render system's decoder; the id-based operations look the picture up in the resource
// database and leave pixel work to ImageData. A picture may have a companion mask file, which
// LoadData merges into its alpha and LoadTexture only checks for. All of it works on the shared
// graphics context, whose services may be null, in which case an operation fails instead of
// dereferencing them.
const std::vector<std::u16string>& ImageDataStore::ImageExtensions()
{
    static const std::vector<std::u16string> extensions = {u".png", u".jpg", u".tga"};
    return extensions;
}

// Strips a known extension so that OpenPicture, which searches with the same list, gets a bare
// name. The loaders that take a Path do not do this themselves.
Path ImageDataStore::ResolveImagePath(std::u16string_view text)
{
    Path path(text);
    Path::StripSuffix(path, ImageExtensions());
    return path;
}

std::shared_ptr<IStream> ImageDataStore::OpenPicture(const Path& path)
{
    if (!m_context.fileSystem || path.IsEmpty())
        return nullptr;
    return EngineFileOps::OpenWithExtensions(*m_context.fileSystem, path, ImageExtensions(), kStreamRead);
}

std::shared_ptr<ImageData> ImageDataStore::GetImageData(const Path& path, bool alphaMask)
{
    std::shared_ptr<IStream> stream = OpenPicture(path);
    // A file that does not open gives null without a log line, so LoadData can probe for an
    // optional mask quietly. Only a file that opens but yields no picture is logged below.
    if (!stream)
        return nullptr;

    std::shared_ptr<ITextureData> data;
    // An empty stream, or one that cannot be rewound, skips the decoder and ends in the same error
    // as a failed decode.
    if (m_context.renderSystem && stream->Size() > 0 && stream->SetPosition(0))
        data = m_context.renderSystem->LoadData(stream, alphaMask);
    if (!data)
    {
        LogOperation(m_context.logger.get(), kLogError, "get_image_data",
                     u"Failed to load image data from '" + path.Text() + u"'");
        return nullptr;
    }
    return std::make_shared<ImageData>(std::move(data));
}

// Puts an underscore before the file name and keeps the folder: art/hero gives art/_hero.
Path ImageDataStore::MaskPath(const Path& path)
{
    Path maskPath = path;
    Path::ReplaceFileName(maskPath, u"_" + Path::FileName(path));
    return maskPath;
}

std::shared_ptr<ImageData> ImageDataStore::LoadData(const Path& path)
{
    std::shared_ptr<ImageData> picture = GetImageData(path, false);
    std::shared_ptr<ImageData> mask = GetImageData(MaskPath(path), true);
    if (!mask)
        return picture;
    // With no picture of its own, the mask is returned as the result.
    if (!picture)
        return mask;
    // A mask of another size or format changes nothing, so the picture keeps its own alpha and is
    // still returned.
    if (!picture->ApplyAlphaMask(*mask))
        LogAtSource(m_context.logger.get(), kLogError,
                    u"load_data() Can't set alpha mask for image '" + path.Text() + u"'");
    return picture;
}

// False means a mask exists and the caller must go through LoadData instead. True means the
// request is settled here, even when texture is null because the file is missing or did not
// decode.
bool ImageDataStore::LoadTexture(const Path& path, const TextureParams& params, std::shared_ptr<ITexture>& texture)
{
    texture = nullptr;
    // A mask file that opens is one LoadData would decode: that picture takes the long way.
    if (OpenPicture(MaskPath(path)))
        return false;
    std::shared_ptr<IStream> stream = OpenPicture(path);
    if (!stream)
        return true;
    bool decoded = false;
    if (m_context.renderSystem && stream->Size() > 0 && stream->SetPosition(0))
        texture = m_context.renderSystem->LoadTexture(stream, params, decoded);
    // The test is on decoded, not on texture, so a picture that decoded but gave no texture is not
    // reported as a decoding failure.
    if (!decoded)
        LogOperation(m_context.logger.get(), kLogError, "get_image_data",
                     u"Failed to load image data from '" + path.Text() + u"'");
    return true;
}

int ImageDataStore::LoadImageData(const char16_t* path)
{
    if (!path)
    {
        LogNullArgument(m_context.logger.get(), "LoadImageData", "wcs");
        return ResourceDB::kNoResource;
    }
    const Path resolved = ResolveImagePath(path);
    // Only the picture itself is read here; a mask file beside it is not applied.
    std::shared_ptr<ImageData> data = GetImageData(resolved, false);
    if (!data || !m_context.resources)
        return ResourceDB::kNoResource;
    data->SetName(resolved.Text());
    return m_context.resources->Register(std::move(data), resolved.Text(), 0, ResourceDB::kNoResource);
}

int ImageDataStore::CreateImageData(int width, int height)
{
    if (width <= 0 || height <= 0)
    {
        LogOperation(m_context.logger.get(), kLogError, "CreateImageData", u"Arguments 'w, h' is invalid");
        return ResourceDB::kNoResource;
    }
    if (!m_context.renderSystem || !m_context.resources)
        return ResourceDB::kNoResource;
    std::shared_ptr<ITextureData> texture = m_context.renderSystem->CreateData(width, height);
    if (!texture)
        return ResourceDB::kNoResource;
    auto data = std::make_shared<ImageData>(std::move(texture));
    data->SetName(u"Custom " + SizeText(width, height));
    return m_context.resources->Register(std::move(data), u"", 0, ResourceDB::kNoResource);
}

bool ImageDataStore::AddImageDataRef(int id)
{
    const auto& resources = m_context.resources;
    // The type check comes first, so an id of another kind of resource never has its count
    // changed.
    return resources && resources->IsType(id, kResourceImageData) && resources->AddRef(id);
}

bool ImageDataStore::ReleaseImageData(int id)
{
    const auto& resources = m_context.resources;
    return resources && resources->IsType(id, kResourceImageData) && resources->Release(id);
}

// The pointer goes straight into the picture's own memory and does not keep it alive, so it must
// not be used once the picture is gone.
uint32_t* ImageDataStore::GetImageDataPixels(int id)
{
    std::shared_ptr<ImageData> data = m_context.resources ? m_context.resources->GetAs<ImageData>(id) : nullptr;
    return data ? data->Pixels() : nullptr;
}

bool ImageDataStore::GetImageDataSize(int id, int* width, int* height)
{
    std::shared_ptr<ImageData> data = m_context.resources ? m_context.resources->GetAs<ImageData>(id) : nullptr;
    if (!data)
        return false;
    // Either output may be null when the caller wants one dimension; on failure neither is
    // written.
    if (width)
        *width = data->Width();
    if (height)
        *height = data->Height();
    return true;
}

bool ImageDataStore::CopyImageDataRect(int dst, int src, int srcX, int srcY, int dstX, int dstY, int dstW, int dstH)
{
    if (!m_context.resources)
        return false;
    std::shared_ptr<ImageData> target = m_context.resources->GetAs<ImageData>(dst);
    std::shared_ptr<ImageData> source = m_context.resources->GetAs<ImageData>(src);
    if (!target || !source)
        return false;
    // Both ids may name the same picture, since CopyRect handles overlapping blocks.
    return target->CopyRect(*source, srcX, srcY, dstX, dstY, dstW, dstH);
}

bool ImageDataStore::CopyImageData(int dst, int src, int srcX, int srcY)
{
    std::shared_ptr<ImageData> target = m_context.resources ? m_context.resources->GetAs<ImageData>(dst) : nullptr;
    if (!target)
        return false;
    // Asks for a block as large as the target and lets CopyRect cut it. With a 64x64 target, a
    // 100x50 source and srcX 80, srcY 0, a 20x50 block lands at (0, 0) and the other target pixels
    // stay as they were.
    return CopyImageDataRect(dst, src, srcX, srcY, 0, 0, target->Width(), target->Height());
}

bool ImageDataStore::SaveImageData(int id, const char16_t* path)
{
    if (!path)
    {
        LogNullArgument(m_context.logger.get(), "SaveImageData", "wcs");
        return false;
    }
    std::shared_ptr<ImageData> data = m_context.resources ? m_context.resources->GetAs<ImageData>(id) : nullptr;
    const Path target(path);
    // Everything is checked before the file is opened for writing, so a bad id or missing service
    // does not touch the file.
    if (!data || target.IsEmpty() || !m_context.fileSystem || !m_context.renderSystem)
        return false;
    std::shared_ptr<IStream> stream = m_context.fileSystem->Open(target, kStreamWrite);
    if (!stream)
    {
        LogOperation(m_context.logger.get(), kLogError, "save_image_data",
                     u"Can't open '" + std::u16string(path) + u"' for write");
        return false;
    }
    // The render system logs a picture it cannot encode or a file it cannot write.
    const bool written = m_context.renderSystem->SaveTo(data->Data(), stream);
    // Close stands first so that it runs even after a failed write; success needs both.
    return stream->Close() && written;
}

int ImageDataStore::ScreenCapture()
{
    LogOperation(m_context.logger.get(), kLogError, "ScreenCapture", u"Unimplemented");
    return ResourceDB::kNoResource;
}
} // namespace Tarnex
