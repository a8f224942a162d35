// A source of files: the disk or one mounted pack.
#pragma once

#include "Tarnex/src/IO/DetachedReplace.h"
#include "Tarnex/src/IO/FileStats.h"
#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/IO/Path.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tarnex
{
class IFileProvider
{
public:
    virtual ~IFileProvider() = default;
    virtual bool Exists(const Path& path) = 0;
    virtual FileStats GetStats(const Path& path) = 0;
    // Mode 0 read, 1 write, 2 append; empty on failure.
    virtual std::shared_ptr<IStream> Open(const Path& path, int mode) = 0;
    // Creates one directory level.
    virtual bool MakeDir(const Path& path) = 0;
    virtual bool Delete(const Path& path) = 0;
    // Puts the finished file temp in place of target so that a crash at any moment leaves the old
    // or the new file under target, keeping the old one as backup (an empty backup keeps none).
    // False when target was not replaced. Read-only sources replace nothing.
    virtual bool ReplaceFile(const Path&, const Path&, const Path&) { return false; }
    // ReplaceFile split in two (IEngine::PrepareReplaceFile): the names are found now, on the
    // calling thread; the task answered writes the bytes to temp and replaces, touching nothing
    // of the provider, so that it may run on another thread. Empty where the source cannot.
    virtual DetachedReplace PrepareReplace(const Path&, const Path&, const Path&) { return {}; }
    // Appends the names in a directory; answers how many were appended.
    virtual size_t Enumerate(const Path& dir, std::vector<std::u16string>& names) = 0;
    // Forgets whatever the provider remembers of its files, so that the next lookup asks the
    // source again. Providers that remember nothing ignore it.
    virtual void InvalidateCache() {}
    // Forgets what the provider remembers of the parts of its source that changed since the
    // last call, by whoever changed them. Providers that remember nothing ignore it.
    virtual void ForgetChangedListings() {}
};

class AbstractFileProvider : public IFileProvider
{
};
} // namespace Tarnex
