// World corners of bounding boxes.
#include "Tarnex/libs/skeleton/BoundingBoxAttachment.h"

#include "Tarnex/libs/skeleton/Bone.h"

namespace Skel
{
// Multiplies each corner by the bone's matrix and adds its world position, so the bone's world
// transform must be current; an unpaired last float is skipped.
void BoundingBoxAttachment::ComputeWorldVertices(const Bone& bone, float* out) const
{
    for (size_t i = 0; i + 1 < vertices.size(); i += 2)
    {
        const float vx = vertices[i], vy = vertices[i + 1];
        out[i] = vx * bone.a + vy * bone.b + bone.worldX;
        out[i + 1] = vx * bone.c + vy * bone.d + bone.worldY;
    }
}
} // namespace Skel
