// World vertices of meshes on one bone.
#include "Tarnex/libs/skeleton/MeshAttachment.h"

#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/Slot.h"

namespace Skel
{
// Carries x, y pairs from bone space to world space with the slot's bone, whose world transform
// must be current.
void MeshAttachment::ComputeWorldVertices(const Slot& slot, float* out) const
{
    const Bone& bone = *slot.bone;
    // Only an exact match in size selects the deform vertices; otherwise the mesh's own are used.
    const std::vector<float>& source =
        slot.attachmentVertices.size() == vertices.size() ? slot.attachmentVertices : vertices;
    const size_t n = source.size();
    for (size_t i = 0; i + 1 < n; i += 2)
    {
        const float vx = source[i], vy = source[i + 1];
        out[i] = vx * bone.a + vy * bone.b + bone.worldX;
        out[i + 1] = vx * bone.c + vy * bone.d + bone.worldY;
    }
}
} // namespace Skel
