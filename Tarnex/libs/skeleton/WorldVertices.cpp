// World vertices by attachment kind.
#include "Tarnex/libs/skeleton/WorldVertices.h"

#include "Tarnex/libs/skeleton/BoundingBoxAttachment.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"
#include "Tarnex/libs/skeleton/Slot.h"

namespace Skel
{
int WorldVerticesLength(const Attachment& attachment)
{
    switch (attachment.GetType())
    {
    case AttachmentType::Region: return RegionAttachment::kVertexFloats;
    case AttachmentType::BoundingBox:
        return static_cast<int>(static_cast<const BoundingBoxAttachment&>(attachment).vertices.size());
    case AttachmentType::Mesh:
    case AttachmentType::SkinnedMesh: return static_cast<const TexturedMesh&>(attachment).WorldVerticesLength();
    }
    return 0;
}

int ComputeSlotWorldVertices(const Slot& slot, float* out, int capacity)
{
    const Attachment* attachment = slot.GetAttachment().get();
    if (!attachment)
        return 0;
    const int length = WorldVerticesLength(*attachment);
    if (length > capacity)
        return 0;
    switch (attachment->GetType())
    {
    case AttachmentType::Region:
        static_cast<const RegionAttachment*>(attachment)->ComputeWorldVertices(*slot.bone, out);
        break;
    case AttachmentType::BoundingBox:
        static_cast<const BoundingBoxAttachment*>(attachment)->ComputeWorldVertices(*slot.bone, out);
        break;
    case AttachmentType::Mesh: static_cast<const MeshAttachment*>(attachment)->ComputeWorldVertices(slot, out); break;
    case AttachmentType::SkinnedMesh:
        static_cast<const SkinnedMeshAttachment*>(attachment)->ComputeWorldVertices(slot, out);
        break;
    }
    return length;
}
} // namespace Skel
