// Empty attachments of each kind.
#include "Tarnex/libs/skeleton/AttachmentLoader.h"

#include "Tarnex/libs/skeleton/BoundingBoxAttachment.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"

namespace Skel
{
// Maps each attachment kind to a new object of its class, carrying only the name; picture and
// geometry are left to the caller.
std::shared_ptr<Attachment> NewAttachmentOfType(AttachmentType type, const std::string& name)
{
    switch (type)
    {
    case AttachmentType::Region: return std::make_shared<RegionAttachment>(name);
    case AttachmentType::BoundingBox: return std::make_shared<BoundingBoxAttachment>(name);
    case AttachmentType::Mesh: return std::make_shared<MeshAttachment>(name);
    case AttachmentType::SkinnedMesh: return std::make_shared<SkinnedMeshAttachment>(name);
    }
    // Reached only when type holds a value outside the four kinds, which an enum can do after a
    // cast.
    return nullptr;
}
} // namespace Skel
