// Attachments whose pictures are atlas regions.
#include "Tarnex/libs/skeleton/AtlasAttachmentLoader.h"

#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/BoundingBoxAttachment.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"

namespace Skel
{
namespace
{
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
    if (type == AttachmentType::BoundingBox)
        return std::make_shared<BoundingBoxAttachment>(name);
    const AtlasRegion* region = m_atlas ? m_atlas->FindRegion(path) : nullptr;
    if (!region)
    {
        error = "region not found in the atlas: " + path;
        return nullptr;
    }
    // The region lives in the atlas: the renderer object shares the atlas's ownership.
    std::shared_ptr<void> rendererObject(m_atlas, const_cast<AtlasRegion*>(region));
    switch (type)
    {
    case AttachmentType::Region:
    {
        auto attachment = std::make_shared<RegionAttachment>(name);
        attachment->rendererObject = std::move(rendererObject);
        attachment->SetUVs(region->u, region->v, region->u2, region->v2, region->rotate);
        SetRegionSizes(*attachment, *region);
        return attachment;
    }
    case AttachmentType::Mesh:
    {
        auto attachment = std::make_shared<MeshAttachment>(name);
        attachment->rendererObject = std::move(rendererObject);
        SetMeshRegion(*attachment, *region);
        return attachment;
    }
    case AttachmentType::SkinnedMesh:
    {
        auto attachment = std::make_shared<SkinnedMeshAttachment>(name);
        attachment->rendererObject = std::move(rendererObject);
        SetMeshRegion(*attachment, *region);
        return attachment;
    }
    default:
        error = "unknown attachment kind";
        return nullptr;
    }
}
} // namespace Skel
