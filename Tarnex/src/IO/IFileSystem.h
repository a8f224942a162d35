// The one file system over the disk provider and the mounted packs.
#pragma once

#include "Tarnex/src/IO/FileStats.h"
#include "Tarnex/src/IO/IFileProvider.h"
#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/IO/Path.h"

#include <memory>
#include <string>
#include <vector>

namespace Tarnex
{
class FileArchive;

class IFileSystem
{
public:
    virtual ~IFileSystem() = default;
    virtual FileStats GetStats(const Path& path) = 0;
    virtual bool Exists(const Path& path) = 0;
    virtual bool IsDirectory(const Path& path) = 0;
    virtual bool IsFile(const Path& path) = 0;
    // Reads look under the root folder first.
    virtual std::shared_ptr<IStream> Open(const Path& path, int mode) = 0;
    virtual std::shared_ptr<IStream> OpenDirect(const Path& path, int mode) = 0;
    virtual bool MakeDirs(const Path& path) = 0;
    // One folder on disk (packs are read only); its parent must exist. A file system without a
    // disk makes none.
    virtual bool MakeDir(const Path&) { return false; }
    virtual bool Delete(const Path& path) = 0;
    // Replaces target with the finished file temp on disk (IFileProvider::ReplaceFile); packs are
    // read only. A file system without a disk replaces nothing.
    virtual bool ReplaceFile(const Path&, const Path&, const Path&) { return false; }
    // The replace prepared for another thread (IFileProvider::PrepareReplace); empty without a disk.
    virtual DetachedReplace PrepareReplace(const Path&, const Path&, const Path&) { return {}; }
    virtual int Enumerate(const Path& dir, std::vector<std::u16string>& names) = 0;
    virtual void SetRoot(const Path& root) = 0;
    virtual const Path& GetRoot() const = 0;
    virtual void SetProvider(std::shared_ptr<IFileProvider> provider) = 0;
    virtual const std::shared_ptr<IFileProvider>& GetProvider() const = 0;
    virtual bool AddProvider(std::shared_ptr<FileArchive> pack) = 0;
};
} // namespace Tarnex
