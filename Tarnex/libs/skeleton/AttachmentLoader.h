// Makes the attachments a skeleton file names. The reader calls it for every attachment of every
// skin and then fills in the geometry the file gives (placement, size, vertices, triangles,
// weights); the loader supplies the picture: the renderer object and the region fields.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonTypes.h"

#include <memory>
#include <string>

namespace Skel
{
class AttachmentLoader
{
public:
    virtual ~AttachmentLoader() = default;

    // A new attachment of the kind (name as filed in the skin, path of its picture). Returning
    // null with error set stops the read with that error; null with error empty leaves the
    // attachment out of the skin.
    virtual std::shared_ptr<Attachment> NewAttachment(Skin& skin, AttachmentType type, const std::string& name,
                                                      const std::string& path, std::string& error) = 0;
};

// A new empty attachment of the kind, for loaders to fill in; null for a kind that does not exist.
std::shared_ptr<Attachment> NewAttachmentOfType(AttachmentType type, const std::string& name);
} // namespace Skel
