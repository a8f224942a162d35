// Base of the mounted packs: a read-only file provider over an index of entry names.
#pragma once

#include "Tarnex/src/IO/IFileProvider.h"
#include "Tarnex/src/Resource/IAsset.h"

#include <map>

namespace Tarnex
{
class FileArchive : public AbstractFileProvider, public AbstractAssetT<FileArchive>
{
public:
    // Entries larger than this cannot be handed out as one memory block.
    static constexpr int64_t kMaxEntrySize = 0x7FFFFFFF;

    bool Exists(const Path& path) override { return m_index.find(path) != m_index.end(); }
    bool MakeDir(const Path&) override { return false; }
    bool Delete(const Path&) override { return false; }
    // The direct children of dir, in index order, one name per index entry.
    size_t Enumerate(const Path& dir, std::vector<std::u16string>& names) override;

    size_t EntryCount() const { return m_index.size(); }

protected:
    // Fills the index from the archive.
    virtual void build_file_index() = 0;
    // Of two entries with the same name the later one is reached.
    void IndexEntry(const Path& path, uint32_t entry) { m_index[path] = entry; }
    const uint32_t* FindEntry(const Path& path) const;
    // The folders that entry paths name as their parents but that have no entry of their own
    // (many zip writers store no folder entries). The pack kind adds a folder
    // record for each, so that they exist for lookups and listings.
    std::vector<Path> MissingFolders() const;

private:
    std::map<Path, uint32_t, PathLess> m_index;
};
} // namespace Tarnex
