// The disk as a file provider. Engine paths are lower case while disk names are not, so every
// component of a path is matched against the disk without regard to letter case.
#pragma once

#include "Tarnex/src/IO/IFileProvider.h"
#include "Tarnex/src/Log/ILogger.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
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
    // caller reports). Until the system reports what the task did, the kept listing of the
    // folder asks the disk about the three names at each lookup.
    DetachedReplace PrepareReplace(const Path& temp, const Path& target, const Path& backup) override;
    size_t Enumerate(const Path& dir, std::vector<std::u16string>& names) override;
    void InvalidateCache() override { m_listings.clear(); }
    // Applies to the kept listings what the system reported changed in their folders since the
    // last call (by any program): names added and removed, folders gone with what was kept
    // beneath them; after lost reports, every listing is dropped.
    void ForgetChangedListings() override;

    // How many times this provider has asked the operating system about the disk (stat, folder
    // listings, opens, folder creation and removals).
    uint64_t DiskAccesses() const { return m_diskAccesses; }

private:
    enum class Kind : uint8_t
    {
        kUnknown, // there, but not looked at: the first lookup asks the disk
        kFile,
        kFolder,
        kBroken, // listed, but stat fails (a link to nowhere)
        kUnsure, // named by a change made here that may have failed: every lookup asks the disk
    };
    struct Entry
    {
        std::string name;      // as the disk spells it
        std::u16string folded; // the name lower-cased, as lookups come
        bool exact = false;    // the name is spelt as its folded form
        Kind kind = Kind::kUnknown;
    };
    // For a lower-cased name: the entry that a lookup of it picks, and how many entries fold to it.
    struct Choice
    {
        size_t index = 0;
        size_t count = 0;
    };
    // Lookups by a part of a path, without making a string of it.
    struct FoldedHash
    {
        using is_transparent = void;
        size_t operator()(std::u16string_view text) const noexcept { return std::hash<std::u16string_view>{}(text); }
    };
    // One folder's entries, and for each lower-cased name the entry that a lookup of it picks: the
    // one spelt exactly so, otherwise the smallest name. Entries come and go one by one as the
    // file layer and the system's reports change the folder.
    struct Listing
    {
        std::vector<Entry> entries;
        std::unordered_map<std::u16string, Choice, FoldedHash, std::equal_to<>> byFolded;

        // Adds a name (a name that is not UTF-8 can never be asked for, and is left out); a name
        // listed already takes the kind given.
        void Add(std::string_view name, Kind kind);
        void Remove(std::string_view name);
        // The entry a lookup of the lower-cased name picks; null when none.
        Entry* Find(std::u16string_view folded);
    };
    struct Found
    {
        std::string native;
        Kind kind = Kind::kUnknown;
    };

    // The disk spelling of a path: each component as given when it exists so, otherwise the
    // entry of its folder whose name matches it ignoring case (the smallest name when several
    // do). With forCreate the last component may be missing and keeps the spelling given.
    // Empty when the path cannot be found; errno then holds the reason. Making folders and
    // removing always ask the disk (askDisk); a lookup for writing asks it when a folder on the
    // way is not in the kept listings, so that a folder made behind the provider's back is
    // written into rather than missed.
    std::optional<Found> Resolve(const Path& path, bool forCreate, bool askDisk = false);
    std::optional<std::string> ResolveOnDisk(const std::string& native, bool forCreate);
    std::string FindFolded(const std::string& dir, const std::u16string& wanted);
    // The cached listing of a folder (its disk spelling), listing it now when it is not cached.
    // Null when the folder cannot be listed; errno then holds the reason.
    Listing* ListingOf(const std::string& folder);
    // What a name is on the disk now (native: its disk spelling).
    Kind KindOnDisk(const std::string& native);
    // The kept listing of the folder of a disk spelling learns a change made through the
    // provider; a folder removed takes what was kept beneath it.
    void NoteAdded(const std::string& native, Kind kind);
    void NoteRemoved(const std::string& native);
    // A replace made or prepared: each of the three names (disk spellings; backup may be empty)
    // is there or not as the replace turns out, so each is asked of the disk until the system's
    // reports or a new listing tell.
    void NoteReplaced(const std::string& temp, const std::string& target, const std::string& backup);
    // Asks the system to report changes to the folder (its disk spelling) from now on; a folder
    // it cannot watch has its listing dropped at every ForgetChangedListings instead.
    void Watch(const std::string& folder);
    // Drops the listing kept under the key and those of every folder beneath it.
    void ForgetTree(const std::string& folder);

    int Stat(const std::string& native, struct stat& st);
    void LogErrno(std::string_view operation, const Path& path, int error,
                  std::source_location where = std::source_location::current());

    std::shared_ptr<ILogger> m_logger;
    // Folder listings keyed by the folder's disk spelling ("" is the working folder). A file
    // written, a folder made or removed and a replace made or prepared through this provider
    // change the listing of their folder at once; InvalidateCache drops them all.
    // ForgetChangedListings applies what the system reports changed (the engine calls it once a
    // frame, so that a file another program adds, removes or renames is seen from the next frame
    // on). Relative names are listed against the working folder of the moment; a program that
    // changes its working folder calls InvalidateCache.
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
