// Opens a zip pack and indexes it; a stream that is not a zip gives nothing.
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"

#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/ZipFileArchive.h"

namespace Tarnex
{
bool ZipFileArchiveLoader::CanLoad(std::u16string_view path) const
{
    std::u16string ext = Path::Extension(Path(path));
    return ext.empty() || ext == u".pak" || ext == u".zip";
}

std::shared_ptr<IAsset> ZipFileArchiveLoader::Load(const AssetLoadValues& values,
                                                   const std::shared_ptr<IStream>& stream,
                                                   const std::shared_ptr<ILogger>& logger)
{
    if (!stream || !stream->CanRead())
        return nullptr;
    std::string password;
    if (auto* v = dynamic_cast<const FileArchiveLoaderValues*>(&values))
        password = v->Password();
    auto archive = std::make_shared<ZipFileArchive>(stream, logger, password);
    if (!archive->OpenZip())
        return nullptr;
    archive->BuildIndex();
    // A pack whose files all fail (methods this reader lacks, a wrong or missing password) is
    // not mounted, so that the caller learns nothing can be read from it.
    if (archive->ReadableFiles() == 0)
    {
        if (logger)
            logger->Warning(u"zip is empty");
        return nullptr;
    }
    return archive;
}
} // namespace Tarnex
