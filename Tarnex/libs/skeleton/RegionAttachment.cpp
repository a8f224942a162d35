// Corner placement and texture coordinates of region attachments.
#include "Tarnex/libs/skeleton/RegionAttachment.h"

#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/SkeletonMath.h"

namespace Skel
{
// Corner data is prepared once and reused: SetUVs stores texture coordinates, UpdateOffset stores
// the corners in bone space, and ComputeWorldVertices carries those through a bone. The last step
// reads only offset, so UpdateOffset must run again after a change of placement or size. All three
// keep the same corner order, which pairs each coordinate with its corner.
void RegionAttachment::SetUVs(float u, float v, float u2, float v2, bool rotate)
{
    if (rotate)
    {
        // Turned clockwise on the page: the picture's left edge runs along the page's top.
        uvs = {u, v, u2, v, u2, v2, u, v2};
    }
    else
    {
        uvs = {u, v2, u, v, u2, v, u2, v2};
    }
}

void RegionAttachment::UpdateOffset()
{
    const bool hasRegion = regionOriginalWidth > 0 && regionOriginalHeight > 0;
    // Bone units per original pixel: width 50 over an original width of 100, times scaleX 2, gives
    // 1.
    const float regionScaleX = hasRegion ? width / regionOriginalWidth * scaleX : scaleX;
    const float regionScaleY = hasRegion ? height / regionOriginalHeight * scaleY : scaleY;
    const float offsetX = hasRegion ? regionOffsetX : 0;
    const float offsetY = hasRegion ? regionOffsetY : 0;
    const float sizeX = hasRegion ? regionWidth : width;
    const float sizeY = hasRegion ? regionHeight : height;
    // Starts at the full picture's left edge and moves in by the region's offset: with width and
    // original width 100, scale 1, offset 10 and region width 60, the corners run from -40 to 20.
    const float localX = -width / 2 * scaleX + offsetX * regionScaleX;
    const float localY = -height / 2 * scaleY + offsetY * regionScaleY;
    const float localX2 = localX + sizeX * regionScaleX;
    const float localY2 = localY + sizeY * regionScaleY;
    float s = 0, c = 1;
    SinCosDegrees(rotation, s, c);
    const float corners[kVertexFloats] = {localX, localY, localX, localY2, localX2, localY2, localX2, localY};
    for (int i = 0; i < kVertexFloats; i += 2)
    {
        // Rotation turns about the attachment's own centre, so x and y are added after it.
        offset[i] = corners[i] * c - corners[i + 1] * s + x;
        offset[i + 1] = corners[i] * s + corners[i + 1] * c + y;
    }
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out) const
{
    for (int i = 0; i < kVertexFloats; i += 2)
    {
        const float ox = offset[i], oy = offset[i + 1];
        out[i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}
} // namespace Skel
