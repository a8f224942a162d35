// The disk as a file provider. Engine paths are lower case while disk names are not, so every
// component of a path is matched against the disk without regard to letter case.
#pragma once

#include "Tarnex/src/IO/IFileProvider.h"
#include "Tarnex/src/Log/ILogger.h"

#include <memory>
#include <optional>
#include <string>

namespace Tarnex
{
class POSIXFileProvider : public AbstractFileProvider
{
public:
    explicit POSIXFileProvider(std::shared_ptr<ILogger> logger);

    bool Exists(const Path& path) override;
    FileStats GetStats(const Path& path) override;
    std::shared_ptr<IStream> Open(const Path& path, int mode) override;
    bool MakeDir(const Path& path) override;
    bool Delete(const Path& path) override;
    uint16_t Enumerate(const Path& dir, std::vector<std::u16string>& names) override;

    // The disk spelling of a path: each component as given when it exists so, otherwise the
    // entry of its folder whose name matches it ignoring case. With forCreate the last component
    // may be missing and keeps the spelling given. Empty when the path cannot be found; errno
    // then holds the reason.
    static std::optional<std::string> Resolve(const Path& path, bool forCreate);

private:
    void LogErrno(const char* file, int line, std::u16string_view operation, const Path& path, int error);

    std::shared_ptr<ILogger> m_logger;
};
} // namespace Tarnex
