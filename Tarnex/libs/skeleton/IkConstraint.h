// A posed IK constraint: turns its bones so that the end of the chain reaches for the target.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonRecords.h"

#include <vector>

namespace Skel
{
class Bone;

class IkConstraint
{
public:
    // bones and target are the skeleton's bones named by the data.
    IkConstraint(const IkConstraintData& constraintData, std::vector<Bone*> constrained, Bone* targetBone);

    void SetToSetupPose();
    // Sets rotationIK of the constrained bones from the current world transforms. The skeleton's
    // mirrors and position are needed to work in its own space; flipY includes the y-down switch.
    void Apply(bool flipX, bool flipY, float skeletonX, float skeletonY);

    const IkConstraintData* data;
    std::vector<Bone*> bones;
    Bone* target;
    float mix = 1;
    int bendDirection = 1;
    // Indexes of the bones whose world transform changes with the constrained bones (the first
    // of them and all bones beneath it), in update order.
    std::vector<int> affectedBones;
};
} // namespace Skel
