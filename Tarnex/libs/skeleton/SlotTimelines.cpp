// Slot colour, attachment and deform keys.
#include "Tarnex/libs/skeleton/SlotTimelines.h"

#include "Tarnex/libs/skeleton/Attachment.h"
#include "Tarnex/libs/skeleton/Skeleton.h"

#include <algorithm>

namespace Skel
{
ColorTimeline::ColorTimeline(int slotIndex, int frameCount)
    : CurveTimeline(frameCount), m_slotIndex(slotIndex), m_values(m_times.size() * 4)
{
}

void ColorTimeline::SetFrame(int frame, float time, float r, float g, float b, float a)
{
    m_times[static_cast<size_t>(frame)] = time;
    float* value = &m_values[static_cast<size_t>(frame) * 4];
    value[0] = r;
    value[1] = g;
    value[2] = b;
    value[3] = a;
}

void ColorTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    int frame = 0, next = 0;
    float progress = 0;
    if (!Locate(time, frame, next, progress))
        return;
    const float* from = &m_values[static_cast<size_t>(frame) * 4];
    const float* to = &m_values[static_cast<size_t>(next) * 4];
    Slot& slot = skeleton.GetSlots()[static_cast<size_t>(m_slotIndex)];
    float* channels[4] = {&slot.r, &slot.g, &slot.b, &slot.a};
    for (int i = 0; i < 4; ++i)
    {
        const float target = from[i] + (to[i] - from[i]) * progress;
        if (alpha >= 1)
            *channels[i] = target;
        else
            *channels[i] += (target - *channels[i]) * alpha;
    }
}

AttachmentTimeline::AttachmentTimeline(int slotIndex, int frameCount)
    : Timeline(frameCount), m_slotIndex(slotIndex), m_names(m_times.size())
{
}

void AttachmentTimeline::SetFrame(int frame, float time, std::string attachmentName)
{
    m_times[static_cast<size_t>(frame)] = time;
    m_names[static_cast<size_t>(frame)] = std::move(attachmentName);
}

void AttachmentTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const
{
    const int frame = FrameAt(time);
    if (frame < 0)
        return;
    const std::string& name = m_names[static_cast<size_t>(frame)];
    Slot& slot = skeleton.GetSlots()[static_cast<size_t>(m_slotIndex)];
    const std::shared_ptr<Attachment>& current = slot.GetAttachment();
    // Most frames keep the attachment they had: look it up only when the name changes.
    if (current ? current->GetName() == name : name.empty())
        return;
    if (name.empty())
        slot.SetAttachment(nullptr);
    else
        slot.SetAttachment(skeleton.GetAttachment(m_slotIndex, name));
}

DeformTimeline::DeformTimeline(int slotIndex, const Attachment* attachment, int vertexFloats, int frameCount)
    : CurveTimeline(frameCount),
      m_slotIndex(slotIndex),
      m_attachment(attachment),
      m_vertexFloats(static_cast<size_t>(vertexFloats > 0 ? vertexFloats : 0)),
      m_frames(m_times.size() * m_vertexFloats),
      m_rest(m_vertexFloats)
{
}

void DeformTimeline::SetFrame(int frame, float time, const float* vertices)
{
    m_times[static_cast<size_t>(frame)] = time;
    std::copy(vertices, vertices + m_vertexFloats,
              m_frames.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(frame) * m_vertexFloats));
}

void DeformTimeline::SetRestVertices(const float* vertices)
{
    std::copy(vertices, vertices + m_vertexFloats, m_rest.begin());
}

void DeformTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    Slot& slot = skeleton.GetSlots()[static_cast<size_t>(m_slotIndex)];
    if (slot.GetAttachment().get() != m_attachment)
        return;
    int frame = 0, next = 0;
    float progress = 0;
    if (!Locate(time, frame, next, progress))
        return;
    std::vector<float>& out = slot.attachmentVertices;
    if (out.size() != m_vertexFloats)
        out.assign(m_rest.begin(), m_rest.end());
    const float* from = &m_frames[static_cast<size_t>(frame) * m_vertexFloats];
    const float* to = &m_frames[static_cast<size_t>(next) * m_vertexFloats];
    for (size_t i = 0; i < m_vertexFloats; ++i)
    {
        const float target = from[i] + (to[i] - from[i]) * progress;
        if (alpha >= 1)
            out[i] = target;
        else
            out[i] += (target - out[i]) * alpha;
    }
}
} // namespace Skel
