// Images: textures from image data, picture files and atlas pages, and their handles.
#include "Tarnex/src/Graphics/ImageStore.h"

#include "Tarnex/src/Graphics/GraphicsContext.h"
#include "Tarnex/src/Graphics/Image.h"
#include "Tarnex/src/Graphics/ImageData.h"
#include "Tarnex/src/Graphics/ImageDataStore.h"
#include "Tarnex/src/IO/FindFiles.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Render/IRenderSystem.h"
#include "Tarnex/src/Render/ITexture.h"
#include "Tarnex/src/Resource/ResourceDB.h"

namespace Tarnex
{
// Turns image data, picture files and atlas regions into textures wrapped as images, and gives
// them out as handles of the resource registry. A request by path goes through the images already
// registered under that name, then the atlas, then a picture file. An atlas hit loads its page as
// an image of its own and registers a sub-image on the same texture. The atlas files have to be
// read before a path can match one. Drawing goes through Resolve, whose remembered pointers own
// nothing and hold only while the registry's removal count stands still.
void ImageStore::LoadAtlases()
{
    if (!m_atlasesEnabled || !m_context.fileSystem)
        return;
    IFileSystem& fileSystem = *m_context.fileSystem;
    FindFiles found;
    found.Search(fileSystem, Path::Join(m_atlasFolder, u"*.xml"), FindFiles::kFiles, m_context.logger.get());
    for (const std::u16string& name : found.Names())
    {
        std::shared_ptr<IStream> stream = fileSystem.Open(Path::Join(m_atlasFolder, name), kStreamRead);
        // A file that does not open is passed over, and the remaining ones are still read.
        if (stream)
            m_atlas.LoadAtlas(m_atlasFolder, *stream, m_context.rootLogger.get());
    }
    // Reading the folder loads no page picture: every page starts without a handle and is loaded
    // when a path first matches one of its entries.
    m_pageImages.assign(m_atlas.Pages().size(), ResourceDB::kNoResource);
}

const Image* ImageStore::Resolve(int id)
{
    const ResourceDB* resources = m_context.resources.get();
    if (!resources)
        return nullptr;
    // The remembered pointers hold no share of their images, so a removal may have freed one of
    // them. Which one is not known, so all slots are emptied before any is read.
    if (resources->Removals() != m_resolvedRemovals)
    {
        m_resolved.fill({});
        m_resolvedRemovals = resources->Removals();
    }
    // The slot is the handle modulo 64, so handles 5 and 69 both use slot 5 and push each other
    // out. The unsigned cast keeps a negative handle inside the array: -1 lands in slot 63.
    Resolved& slot = m_resolved[static_cast<uint32_t>(id) % kResolvedSlots];
    // An empty slot carries id -1, so the pointer is tested too; otherwise a look-up of -1 would
    // match it.
    if (slot.image && slot.id == id)
        return slot.image;
    const Image* image = resources->Find<Image>(id);
    // A failed look-up is not remembered, so it displaces no image from the slot and the handle is
    // looked up again next time.
    if (image)
        slot = {id, image};
    return image;
}

TextureParams ImageStore::TextureParamsOf(int flags)
{
    TextureParams params;
    // Only the two lowest bits reach the texture, so flags 7 become 3. Callers that register the
    // image with these flags still pass the registry the whole value.
    params.flags = flags & 3;
    params.wrapU = 0;
    params.wrapV = 0;
    params.minFilter = 1;
    params.magFilter = 1;
    return params;
}

std::shared_ptr<Image> ImageStore::CreateTextureImage(const ImageData& data, int flags)
{
    if (!m_context.renderSystem || !data.Data())
        return nullptr;
    std::shared_ptr<ITexture> texture = m_context.renderSystem->CreateTexture(data.Data(), TextureParamsOf(flags));
    if (!texture)
        return nullptr;
    return std::make_shared<Image>(std::move(texture));
}

// Makes a new texture on each successful call; unlike the overload for paths, it does not look for
// an image made earlier from the same data.
int ImageStore::CreateImage(int imageDataId, int flags)
{
    ResourceDB* resources = m_context.resources.get();
    std::shared_ptr<ImageData> data = resources ? resources->GetAs<ImageData>(imageDataId) : nullptr;
    if (!data)
        return ResourceDB::kNoResource;
    std::shared_ptr<Image> image = CreateTextureImage(*data, flags);
    if (!image)
    {
        LogOperation(m_context.logger.get(), kLogError, "CreateImage",
                     u"Failed to create image from '" + data->GetName() + u"' data");
        return ResourceDB::kNoResource;
    }
    image->SetName(u"From " + data->GetName());
    return resources->Register(std::move(image), u"", flags, ResourceDB::kNoResource);
}

// Returns a handle that the caller gives back with ReleaseImage: a reference is added to an image
// that is already registered, otherwise a new one is registered.
int ImageStore::CreateImage(const char16_t* path, int flags)
{
    if (!path)
    {
        LogNullArgument(m_context.logger.get(), "CreateImage", "wcs");
        return ResourceDB::kNoResource;
    }
    ResourceDB* resources = m_context.resources.get();
    if (!resources)
        return ResourceDB::kNoResource;
    const Path resolved = ImageDataStore::ResolveImagePath(path);
    std::vector<int> ids;
    resources->FindByName(resolved.Text(), ids);
    for (int id : ids)
    {
        // The name alone does not decide: resources of other types may carry it, and an image made
        // with other flags has a different texture. Flags are compared whole, not just the two
        // bits the texture gets.
        if (resources->IsType(id, kResourceImage) && resources->GetFlags(id) == flags)
        {
            resources->AddRef(id);
            return id;
        }
    }
    // The atlas is asked for the path below the file system's root first, then for the path as
    // given. With root "data", the picture "ui/icon" is looked up as "data/ui/icon" and then as
    // "ui/icon".
    if (m_context.fileSystem && !m_context.fileSystem->GetRoot().IsEmpty())
    {
        const int id = LoadImageFromAtlas(Path::Join(m_context.fileSystem->GetRoot(), resolved));
        if (id >= 0)
            return id;
    }
    const int id = LoadImageFromAtlas(resolved);
    if (id >= 0)
        return id;
    return LoadImageFile(resolved, flags);
}

// Relies on the caller for a registry: CreateImage tests it before this method or
// LoadImageFromAtlas can run.
int ImageStore::LoadImageFile(const Path& path, int flags)
{
    // The picture goes straight into its texture unless an alpha mask must be combined with it
    // first, so that a large picture (an atlas page) is not also held whole in new memory.
    std::shared_ptr<Image> image;
    std::shared_ptr<ITexture> texture;
    // The result tells whether the path was dealt with, not whether it worked. True with a null
    // texture is a final failure, and only false leads on to LoadData and the mask.
    if (m_data.LoadTexture(path, TextureParamsOf(flags), texture))
    {
        if (!texture)
            return ResourceDB::kNoResource;
        image = std::make_shared<Image>(std::move(texture));
    }
    else
    {
        std::shared_ptr<ImageData> data = m_data.LoadData(path);
        image = data ? CreateTextureImage(*data, flags) : nullptr;
    }
    if (!image)
        return ResourceDB::kNoResource;
    image->SetName(path.Text());
    return m_context.resources->Register(std::move(image), path.Text(), flags, ResourceDB::kNoResource);
}

int ImageStore::LoadImageFromAtlas(const Path& path)
{
    if (!m_atlasesEnabled)
        return ResourceDB::kNoResource;
    std::optional<AtlasMatch> match = m_atlas.Find(path);
    if (!match)
        return ResourceDB::kNoResource;

    // Each page is loaded once; its sub-images keep it alive through their parent link.
    ResourceDB& resources = *m_context.resources;
    const auto pageIndex = size_t(match->entry.page);
    // Keeps the index of the matched page inside the handle list when the atlas has more pages
    // than the list; added entries start without a handle.
    if (m_pageImages.size() < m_atlas.Pages().size())
        m_pageImages.resize(m_atlas.Pages().size(), ResourceDB::kNoResource);
    int pageId = m_pageImages[pageIndex];
    // The handle kept here may outlast its page in the registry, so it is checked on each use and
    // the page is loaded again when it is gone.
    if (pageId < 0 || !resources.Get(pageId))
    {
        pageId = LoadImageFile(match->page.texturePath, TextureParams::kStatic);
        if (pageId < 0)
        {
            LogOperation(m_context.logger.get(), kLogWarning, "load_image_from_atlas",
                         u"Can't load atlas image from '" + match->page.texturePath.Text() + u"'");
            return ResourceDB::kNoResource;
        }
        m_pageImages[pageIndex] = pageId;
    }
    std::shared_ptr<Image> page = resources.GetAs<Image>(pageId);
    if (!page)
    {
        LogOperation(m_context.logger.get(), kLogWarning, "load_image_from_atlas", u"Wrong resource type");
        return ResourceDB::kNoResource;
    }
    const AtlasEntry& entry = match->entry;
    // The sub-image shares the page's texture and adds only its rectangle, so no pixels are
    // copied. Its flags are those the page was loaded with, as the caller's flags do not reach
    // this method.
    auto sub = std::make_shared<Image>(page->Texture(), entry.x, entry.y, entry.w, entry.h);
    return resources.Register(std::move(sub), path.Text(), TextureParams::kStatic, pageId);
}

bool ImageStore::UpdateImage(int imageId, int imageDataId)
{
    ResourceDB* resources = m_context.resources.get();
    std::shared_ptr<Image> image = resources ? resources->GetAs<Image>(imageId) : nullptr;
    std::shared_ptr<ImageData> data = resources ? resources->GetAs<ImageData>(imageDataId) : nullptr;
    if (!image || !data || !image->Texture())
        return false;
    // The update goes to the texture itself, so it shows in every image that shares it, such as
    // the sub-images of one atlas page.
    return image->Texture()->Update(data->Data());
}

bool ImageStore::AddImageRef(int id)
{
    const auto& resources = m_context.resources;
    // The type is tested before the count changes, so the handle of a material or of image data is
    // refused here and in ReleaseImage.
    return resources && resources->IsType(id, kResourceImage) && resources->AddRef(id);
}

bool ImageStore::ReleaseImage(int id)
{
    const auto& resources = m_context.resources;
    return resources && resources->IsType(id, kResourceImage) && resources->Release(id);
}

// Either pointer may be null when only one side is wanted. When the handle names no image, both
// targets keep their old values.
bool ImageStore::GetImageSize(int id, int* width, int* height)
{
    const Image* image = Resolve(id);
    if (!image)
        return false;
    if (width)
        *width = image->Width();
    if (height)
        *height = image->Height();
    return true;
}

// Zero stands for no such image as well as for an image made with flags 0, so the result does not
// tell the two apart.
int ImageStore::GetImageFlags(int id)
{
    const auto& resources = m_context.resources;
    return resources && resources->IsType(id, kResourceImage) ? resources->GetFlags(id) : 0;
}
} // namespace Tarnex
