// Fuzz target: texture atlas files as mods ship them. An atlas that reads gives every region to
// the atlas attachment loader as a region and as a mesh, whose corners and texture coordinates
// are then computed.
#include "Tarnex/libs/skeleton/Atlas.h"
#include "Tarnex/libs/skeleton/AtlasAttachmentLoader.h"
#include "Tarnex/libs/skeleton/Bone.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkeletonPaths.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "fuzz/support/FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace
{
using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Pictures whose name starts with 'x' fail to load; the others are 64 pixels wide and as
    // high as their name is long times 16.
    const Skel::TextureLoader textures = [](Skel::AtlasPage& page, const std::string& path) {
        Check(Skel::IsSafeRelativePath(page.name));
        Check(path == Skel::JoinPath("mods/fuzz", page.name));
        if (page.name.front() == 'x')
            return false;
        page.width = 64;
        page.height = static_cast<int>(page.name.size()) * 16;
        page.rendererObject = std::make_shared<int>(1);
        return true;
    };
    std::string error;
    std::shared_ptr<Skel::Atlas> atlas = Skel::Atlas::Parse(text, "mods/fuzz", textures, error);
    if (!atlas)
    {
        Check(!error.empty());
        return 0;
    }

    Skel::AtlasAttachmentLoader loader(atlas);
    Skel::Skin skin("fuzz");
    Skel::BoneData boneData;
    Skel::Bone bone(boneData, nullptr);
    bone.rotation = 30;
    bone.UpdateWorldTransform(false, true, 0, 0);
    for (const Skel::AtlasRegion& region : atlas->GetRegions())
    {
        Check(region.page != nullptr);
        Check(region.u >= 0 && region.u2 <= 1 && region.v >= 0 && region.v2 <= 1);
        std::string loaderError;
        auto attachment =
            loader.NewAttachment(skin, Skel::AttachmentType::Region, region.name, region.name, loaderError);
        Check(attachment != nullptr);
        auto& picture = static_cast<Skel::RegionAttachment&>(*attachment);
        picture.width = static_cast<float>(region.originalWidth);
        picture.height = static_cast<float>(region.originalHeight);
        picture.UpdateOffset();
        float corners[Skel::RegionAttachment::kVertexFloats];
        picture.ComputeWorldVertices(bone, corners);
        for (const float corner : corners)
            Check(std::isfinite(corner));

        auto meshAttachment =
            loader.NewAttachment(skin, Skel::AttachmentType::Mesh, region.name, region.name, loaderError);
        Check(meshAttachment != nullptr);
        auto& mesh = static_cast<Skel::MeshAttachment&>(*meshAttachment);
        mesh.regionUVs = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh.UpdateUVs();
        for (const float uv : mesh.uvs)
            Check(uv >= 0 && uv <= 1);
    }
    return 0;
}
