// Texture coordinates of meshes inside their texture region.
#include "Tarnex/libs/skeleton/TexturedMesh.h"

namespace Skel
{
void TexturedMesh::UpdateUVs()
{
    const float w = regionU2 - regionU;
    const float h = regionV2 - regionV;
    uvs.resize(regionUVs.size());
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2)
    {
        if (regionRotate)
        {
            uvs[i] = regionU + (1 - regionUVs[i + 1]) * w;
            uvs[i + 1] = regionV + regionUVs[i] * h;
        }
        else
        {
            uvs[i] = regionU + regionUVs[i] * w;
            uvs[i + 1] = regionV + regionUVs[i + 1] * h;
        }
    }
}
} // namespace Skel
