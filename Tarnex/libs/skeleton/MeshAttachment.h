// A textured mesh whose vertices move with one bone (the slot's), optionally deformed by the
// slot's deform vertices.
#pragma once

#include "Tarnex/libs/skeleton/TexturedMesh.h"

namespace Skel
{
class Slot;

class MeshAttachment : public TexturedMesh
{
public:
    explicit MeshAttachment(std::string name) : TexturedMesh(AttachmentType::Mesh, std::move(name)) {}

    // WorldVerticesLength() floats: the vertices (or the slot's deform vertices, when the slot
    // holds as many) through the world transform of the slot's bone.
    void ComputeWorldVertices(const Slot& slot, float* out) const;

    std::vector<float> vertices; // x, y per vertex, in the bone's space
};
} // namespace Skel
