// Attachments whose pictures are atlas regions.
#include "Tarnex/libs/skeleton/AtlasAttachmentLoader.h"

#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/TexturedMesh.h"

namespace Skel
{
namespace
{
// Makes an empty attachment of the asked kind, looks its path up in the atlas and copies the
// region's numbers into it. Both picture-carrying branches share the size and offset copy, but a
// region attachment takes its texture coordinates through SetUVs while meshes just store the
// region's corners and turn flag. The copies are not linked to the region, so later changes to it
// would not reach the attachment.
void SetRegionSizes(TexturedAttachment& attachment, const AtlasRegion& region)
{
    attachment.regionOffsetX = static_cast<float>(region.offsetX);
    attachment.regionOffsetY = static_cast<float>(region.offsetY);
    attachment.regionWidth = static_cast<float>(region.width);
    attachment.regionHeight = static_cast<float>(region.height);
    attachment.regionOriginalWidth = static_cast<float>(region.originalWidth);
    attachment.regionOriginalHeight = static_cast<float>(region.originalHeight);
}

void SetMeshRegion(TexturedMesh& mesh, const AtlasRegion& region)
{
    mesh.regionU = region.u;
    mesh.regionV = region.v;
    mesh.regionU2 = region.u2;
    mesh.regionV2 = region.v2;
    mesh.regionRotate = region.rotate;
    SetRegionSizes(mesh, region);
}
} // namespace

std::shared_ptr<Attachment> AtlasAttachmentLoader::NewAttachment(Skin&, AttachmentType type, const std::string& name,
                                                                 const std::string& path, std::string& error)
{
    std::shared_ptr<Attachment> attachment = NewAttachmentOfType(type, name);
    if (!attachment)
    {
        error = "unknown attachment kind";
        return nullptr;
    }
    // Must come before the lookup, or a bounding box would fail for want of a region.
    if (type == AttachmentType::BoundingBox)
        return attachment;
    // A loader without an atlas reports the same error as a missing region.
    const AtlasRegion* region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
    if (!region)
    {
        error = "region not found in the atlas: " + path;
        return nullptr;
    }
    // The region lives in the atlas: the renderer object shares the atlas's ownership.
    attachment->rendererObject = std::shared_ptr<void>(m_atlas, const_cast<AtlasRegion*>(region));
    if (type == AttachmentType::Region)
    {
        auto& picture = static_cast<RegionAttachment&>(*attachment);
        picture.SetUVs(region->u, region->v, region->u2, region->v2, region->rotate);
        SetRegionSizes(picture, *region);
    }
    else
    {
        // Takes each kind that is neither a bounding box nor a region to be a TexturedMesh; a new
        // kind that is not one needs its own branch before this cast.
        SetMeshRegion(static_cast<TexturedMesh&>(*attachment), *region);
    }
    return attachment;
}
} // namespace Skel
