// Opens a 7z pack and indexes it; a stream that is not a 7z archive gives nothing, silently.
#include "Tarnex/src/IO/Archive/SzFileArchiveLoader.h"

#include "Tarnex/src/IO/Archive/SzFileArchive.h"
#include "Tarnex/src/Log/LogMessages.h"

namespace Tarnex
{
bool SzFileArchiveLoader::CanLoad(std::u16string_view path) const
{
    std::u16string ext = Path::Extension(Path(path));
    return ext.empty() || ext == u".pak" || ext == u".7z";
}

std::shared_ptr<IAsset> SzFileArchiveLoader::Load(const AssetLoadValues&, const std::shared_ptr<IStream>& stream,
                                                  const std::shared_ptr<ILogger>& logger)
{
    if (!stream || !stream->CanRead())
        return nullptr;
    // The zip loader may have read the stream before.
    if (!stream->SetPosition(0))
        return nullptr;
    auto archive = std::make_shared<SzFileArchive>(stream, logger);
    int result = archive->OpenArchive();
    if (result == SzFileArchive::kNoArchive)
        return nullptr;
    if (result != SzFileArchive::kOk)
    {
        std::u16string text = SzFileArchive::ResultText(result);
        if (!archive->Refusal().empty())
            text += u", " + archive->Refusal();
        LogAtSource(logger.get(), kLogError, text);
        return nullptr;
    }
    archive->BuildIndex();
    return archive;
}
} // namespace Tarnex
