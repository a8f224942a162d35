// What meshes with and without bone weights share: triangles over vertices whose texture
// coordinates are given inside the picture and placed into its texture region.
#pragma once

#include "Tarnex/libs/skeleton/Attachment.h"

#include <vector>

namespace Skel
{
class TexturedMesh : public TexturedAttachment
{
public:
    // uvs from regionUVs (0..1 inside the picture, v downwards) and the picture's rectangle in
    // its texture; regionRotate: the picture is stored turned 90 degrees clockwise.
    void UpdateUVs();
    // Number of floats of the world vertices (two per vertex).
    int WorldVerticesLength() const { return static_cast<int>(regionUVs.size()); }

    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<int> triangles; // three vertex indexes per triangle
    int hullLength = 0;         // floats of the outline, which comes first among the vertices
    std::vector<int> edges;     // pairs of vertex indexes, for editors
    float width = 0, height = 0;
    float regionU = 0, regionV = 0, regionU2 = 1, regionV2 = 1;
    bool regionRotate = false;

protected:
    using TexturedAttachment::TexturedAttachment;
};
} // namespace Skel
