// The engine's file system: the disk first, then the packs from the last mounted to the first,
// with the language folder preferred for reads.
#pragma once

#include "Tarnex/src/IO/IFileSystem.h"

namespace Tarnex
{
class FileSystem : public IFileSystem
{
public:
    FileStats GetStats(const Path& path) override;
    bool Exists(const Path& path) override;
    bool IsDirectory(const Path& path) override;
    bool IsFile(const Path& path) override;
    std::shared_ptr<IStream> Open(const Path& path, int mode) override;
    std::shared_ptr<IStream> OpenDirect(const Path& path, int mode) override;
    bool MakeDirs(const Path& path) override;
    bool MakeDir(const Path& path) override;
    bool Delete(const Path& path) override;
    bool ReplaceFile(const Path& temp, const Path& target, const Path& backup) override;
    DetachedReplace PrepareReplace(const Path& temp, const Path& target, const Path& backup) override;
    int Enumerate(const Path& dir, std::vector<std::u16string>& names) override;
    void SetRoot(const Path& root) override { m_root = root; }
    const Path& GetRoot() const override { return m_root; }
    void SetProvider(std::shared_ptr<IFileProvider> provider) override { m_provider = std::move(provider); }
    const std::shared_ptr<IFileProvider>& GetProvider() const override { return m_provider; }
    bool AddProvider(std::shared_ptr<FileArchive> pack) override;

    size_t PackCount() const { return m_packs.size(); }

private:
    // The provider, then the packs from the last mounted to the first; stops at the first
    // provider for which f answers true.
    template <class F>
    bool AnyProvider(F&& f);

    std::shared_ptr<IFileProvider> m_provider;
    std::vector<std::shared_ptr<FileArchive>> m_packs;
    Path m_root;
};
} // namespace Tarnex
