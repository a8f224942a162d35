// One bone of a posed skeleton: its local pose (set by animations) and its world transform.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonRecords.h"

namespace Skel
{
class Bone
{
public:
    Bone(const BoneData& boneData, Bone* parentBone) : data(&boneData), parent(parentBone) { SetToSetupPose(); }

    void SetToSetupPose();
    // World transform from the local pose and the parent's world transform (which must be
    // current). A root bone is placed by the skeleton: its position and its mirrors (flipY here
    // already includes the skeleton's y-down switch).
    void UpdateWorldTransform(bool rootFlipX, bool rootFlipY, float rootX, float rootY);

    const BoneData* data;
    Bone* parent;

    // Local pose, relative to the parent; rotationIK is the rotation after IK constraints.
    float x = 0, y = 0;
    float rotation = 0, rotationIK = 0;
    float scaleX = 1, scaleY = 1;
    bool flipX = false, flipY = false;

    // World transform: a point (px, py) of the bone's space lies at
    // (px * a + py * b + worldX, px * c + py * d + worldY). worldRotation and the world scales are
    // the bone's rotation and scale in the skeleton's own space, before its mirrors.
    float a = 1, b = 0, c = 0, d = 1;
    float worldX = 0, worldY = 0;
    float worldRotation = 0;
    float worldScaleX = 1, worldScaleY = 1;
};
} // namespace Skel
