// The disk as a file provider. Engine paths are lower case while disk names are not, so every
// component of a path is matched against the disk without regard to letter case.
#pragma once

#include "Tarnex/src/IO/IFileProvider.h"
#include "Tarnex/src/Log/ILogger.h"

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarnex
{
class POSIXFileProvider : public AbstractFileProvider
{
public:
    // With cacheListings, each folder is listed once and later lookups are answered from the
    // listing (see the cache below); without it every lookup asks the disk.
    explicit POSIXFileProvider(std::shared_ptr<ILogger> logger, bool cacheListings = false);
    ~POSIXFileProvider() override;
    POSIXFileProvider(const POSIXFileProvider&) = delete;
    POSIXFileProvider& operator=(const POSIXFileProvider&) = delete;

    bool Exists(const Path& path) override;
    FileStats GetStats(const Path& path) override;
    std::shared_ptr<IStream> Open(const Path& path, int mode) override;
    bool MakeDir(const Path& path) override;
    bool Delete(const Path& path) override;
    // The durable replace of DurableReplace, on the disk spellings of the three paths (a name
    // not on disk yet keeps the spelling given). A backup that cannot be kept is logged as an
    // error and does not stop the replace.
    bool ReplaceFile(const Path& temp, const Path& target, const Path& backup) override;
    // The disk spellings found now; the task runs WriteAndReplace on them and logs nothing (its
    // caller reports). The kept listings of the folder are dropped now and, for what the task
    // changes later, by ForgetChangedListings.
    DetachedReplace PrepareReplace(const Path& temp, const Path& target, const Path& backup) override;
    size_t Enumerate(const Path& dir, std::vector<std::u16string>& names) override;
    void InvalidateCache() override { m_listings.clear(); }
    // Drops the kept listings of the folders that the system reported changed since the last
    // call (by any program), so that the next lookup there lists the folder again.
    void ForgetChangedListings() override;

    // How many times this provider has asked the operating system about the disk (stat, folder
    // listings, opens, folder creation and removals).
    uint64_t DiskAccesses() const { return m_diskAccesses; }

private:
    enum class Kind : uint8_t
    {
        kUnknown, // not looked at: ask the disk
        kFile,
        kFolder,
        kBroken, // listed, but stat fails (a link to nowhere)
    };
    struct Entry
    {
        std::string name; // as the disk spells it
        Kind kind = Kind::kUnknown;
    };
    // One folder's entries in the listing's order, and for each lower-cased name the entry that
    // a lookup of it picks.
    struct Listing
    {
        std::vector<Entry> entries;
        std::unordered_map<std::u16string, size_t> byFolded;
    };
    struct Found
    {
        std::string native;
        Kind kind = Kind::kUnknown;
    };

    // The disk spelling of a path: each component as given when it exists so, otherwise the
    // entry of its folder whose name matches it ignoring case (the smallest name when several
    // do). With forCreate the last component may be missing and keeps the spelling given.
    // Empty when the path cannot be found; errno then holds the reason. Lookups for writing,
    // creating and removing always ask the disk (askDisk), so that a folder made or a file
    // placed behind the provider's back is written into rather than missed.
    std::optional<Found> Resolve(const Path& path, bool forCreate, bool askDisk = false);
    std::optional<std::string> ResolveOnDisk(const std::string& native, bool forCreate);
    std::string FindFolded(const std::string& dir, const std::u16string& wanted);
    // The cached listing of a folder (its disk spelling), listing it now when it is not cached.
    // Null when the folder cannot be listed; errno then holds the reason.
    const Listing* ListingOf(const std::string& folder);
    // Asks the system to report changes to the folder (its disk spelling) from now on; a folder
    // it cannot watch has its listing dropped at every ForgetChangedListings instead.
    void Watch(const std::string& folder);
    // Drops the listing kept under the key and those of every folder beneath it.
    void ForgetTree(const std::string& folder);

    int Stat(const std::string& native, struct stat& st);
    void LogErrno(std::string_view operation, const Path& path, int error,
                  std::source_location where = std::source_location::current());

    std::shared_ptr<ILogger> m_logger;
    // Folder listings keyed by the folder's disk spelling ("" is the working folder). They are
    // dropped whole by every write, creation and removal made through this provider and by
    // InvalidateCache, and folder by folder by ForgetChangedListings when the system reports a
    // change there (the engine calls it once a frame, so that a file another program adds,
    // removes or renames is seen within a frame). Relative names are listed against the working
    // folder of the moment; a program that changes its working folder calls InvalidateCache.
    std::unordered_map<std::string, Listing> m_listings;
    bool m_cacheListings = false;
    uint64_t m_diskAccesses = 0;
    // The system's change notifications: its descriptor (-1 without), each watch with the
    // listing keys it covers, and whether a listing is kept that no watch covers.
    int m_notify = -1;
    std::unordered_map<int, std::vector<std::string>> m_watchKeys;
    std::unordered_map<std::string, int> m_watchOf;
    bool m_unwatched = false;
};
} // namespace Tarnex
