// Makes the attachments of a skeleton that has no atlas: every region, mesh and skinned mesh gets
// a picture of its own, the file folder + "/" + its path, with texture coordinates over the whole
// picture.
#pragma once

#include "Tarnex/libs/skeleton/AttachmentLoader.h"

#include <string>

class engSpineAttachmentLoader : public Skel::AttachmentLoader
{
public:
    explicit engSpineAttachmentLoader(std::string folder) : m_folder(std::move(folder)) {}

    // A picture that cannot be loaded sets the error "Can't load image " + path and is logged
    // ("Spine: Can't load image " + the picture's file name); a kind without pictures needs none;
    // an unknown kind sets the error and is logged.
    std::shared_ptr<Skel::Attachment> NewAttachment(Skel::Skin& skin, Skel::AttachmentType type,
                                                    const std::string& name, const std::string& path,
                                                    std::string& error) override;

    const std::string& GetFolder() const { return m_folder; }

private:
    std::string m_folder;
};
