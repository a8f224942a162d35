// A rectangular picture placed on a bone: position, rotation, scale and size in the bone's space.
#pragma once

#include "Tarnex/libs/skeleton/Attachment.h"

#include <array>

namespace Skel
{
class Bone;

class RegionAttachment : public TexturedAttachment
{
public:
    // The corners, in the order of uvs, offset and the world vertices: bottom-left, top-left,
    // top-right, bottom-right of the picture (y up in the bone's space).
    static constexpr int kVertexFloats = 8;

    explicit RegionAttachment(std::string name) : TexturedAttachment(AttachmentType::Region, std::move(name)) {}

    // Texture coordinates of the corners from the picture's rectangle in its texture (v grows
    // downwards); rotate: the picture is stored turned 90 degrees clockwise.
    void SetUVs(float u, float v, float u2, float v2, bool rotate);
    // Recomputes the corners in the bone's space from the placement and the region sizes. A
    // region without sizes (0) covers the whole attachment.
    void UpdateOffset();
    // The four corners in world space, through the bone's world transform: 8 floats, x then y.
    void ComputeWorldVertices(const Bone& bone, float* out) const;

    float x = 0, y = 0;
    float rotation = 0; // degrees
    float scaleX = 1, scaleY = 1;
    float width = 0, height = 0;
    std::array<float, kVertexFloats> uvs{};
    std::array<float, kVertexFloats> offset{};
};
} // namespace Skel
