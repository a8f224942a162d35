// The attachment loader that finds every picture by its path among the regions of an atlas.
#pragma once

#include "Tarnex/libs/skeleton/AttachmentLoader.h"

namespace Skel
{
class AtlasAttachmentLoader : public AttachmentLoader
{
public:
    explicit AtlasAttachmentLoader(std::shared_ptr<Atlas> atlas) : m_atlas(std::move(atlas)) {}

    // Region, mesh and skinned-mesh attachments get the region as renderer object (which keeps
    // the atlas alive) and its texture coordinates, offsets and sizes; a path that the atlas
    // lacks is an error. Bounding boxes need no picture.
    std::shared_ptr<Attachment> NewAttachment(Skin& skin, AttachmentType type, const std::string& name,
                                              const std::string& path, std::string& error) override;

private:
    std::shared_ptr<Atlas> m_atlas;
};
} // namespace Skel
