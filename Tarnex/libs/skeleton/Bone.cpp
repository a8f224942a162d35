// Setup pose and world transform of bones.
#include "Tarnex/libs/skeleton/Bone.h"

#include "Tarnex/libs/skeleton/SkeletonMath.h"

namespace Skel
{
// Resets a bone's local pose from its shared data and builds its world transform from that pose
// and its parent. Parents must be updated before their children, since a child reads the parent's
// matrix, position, rotation and scale.
void Bone::SetToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = rotationIK = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    flipX = data->flipX;
    flipY = data->flipY;
}

void Bone::UpdateWorldTransform(bool rootFlipX, bool rootFlipY, float rootX, float rootY)
{
    // A flipped bone mirrors its own space, and with it everything that inherits its scale.
    const float localScaleX = flipX ? -scaleX : scaleX;
    const float localScaleY = flipY ? -scaleY : scaleY;
    if (parent)
    {
        // The parent's matrix already contains the root mirrors, so the child's position comes out
        // mirrored without using them here.
        worldX = x * parent->a + y * parent->b + parent->worldX;
        worldY = x * parent->c + y * parent->d + parent->worldY;
        if (data->inheritScale)
        {
            worldScaleX = parent->worldScaleX * localScaleX;
            worldScaleY = parent->worldScaleY * localScaleY;
        }
        else
        {
            worldScaleX = localScaleX;
            worldScaleY = localScaleY;
        }
        worldRotation = data->inheritRotation ? parent->worldRotation + rotationIK : rotationIK;
    }
    else
    {
        worldX = (rootFlipX ? -x : x) + rootX;
        worldY = (rootFlipY ? -y : y) + rootY;
        worldScaleX = localScaleX;
        worldScaleY = localScaleY;
        worldRotation = rotationIK;
    }
    float s = 0, co = 1;
    SinCosDegrees(worldRotation, s, co);
    a = co * worldScaleX;
    b = -s * worldScaleY;
    c = s * worldScaleX;
    d = co * worldScaleY;
    // The matrix was rebuilt from a rotation and scales that leave the mirrors out, so every bone,
    // not just the root, needs the same flags passed in.
    if (rootFlipX)
    {
        a = -a;
        b = -b;
    }
    if (rootFlipY)
    {
        c = -c;
        d = -d;
    }
}
} // namespace Skel
