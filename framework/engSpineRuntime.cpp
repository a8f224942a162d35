// Page pictures and file reading for the skeleton runtime.
#include "framework/engSpineRuntime.h"

#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/AttachmentLoader.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/TexturedMesh.h"
#include "framework/engFile.h"
#include "framework/engImage.h"

namespace engSpineRuntime
{
// Supplies the skeleton runtime with pictures and file contents. A picture travels as an untyped
// shared pointer: it is wrapped here with a deleter that knows its real type, and PictureOf casts
// it back, which is valid only for pointers wrapped this way. Atlas pages and whole-picture
// attachments both hold such pointers, so an image lives as long as its last holder.
std::shared_ptr<void> OwnPicture(engImage* picture)
{
    return std::shared_ptr<void>(picture, [](void* p) { delete static_cast<engImage*>(p); });
}

engImage* PictureOf(const std::shared_ptr<void>& rendererObject)
{
    return static_cast<engImage*>(rendererObject.get());
}

std::shared_ptr<Skel::Attachment> NewWholePictureAttachment(Skel::AttachmentType type, const std::string& name,
                                                            engImage* picture)
{
    std::shared_ptr<Skel::Attachment> attachment = Skel::NewAttachmentOfType(type, name);
    // The cast relies on the caller passing a region or mesh type; a bounding box must not come
    // here.
    auto& textured = static_cast<Skel::TexturedAttachment&>(*attachment);
    textured.rendererObject = OwnPicture(picture);
    textured.r = textured.g = textured.b = textured.a = 1;
    if (type == Skel::AttachmentType::Region)
    {
        auto& region = static_cast<Skel::RegionAttachment&>(textured);
        region.scaleX = region.scaleY = 1;
        region.SetUVs(0, 0, 1, 1, false);
    }
    else
    {
        auto& mesh = static_cast<Skel::TexturedMesh&>(textured);
        mesh.regionU = mesh.regionV = 0;
        mesh.regionU2 = mesh.regionV2 = 1;
        mesh.regionRotate = false;
    }
    return attachment;
}

bool CreatePageTexture(Skel::AtlasPage& page, const std::string& path)
{
    auto* picture = new engImage();
    picture->Load(path);
    // Nothing else holds the picture yet, so a failed load deletes it here and leaves the page
    // untouched.
    if (!picture->Precache())
    {
        delete picture;
        return false;
    }
    page.width = picture->GetSize().x;
    page.height = picture->GetSize().y;
    page.rendererObject = OwnPicture(picture);
    return true;
}

bool ReadFile(const std::string& path, std::string& contents)
{
    contents.clear();
    engFile file;
    if (!file.Open(path, engFile::kRead))
        return false;
    const int size = file.GetSize();
    if (size < 0)
        return false;
    contents.resize(static_cast<size_t>(size));
    int count = 0;
    // An empty file succeeds without a read. A short read counts as failure: 80 bytes of 100 clear
    // the contents, so callers never see part of a file.
    if (size > 0 && (!file.Read(contents.data(), size, &count) || count != size))
    {
        contents.clear();
        return false;
    }
    return true;
}

const Skel::TextureLoader& TextureLoader()
{
    // Built on the first call and kept, so the returned reference stays valid for the runtime to
    // hold.
    static const Skel::TextureLoader s_loader = &CreatePageTexture;
    return s_loader;
}

const Skel::FileReader& FileReader()
{
    static const Skel::FileReader s_reader = &ReadFile;
    return s_reader;
}
} // namespace engSpineRuntime
