// Attachments whose pictures are single files beside the skeleton.
#include "framework/engSpineAttachmentLoader.h"

#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/TexturedMesh.h"
#include "core/TextFormat.h"
#include "framework/engImage.h"
#include "framework/engLog.h"
#include "framework/engSpineRuntime.h"

namespace
{
// Turns one attachment request of the skeleton runtime into an attachment with its own picture
// file. The kind is checked first, then the picture is loaded, and only a loaded picture is handed
// to engSpineRuntime, which builds the attachment around it. Failures are logged through this
// helper and also returned as error text with a null attachment.
void LogSpineError(std::string text) { engLog::Instance()->Write(engLogMessage(engLogError, "Spine: " + text)); }
} // namespace

std::shared_ptr<Skel::Attachment> engSpineAttachmentLoader::NewAttachment(Skel::Skin&, Skel::AttachmentType type,
                                                                          const std::string& name,
                                                                          const std::string& path, std::string& error)
{
    switch (type)
    {
    case Skel::AttachmentType::BoundingBox: return Skel::NewAttachmentOfType(type, name);
    case Skel::AttachmentType::Region:
    case Skel::AttachmentType::Mesh:
    case Skel::AttachmentType::SkinnedMesh: break;
    default:
        error = "Unknown type of the attachment";
        LogSpineError("Unknown type of the attachment");
        return nullptr;
    }

    const std::string file = m_folder + "/" + path;
    auto* picture = new engImage();
    picture->Load(file);
    // The picture is loaded now because its size is needed below; until the attachment takes it
    // over, a failure must delete it here.
    if (!picture->Precache())
    {
        delete picture;
        error = "Can't load image " + path;
        std::string text = "Can't load image %1";
        LogSpineError(ReplaceArg(text, file));
        return nullptr;
    }
    const float width = static_cast<float>(picture->GetSize().x);
    const float height = static_cast<float>(picture->GetSize().y);
    std::shared_ptr<Skel::Attachment> attachment = engSpineRuntime::NewWholePictureAttachment(type, name, picture);
    auto& textured = static_cast<Skel::TexturedAttachment&>(*attachment);
    // The file is used untrimmed, so region and original size agree: a 64 by 32 picture gives 64
    // by 32 for both, with no offset.
    textured.regionOffsetX = textured.regionOffsetY = 0;
    textured.regionWidth = textured.regionOriginalWidth = width;
    textured.regionHeight = textured.regionOriginalHeight = height;
    return attachment;
}
