// Attachment and colour of slots.
#include "Tarnex/libs/skeleton/Slot.h"

#include "Tarnex/libs/skeleton/Skeleton.h"

namespace Skel
{
Slot::Slot(const SlotData& slotData, Bone& slotBone, Skeleton& skeleton)
    : data(&slotData), bone(&slotBone), m_skeleton(&skeleton)
{
}

void Slot::SetToSetupPose()
{
    r = data->r;
    g = data->g;
    b = data->b;
    a = data->a;
    if (data->attachmentName.empty())
        SetAttachment(nullptr);
    else
        SetAttachment(m_skeleton->GetAttachment(data->index, data->attachmentName));
}

void Slot::SetAttachment(const std::shared_ptr<Attachment>& attachment)
{
    if (attachment == m_attachment)
        return;
    m_attachment = attachment;
    m_attachmentTime = m_skeleton->GetTime();
    attachmentVertices.clear();
}

float Slot::GetAttachmentTime() const { return m_skeleton->GetTime() - m_attachmentTime; }

void Slot::SetAttachmentTime(float seconds) { m_attachmentTime = m_skeleton->GetTime() - seconds; }
} // namespace Skel
