// Attachments with a picture file each, and their copies for re-textured skins.
#include "Source/Game/render/SpineAttachmentLoader.h"

#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonPaths.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"
#include "framework/engImage.h"
#include "framework/engSpineRuntime.h"

namespace
{
// CopyAttachment relies on this check when it casts to TexturedAttachment. A kind added here must
// derive from it and also needs a case in that method's switch, or its shape would not be copied.
bool SpineKindHasPicture(Skel::AttachmentType type)
{
    return type == Skel::AttachmentType::Region || type == Skel::AttachmentType::Mesh ||
           type == Skel::AttachmentType::SkinnedMesh;
}

// What every copied textured attachment takes from its source, and its region from the picture.
void CopySpineTextured(const Skel::TexturedAttachment& from, Skel::TexturedAttachment& to, engImage* picture)
{
    to.path = from.path;
    to.r = from.r;
    to.g = from.g;
    to.b = from.b;
    to.a = from.a;
    to.regionOffsetX = from.regionOffsetX;
    to.regionOffsetY = from.regionOffsetY;
    // The picture must already be loaded, as the region takes its size from here instead of from
    // the source.
    const vec2i size = picture->GetSize();
    to.regionWidth = to.regionOriginalWidth = static_cast<float>(size.x);
    to.regionHeight = to.regionOriginalHeight = static_cast<float>(size.y);
}

void CopySpineMesh(const Skel::TexturedMesh& from, Skel::TexturedMesh& to)
{
    to.regionU = from.regionU;
    to.regionV = from.regionV;
    to.regionU2 = from.regionU2;
    to.regionV2 = from.regionV2;
    to.regionRotate = from.regionRotate;
    to.width = from.width;
    to.height = from.height;
    to.triangles = from.triangles;
    to.regionUVs = from.regionUVs;
    to.hullLength = from.hullLength;
    to.edges = from.edges;
    // Comes last because the final texture coordinates are worked out from regionUVs and the
    // region bounds copied above. The vertex positions are left to the caller, since the two mesh
    // kinds store them differently.
    to.UpdateUVs();
}
} // namespace

std::shared_ptr<Skel::Attachment> SpineAttachmentLoader::NewAttachment(Skel::Skin&, Skel::AttachmentType type,
                                                                       const std::string& name, const std::string& path,
                                                                       std::string& error)
{
    // A bounding box has no picture, so it returns before an image is created.
    if (type == Skel::AttachmentType::BoundingBox)
        return Skel::NewAttachmentOfType(type, name);
    if (!SpineKindHasPicture(type))
    {
        // The caller gets null together with this text; error is left untouched on the other
        // paths.
        error = "Unknown type of the attachment";
        return nullptr;
    }
    auto* picture = new engImage();
    picture->Load(m_folder + "/" + path);
    return engSpineRuntime::NewWholePictureAttachment(type, name, picture);
}

engImage* SpineAttachmentLoader::ImageOf(const Skel::Attachment& attachment)
{
    // The result may be null, and callers check it before use.
    return engSpineRuntime::PictureOf(attachment.rendererObject);
}

engImage* SpineAttachmentLoader::PreparedRegionImage(Skel::RegionAttachment& region)
{
    engImage* image = ImageOf(region);
    // Also covers a picture that LoadPictures has already loaded: that leaves the region's size at
    // zero, so the first use sets it here. Once loaded and sized, later draws skip the block.
    if (image && (!image->IsPrecached() || (region.regionOriginalWidth == 0.0f && region.regionOriginalHeight == 0.0f)))
    {
        image->Precache();
        const vec2i size = image->GetSize();
        region.regionWidth = region.regionOriginalWidth = static_cast<float>(size.x);
        region.regionHeight = region.regionOriginalHeight = static_cast<float>(size.y);
        // The corner offsets depend on the region's size, so they are refreshed after it changes.
        region.UpdateOffset();
    }
    return image;
}

void SpineAttachmentLoader::LoadPictures(const Skel::SkeletonData& data)
{
    for (const std::shared_ptr<Skel::Skin>& skin : data.skins)
        if (skin)
            LoadPictures(*skin);
}

void SpineAttachmentLoader::LoadPictures(const Skel::Skin& skin)
{
    // Entries without an attachment or picture are passed over, and a loaded picture is not loaded
    // again. Region sizes are not set here but in PreparedRegionImage.
    for (const Skel::Skin::Entry& entry : skin.GetEntries())
        if (engImage* image = entry.attachment ? ImageOf(*entry.attachment) : nullptr; image && !image->IsPrecached())
            image->Precache();
}

std::shared_ptr<Skel::Attachment> SpineAttachmentLoader::CopyAttachment(const Skel::Attachment* attachment,
                                                                        const std::string& imageName)
{
    if (!attachment || !SpineKindHasPicture(attachment->GetType()))
        return nullptr;
    auto* picture = new engImage();
    // A picture named by data must lie inside the game's folders; any other draws nothing.
    if (!imageName.empty())
    {
        if (Skel::IsSafeRelativePath(imageName))
            picture->Load(imageName);
    }
    else if (engImage* own = ImageOf(*attachment))
        picture->LoadFromPath(own->GetPath());
    // Must run before CopySpineTextured, which reads the picture's size.
    picture->Precache();
    std::shared_ptr<Skel::Attachment> copy = Skel::NewAttachmentOfType(attachment->GetType(), attachment->GetName());
    // Hands the new image to the copy, which has its own picture separate from the source's;
    // nothing in this method deletes it.
    copy->rendererObject = engSpineRuntime::OwnPicture(picture);
    const auto& from = static_cast<const Skel::TexturedAttachment&>(*attachment);
    auto& to = static_cast<Skel::TexturedAttachment&>(*copy);
    CopySpineTextured(from, to, picture);
    switch (attachment->GetType())
    {
    case Skel::AttachmentType::Region:
    {
        const auto& region = static_cast<const Skel::RegionAttachment&>(from);
        auto& out = static_cast<Skel::RegionAttachment&>(to);
        out.x = region.x;
        out.y = region.y;
        out.scaleX = region.scaleX;
        out.scaleY = region.scaleY;
        out.rotation = region.rotation;
        out.width = region.width;
        out.height = region.height;
        // The copy's picture is a file of its own, so the region spans all of it, from 0 to 1 and
        // unrotated, whatever part of an image the source used.
        out.SetUVs(0, 0, 1, 1, false);
        // Needs the position, scale, rotation and sizes set above, so it stays the last step.
        out.UpdateOffset();
        break;
    }
    case Skel::AttachmentType::Mesh:
    {
        const auto& mesh = static_cast<const Skel::MeshAttachment&>(from);
        auto& out = static_cast<Skel::MeshAttachment&>(to);
        CopySpineMesh(mesh, out);
        // Positions are copied unchanged, so a picture of another size is stretched over the same
        // shape.
        out.vertices = mesh.vertices;
        break;
    }
    case Skel::AttachmentType::SkinnedMesh:
    {
        const auto& mesh = static_cast<const Skel::SkinnedMeshAttachment&>(from);
        auto& out = static_cast<Skel::SkinnedMeshAttachment&>(to);
        CopySpineMesh(mesh, out);
        // A skinned mesh has no vertex list; its positions are computed from these bones and
        // weights, which must be copied together because they describe the same vertices.
        out.bones = mesh.bones;
        out.weights = mesh.weights;
        break;
    }
    default: break;
    }
    return copy;
}
