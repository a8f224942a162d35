// One slot of a posed skeleton: the attachment it shows on its bone, its colour and the deform
// vertices that animations give its mesh.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonRecords.h"

#include <memory>
#include <vector>

namespace Skel
{
class Attachment;
class Bone;
class Skeleton;

class Slot
{
public:
    Slot(const SlotData& slotData, Bone& slotBone, Skeleton& skeleton);

    // Colour and attachment of the setup pose; the attachment is looked up through the
    // skeleton's skin, then the default skin.
    void SetToSetupPose();

    const std::shared_ptr<Attachment>& GetAttachment() const { return m_attachment; }
    // Changing the attachment restarts the attachment time and drops the deform vertices.
    void SetAttachment(const std::shared_ptr<Attachment>& attachment);
    // Seconds of skeleton time since the attachment was set.
    float GetAttachmentTime() const;
    void SetAttachmentTime(float seconds);
    const Skeleton& GetSkeleton() const { return *m_skeleton; }

    const SlotData* data;
    Bone* bone;
    float r = 1, g = 1, b = 1, a = 1;
    // Deform (free-form) vertices of the current mesh attachment; empty when none apply.
    std::vector<float> attachmentVertices;

private:
    Skeleton* m_skeleton;
    std::shared_ptr<Attachment> m_attachment;
    float m_attachmentTime = 0;
};
} // namespace Skel
