// Reads skeleton data from the runtime's JSON skeleton format (see README.md). Files from mods
// are untrusted: anything malformed, inconsistent or out of range is refused with an error text.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonTypes.h"

#include <memory>
#include <string>
#include <string_view>

namespace Skel
{
class SkeletonReader
{
public:
    // The loader makes every attachment; it must outlive the reads.
    explicit SkeletonReader(AttachmentLoader& loader) : m_loader(loader) {}

    // Null, with the error set, when the text is not a valid skeleton.
    std::shared_ptr<SkeletonData> ReadText(std::string_view json);
    // Reads the file through fileReader; the error then begins with the path.
    std::shared_ptr<SkeletonData> ReadFile(const std::string& path, const FileReader& fileReader);
    const std::string& GetError() const { return m_error; }

private:
    AttachmentLoader& m_loader;
    std::string m_error;
};
} // namespace Skel
