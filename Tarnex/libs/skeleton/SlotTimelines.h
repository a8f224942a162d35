// Timelines that change one slot: its colour, the attachment it shows and the deform vertices of
// its mesh.
#pragma once

#include "Tarnex/libs/skeleton/Timeline.h"

#include <string>

namespace Skel
{
class Attachment;

class ColorTimeline : public CurveTimeline
{
public:
    ColorTimeline(int slotIndex, int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::Color; }
    int GetSlotIndex() const { return m_slotIndex; }
    void SetFrame(int frame, float time, float r, float g, float b, float a);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    int m_slotIndex;
    std::vector<float> m_values; // r, g, b, a per key
};

// From each key on, the slot shows the attachment of that name (an empty name shows nothing),
// looked up through the skeleton's skin, then the default skin.
class AttachmentTimeline : public Timeline
{
public:
    AttachmentTimeline(int slotIndex, int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::Attachment; }
    int GetSlotIndex() const { return m_slotIndex; }
    void SetFrame(int frame, float time, std::string attachmentName);
    const std::string& GetAttachmentName(int frame) const { return m_names[static_cast<size_t>(frame)]; }
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    int m_slotIndex;
    std::vector<std::string> m_names;
};

// Free-form deformation of one mesh attachment: every key holds the whole vertex array that the
// slot uses while it shows that attachment (positions for a mesh, offsets per influence for a
// skinned mesh).
class DeformTimeline : public CurveTimeline
{
public:
    DeformTimeline(int slotIndex, const Attachment* attachment, int vertexFloats, int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::Deform; }
    int GetSlotIndex() const { return m_slotIndex; }
    const Attachment* GetAttachment() const { return m_attachment; }
    // vertices: vertexFloats floats.
    void SetFrame(int frame, float time, const float* vertices);
    // The vertices a slot that had none starts from before blending (the setup positions of a
    // mesh; zero offsets otherwise).
    void SetRestVertices(const float* vertices);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    int m_slotIndex;
    const Attachment* m_attachment;
    size_t m_vertexFloats;
    std::vector<float> m_frames; // vertexFloats per key
    std::vector<float> m_rest;
};
} // namespace Skel
