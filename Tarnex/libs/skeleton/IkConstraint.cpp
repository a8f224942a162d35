// One- and two-bone inverse kinematics, solved in the skeleton's own (unmirrored, y-up) space.
#include "Tarnex/libs/skeleton/IkConstraint.h"

#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/SkeletonMath.h"

#include <algorithm>
#include <cmath>

namespace Skel
{
namespace
{
constexpr float kTiny = 1e-5f;

struct Point
{
    float x, y;
};

struct SkeletonSpace
{
    float fx, fy, x, y;
    Point Of(const Bone& bone) const { return {(bone.worldX - x) * fx, (bone.worldY - y) * fy}; }
};

float DirectionDegrees(Point from, Point to) { return std::atan2(to.y - from.y, to.x - from.x) * kRadiansToDegrees; }
float Distance(Point p, Point q) { return std::hypot(q.x - p.x, q.y - p.y); }
} // namespace

IkConstraint::IkConstraint(const IkConstraintData& constraintData, std::vector<Bone*> constrained, Bone* targetBone)
    : data(&constraintData), bones(std::move(constrained)), target(targetBone)
{
    SetToSetupPose();
}

void IkConstraint::SetToSetupPose()
{
    mix = data->mix;
    bendDirection = data->bendDirection;
}

void IkConstraint::Apply(bool flipX, bool flipY, float skeletonX, float skeletonY)
{
    if (bones.empty() || !target)
        return;
    const SkeletonSpace space{flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f, skeletonX, skeletonY};
    const Point t = space.Of(*target);
    Bone& first = *bones[0];
    const Point p = space.Of(first);
    if (bones.size() == 1)
    {
        if (Distance(p, t) < kTiny)
            return;
        const float delta = WrapDegrees(DirectionDegrees(p, t) - first.worldRotation);
        first.rotationIK = first.rotation + delta * mix;
        return;
    }

    Bone& child = *bones[1];
    const Point c = space.Of(child);
    const float l1 = Distance(p, c);
    const float l2 = child.data->length * std::fabs(child.worldScaleX);
    float parentDelta = 0;
    float childDelta = 0;
    if (l1 < kTiny)
    {
        // The child sits on the parent's origin: only the child can point at the target.
        if (Distance(c, t) >= kTiny)
            childDelta = WrapDegrees(DirectionDegrees(c, t) - child.worldRotation);
    }
    else if (l2 < kTiny)
    {
        // A child without length: the parent turns so that the child lies on the target line.
        if (Distance(p, t) >= kTiny)
            parentDelta = WrapDegrees(DirectionDegrees(p, t) - DirectionDegrees(p, c));
    }
    else
    {
        // Law of cosines: the angle at the joint that makes the chain as long as the distance to
        // the target (straight when the target is out of reach).
        const float d = Distance(p, t);
        const float cosJoint = std::clamp((d * d - l1 * l1 - l2 * l2) / (2 * l1 * l2), -1.0f, 1.0f);
        const float joint = std::acos(cosJoint) * static_cast<float>(bendDirection);
        const float toTarget = std::atan2(t.y - p.y, t.x - p.x);
        const float first1 = toTarget - std::atan2(l2 * std::sin(joint), l1 + l2 * std::cos(joint));
        parentDelta = WrapDegrees(first1 * kRadiansToDegrees - DirectionDegrees(p, c));
        const float childAfter = child.worldRotation + (child.data->inheritRotation ? parentDelta : 0);
        childDelta = WrapDegrees((first1 + joint) * kRadiansToDegrees - childAfter);
    }
    first.rotationIK = first.rotation + parentDelta * mix;
    child.rotationIK = child.rotation + childDelta * mix;
}
} // namespace Skel
