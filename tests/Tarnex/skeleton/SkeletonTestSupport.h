// Helpers of the skeleton runtime tests: an attachment loader that records what it is asked for
// and reads of skeleton text.
#pragma once

#include "Tarnex/libs/skeleton/AttachmentLoader.h"
#include "Tarnex/libs/skeleton/BoundingBoxAttachment.h"
#include "Tarnex/libs/skeleton/MeshAttachment.h"
#include "Tarnex/libs/skeleton/RegionAttachment.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/SkeletonReader.h"
#include "Tarnex/libs/skeleton/SkinnedMeshAttachment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace SkelTest
{
// Makes plain attachments without pictures; a path can be made to fail or to be left out.
class RecordingLoader : public Skel::AttachmentLoader
{
public:
    struct Call
    {
        Skel::AttachmentType type;
        std::string name;
        std::string path;
    };

    std::shared_ptr<Skel::Attachment> NewAttachment(Skel::Skin&, Skel::AttachmentType type, const std::string& name,
                                                    const std::string& path, std::string& error) override
    {
        calls.push_back({type, name, path});
        if (path == failPath)
        {
            error = "cannot load picture " + path;
            return nullptr;
        }
        if (path == skipPath)
            return nullptr;
        return Skel::NewAttachmentOfType(type, name);
    }

    std::vector<Call> calls;
    std::string failPath;
    std::string skipPath;
};

// The data of a skeleton text that must be valid: a read error fails the test.
inline std::shared_ptr<Skel::SkeletonData> ReadValid(const std::string& json)
{
    RecordingLoader loader;
    Skel::SkeletonReader reader(loader);
    std::shared_ptr<Skel::SkeletonData> data = reader.ReadText(json);
    EXPECT_TRUE(data) << reader.GetError();
    return data;
}

// The error of a skeleton text that must be refused.
inline std::string ReadError(const std::string& json)
{
    RecordingLoader loader;
    Skel::SkeletonReader reader(loader);
    const std::shared_ptr<Skel::SkeletonData> data = reader.ReadText(json);
    EXPECT_FALSE(data) << "accepted: " << json;
    EXPECT_FALSE(reader.GetError().empty());
    return reader.GetError();
}
} // namespace SkelTest
