// A textured mesh whose every vertex is a weighted blend of positions on several bones.
#pragma once

#include "Tarnex/libs/skeleton/TexturedMesh.h"

namespace Skel
{
class Slot;

class SkinnedMeshAttachment : public TexturedMesh
{
public:
    explicit SkinnedMeshAttachment(std::string name) : TexturedMesh(AttachmentType::SkinnedMesh, std::move(name)) {}

    // WorldVerticesLength() floats. A slot holding two deform floats per influence moves each
    // influence's position by them first.
    void ComputeWorldVertices(const Slot& slot, float* out) const;
    // Floats of deform vertices that apply to this mesh: two per influence.
    int DeformLength() const { return static_cast<int>(weights.size() / 3 * 2); }

    // Per vertex: the number of influences, then the index of the bone of each.
    std::vector<int> bones;
    // Per influence: x, y in its bone's space, then the weight.
    std::vector<float> weights;
};
} // namespace Skel
