// World vertices of meshes weighted over several bones.
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"

#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/Skeleton.h"
#include "Tarnex/libs/skeleton/Slot.h"

namespace Skel
{
void SkinnedMeshAttachment::ComputeWorldVertices(const Slot& slot, float* out) const
{
    const std::vector<Bone>& skeletonBones = slot.GetSkeleton().GetBones();
    const int boneCount = static_cast<int>(skeletonBones.size());
    const bool deformed = slot.attachmentVertices.size() == static_cast<size_t>(DeformLength());
    const float* deform = slot.attachmentVertices.data();
    const size_t nBones = bones.size();
    size_t influence = 0; // index into weights, in floats
    size_t deformAt = 0;  // index into deform, in floats
    int written = 0;
    const int length = WorldVerticesLength();
    for (size_t v = 0; v < nBones && written + 1 < length;)
    {
        const int count = bones[v++];
        float wx = 0, wy = 0;
        for (int k = 0; k < count && v < nBones && influence + 2 < weights.size(); ++k, ++v)
        {
            const int index = bones[v];
            float vx = weights[influence], vy = weights[influence + 1];
            const float weight = weights[influence + 2];
            influence += 3;
            if (deformed)
            {
                vx += deform[deformAt];
                vy += deform[deformAt + 1];
            }
            deformAt += 2;
            if (index < 0 || index >= boneCount)
                continue;
            const Bone& bone = skeletonBones[static_cast<size_t>(index)];
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[written++] = wx;
        out[written++] = wy;
    }
    for (; written < length; ++written)
        out[written] = 0;
}
} // namespace Skel
