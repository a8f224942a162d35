// Base of everything a skin can put into a slot: a kind, a name and the application's renderer
// object (a picture or an atlas region), which the attachment keeps alive.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonTypes.h"

#include <memory>
#include <string>

namespace Skel
{
class Attachment
{
public:
    virtual ~Attachment() = default;

    AttachmentType GetType() const { return m_type; }
    const std::string& GetName() const { return m_name; }

    // Owned through its deleter: the picture goes when the last attachment that holds it goes.
    std::shared_ptr<void> rendererObject;

protected:
    Attachment(AttachmentType type, std::string name) : m_type(type), m_name(std::move(name)) {}
    Attachment(const Attachment&) = default;
    Attachment& operator=(const Attachment&) = default;

private:
    AttachmentType m_type;
    std::string m_name;
};

// What the picture-carrying kinds share: the file path of the picture, a tint and where the
// picture sits in its texture. The region sizes are in pixels; the offset is the place of the
// trimmed picture inside the untrimmed one, from its bottom-left corner.
class TexturedAttachment : public Attachment
{
public:
    std::string path;
    float r = 1, g = 1, b = 1, a = 1;
    float regionOffsetX = 0, regionOffsetY = 0;
    float regionWidth = 0, regionHeight = 0;
    float regionOriginalWidth = 0, regionOriginalHeight = 0;

protected:
    using Attachment::Attachment;
};
} // namespace Skel
