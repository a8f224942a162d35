// Bone rotation, translation, scale and mirror keys.
#include "Tarnex/libs/skeleton/BoneTimelines.h"

#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/SkeletonMath.h"

namespace Skel
{
namespace
{
// Apply finds the keys around a time, builds a target from the keyed value and moves the bone's
// current local value towards it. Rotation and translation add to the setup pose, scale multiplies
// it, and flips replace the flag outright. alpha is the share of the gap that is closed, with 1 or
// more landing exactly on the target. The constructors only size the key arrays, so SetFrame has
// to fill them before Apply. World transforms stay as they are until
// Skeleton::UpdateWorldTransform runs.
void Blend(float& value, float target, float alpha)
{
    if (alpha >= 1)
        value = target;
    else
        value += (target - value) * alpha;
}
} // namespace

// The base constructor runs first and sizes m_times, so the angles get one element per key time.
RotateTimeline::RotateTimeline(int boneIndex, int frameCount)
    : CurveTimeline(frameCount), m_boneIndex(boneIndex), m_angles(m_times.size())
{
}

void RotateTimeline::SetFrame(int frame, float time, float angle)
{
    m_times[static_cast<size_t>(frame)] = time;
    m_angles[static_cast<size_t>(frame)] = angle;
}

void RotateTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    int frame = 0, next = 0;
    float progress = 0;
    // Without keys for this time the bone keeps the rotation it already has.
    if (!Locate(time, frame, next, progress))
        return;
    const float from = m_angles[static_cast<size_t>(frame)];
    // Wrapping the difference takes the short way: from 170 to -170 it is -340, wrapped to 20, so
    // halfway gives 180 and not 0.
    const float angle = from + WrapDegrees(m_angles[static_cast<size_t>(next)] - from) * progress;
    Bone& bone = skeleton.GetBones()[static_cast<size_t>(m_boneIndex)];
    const float target = bone.data->rotation + angle;
    // The gap to the target is wrapped too, or a partial alpha could spin the bone the long way
    // round.
    if (alpha >= 1)
        bone.rotation = target;
    else
        bone.rotation += WrapDegrees(target - bone.rotation) * alpha;
}

TranslateTimeline::TranslateTimeline(int boneIndex, int frameCount)
    : CurveTimeline(frameCount), m_boneIndex(boneIndex), m_values(m_times.size() * 2)
{
}

void TranslateTimeline::SetFrame(int frame, float time, float x, float y)
{
    m_times[static_cast<size_t>(frame)] = time;
    // Pairs lie side by side: key 3 uses elements 6 and 7.
    m_values[static_cast<size_t>(frame) * 2] = x;
    m_values[static_cast<size_t>(frame) * 2 + 1] = y;
}

bool TranslateTimeline::ValueAt(float time, float& x, float& y) const
{
    int frame = 0, next = 0;
    float progress = 0;
    if (!Locate(time, frame, next, progress))
        return false;
    const float* from = &m_values[static_cast<size_t>(frame) * 2];
    const float* to = &m_values[static_cast<size_t>(next) * 2];
    x = from[0] + (to[0] - from[0]) * progress;
    y = from[1] + (to[1] - from[1]) * progress;
    return true;
}

void TranslateTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    float x = 0, y = 0;
    if (!ValueAt(time, x, y))
        return;
    Bone& bone = skeleton.GetBones()[static_cast<size_t>(m_boneIndex)];
    // With setup x 10, key 4 and current x 10, the target is 14 and an alpha of 0.5 gives 12.
    Blend(bone.x, bone.data->x + x, alpha);
    Blend(bone.y, bone.data->y + y, alpha);
}

void ScaleTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float alpha) const
{
    float x = 0, y = 0;
    if (!ValueAt(time, x, y))
        return;
    Bone& bone = skeleton.GetBones()[static_cast<size_t>(m_boneIndex)];
    // A key of 1 means the setup scale; setup 2 with key 1.5 aims at 3.
    Blend(bone.scaleX, bone.data->scaleX * x, alpha);
    Blend(bone.scaleY, bone.data->scaleY * y, alpha);
}

FlipTimeline::FlipTimeline(int boneIndex, bool vertical, int frameCount)
    : Timeline(frameCount), m_boneIndex(boneIndex), m_vertical(vertical), m_flips(m_times.size())
{
}

void FlipTimeline::SetFrame(int frame, float time, bool flip)
{
    m_times[static_cast<size_t>(frame)] = time;
    m_flips[static_cast<size_t>(frame)] = flip;
}

// A flag cannot be partly applied, so alpha is ignored and even a small one sets the mirror in
// full.
void FlipTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<const Event*>*, float) const
{
    const int frame = FrameAt(time);
    if (frame < 0)
        return;
    Bone& bone = skeleton.GetBones()[static_cast<size_t>(m_boneIndex)];
    (m_vertical ? bone.flipY : bone.flipX) = m_flips[static_cast<size_t>(frame)] != 0;
}
} // namespace Skel
