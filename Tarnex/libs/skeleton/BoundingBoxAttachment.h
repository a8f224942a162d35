// A polygon on a bone for hit tests; it draws nothing.
#pragma once

#include "Tarnex/libs/skeleton/Attachment.h"

#include <vector>

namespace Skel
{
class Bone;

class BoundingBoxAttachment : public Attachment
{
public:
    explicit BoundingBoxAttachment(std::string name) : Attachment(AttachmentType::BoundingBox, std::move(name)) {}

    // vertices.size() floats through the bone's world transform.
    void ComputeWorldVertices(const Bone& bone, float* out) const;

    std::vector<float> vertices; // x, y per corner, in the bone's space
};
} // namespace Skel
