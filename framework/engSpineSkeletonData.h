// One skeleton of the skeletal-animation runtime as a framework resource: the file N.json (the
// resource's path N is kept without ".json"), read with the atlas N.atlas when there is one, and
// otherwise with a picture file per attachment in N's folder.
#pragma once

#include "framework/engFileResource.h"

#include <cstdint>
#include <memory>

namespace Skel
{
class SkeletonData;
}
class engSpineInstance;

class engSpineSkeletonData : public engFileResource
{
public:
    engSpineSkeletonData() = default;
    ~engSpineSkeletonData() override;
    engSpineSkeletonData(const engSpineSkeletonData&) = delete;
    engSpineSkeletonData& operator=(const engSpineSkeletonData&) = delete;

    // Cuts the path at its last ".json" and sets the loaded flag when path + ".json" exists. No
    // file is read.
    void Init() override;
    // Gives back the skeleton and clears the loaded flag, so that a new path reads anew.
    void Release() override;
    // Reads the skeleton (once); false when not loaded or when the file cannot be read, which is
    // logged as "Spine: Can't load skeleton " + the path.
    bool Precache() override;
    // Gives back the skeleton read by Precache; instances made from it keep what they use.
    void Unload() override;

    // A new posed copy of the skeleton, owned by the caller; null when Precache fails.
    engSpineInstance* CreateInstance();

    const std::shared_ptr<Skel::SkeletonData>& GetSkeletonData() const { return m_skeletonData; }
    // 1 when the skeleton was read with an atlas.
    int32_t GetAtlasUsed() const { return m_atlasUsed; }

    // The folder of a skeleton path, where its attachment pictures lie: the path up to its last
    // "/", or the whole path when it has none.
    static std::string PictureFolder(const std::string& path);

private:
    std::shared_ptr<Skel::SkeletonData> m_skeletonData;
    int32_t m_atlasUsed = 0;
};
