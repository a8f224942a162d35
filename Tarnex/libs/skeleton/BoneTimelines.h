// Timelines that pose one bone: rotation, translation and scale relative to the setup pose, and
// its mirrors.
#pragma once

#include "Tarnex/libs/skeleton/Timeline.h"

namespace Skel
{
// Degrees added to the bone's setup rotation. Between two keys the rotation turns the short way.
class RotateTimeline : public CurveTimeline
{
public:
    RotateTimeline(int boneIndex, int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::Rotate; }
    int GetBoneIndex() const { return m_boneIndex; }
    void SetFrame(int frame, float time, float angle);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    int m_boneIndex;
    std::vector<float> m_angles;
};

// An offset added to the bone's setup position.
class TranslateTimeline : public CurveTimeline
{
public:
    TranslateTimeline(int boneIndex, int frameCount);

    TimelineKind GetKind() const override { return TimelineKind::Translate; }
    int GetBoneIndex() const { return m_boneIndex; }
    void SetFrame(int frame, float time, float x, float y);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

protected:
    // The keyed pair at time; false before the first key.
    bool ValueAt(float time, float& x, float& y) const;

    int m_boneIndex;
    std::vector<float> m_values; // x, y per key
};

// Factors applied to the bone's setup scale.
class ScaleTimeline : public TranslateTimeline
{
public:
    using TranslateTimeline::TranslateTimeline;

    TimelineKind GetKind() const override { return TimelineKind::Scale; }
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;
};

// Mirrors the bone on one axis from each key to the next.
class FlipTimeline : public Timeline
{
public:
    FlipTimeline(int boneIndex, bool vertical, int frameCount);

    TimelineKind GetKind() const override { return m_vertical ? TimelineKind::FlipY : TimelineKind::FlipX; }
    int GetBoneIndex() const { return m_boneIndex; }
    void SetFrame(int frame, float time, bool flip);
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<const Event*>* events,
               float alpha) const override;

private:
    int m_boneIndex;
    bool m_vertical;
    std::vector<uint8_t> m_flips;
};
} // namespace Skel
