// Disk access over stdio and POSIX calls, with case-insensitive name matching.
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/POSIX/DiskSpelling.h"
#include "Tarnex/src/IO/POSIX/DurableReplace.h"
#include "Tarnex/src/IO/POSIX/POSIXDirectory.h"
#include "Tarnex/src/IO/POSIX/POSIXFileStream.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace Tarnex
{
namespace
{
std::u16string Folded(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = Path::LowerUnit(c);
    return out;
}

std::string JoinNative(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (a.back() == '/')
        return a + b;
    return a + "/" + b;
}
} // namespace

POSIXFileProvider::POSIXFileProvider(std::shared_ptr<ILogger> logger, bool cacheListings)
    : m_logger(std::move(logger)), m_cacheListings(cacheListings)
{
    if (m_logger)
        m_logger->Info(u"Create POSIXFileProvider");
    if (m_cacheListings)
    {
        // Without notifications every listing counts as unwatched: it lasts until the next
        // ForgetChangedListings.
        m_notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_notify < 0)
            LogErrno("inotify_init1", Path(), errno);
    }
}

POSIXFileProvider::~POSIXFileProvider()
{
    if (m_notify >= 0)
        ::close(m_notify);
}

void POSIXFileProvider::Watch(const std::string& folder)
{
    // Additions, removals and renames in the folder, and the folder itself going away. Watching
    // a folder again answers its watch again, so a folder replaced under the same name gets
    // the new one's.
    constexpr uint32_t kEvents =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    const int watch = m_notify < 0 ? -1 : ::inotify_add_watch(m_notify, folder.empty() ? "." : folder.c_str(), kEvents);
    if (watch < 0)
    {
        // A folder that is not there is not listed either; any other refusal (the system's
        // limit of watches, say) leaves a listing that must not outlive the frame.
        if (m_notify < 0 || (errno != ENOENT && errno != ENOTDIR))
            m_unwatched = true;
        return;
    }
    auto known = m_watchOf.find(folder);
    if (known != m_watchOf.end() && known->second != watch)
        std::erase(m_watchKeys[known->second], folder);
    m_watchOf[folder] = watch;
    std::vector<std::string>& keys = m_watchKeys[watch];
    if (std::find(keys.begin(), keys.end(), folder) == keys.end())
        keys.push_back(folder);
}

void POSIXFileProvider::ForgetTree(const std::string& folder)
{
    if (folder.empty())
    {
        m_listings.clear();
        return;
    }
    std::erase_if(m_listings, [&](const auto& entry) {
        const std::string& key = entry.first;
        return key == folder ||
               (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 && key[folder.size()] == '/');
    });
}

void POSIXFileProvider::ForgetChangedListings()
{
    if (!m_cacheListings)
        return;
    if (m_unwatched)
    {
        m_listings.clear();
        m_unwatched = false;
    }
    if (m_notify < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;)
    {
        const ssize_t length = ::read(m_notify, buffer, sizeof buffer);
        if (length <= 0)
            break; // nothing more for now
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;)
        {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW)
            {
                // Some reports were lost: nothing kept can be trusted.
                m_listings.clear();
                continue;
            }
            auto watched = m_watchKeys.find(event.wd);
            if (watched == m_watchKeys.end())
                continue;
            const bool gone = (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0;
            for (const std::string& key : watched->second)
            {
                // A folder that went takes what was kept beneath its name with it.
                if (gone)
                    ForgetTree(key);
                else
                    m_listings.erase(key);
            }
            if (gone)
            {
                for (const std::string& key : watched->second)
                    m_watchOf.erase(key);
                if (!(event.mask & IN_IGNORED))
                    ::inotify_rm_watch(m_notify, event.wd);
                m_watchKeys.erase(watched);
            }
        }
    }
}

int POSIXFileProvider::Stat(const std::string& native, struct stat& st)
{
    ++m_diskAccesses;
    return ::stat(native.c_str(), &st);
}

// The entry of dir whose name folds to the same text as wanted; empty when there is none.
std::string POSIXFileProvider::FindFolded(const std::string& dir, const std::u16string& wanted)
{
    ++m_diskAccesses;
    return FindFoldedEntry(dir, wanted);
}

// The uncached lookup: the exact spelling first, then a walk that lists each folder whose
// component is not spelt as given.
std::optional<std::string> POSIXFileProvider::ResolveOnDisk(const std::string& native, bool forCreate)
{
    struct stat st;
    if (Stat(native, st) == 0)
        return native;
    if (errno != ENOENT && errno != ENOTDIR)
        return native; // the caller's own call reports this failure

    const bool absolute = native.front() == '/';
    std::string resolved = absolute ? "/" : "";
    size_t start = absolute ? 1 : 0;
    while (start <= native.size())
    {
        size_t slash = native.find('/', start);
        const bool last = slash == std::string::npos;
        std::string part = native.substr(start, last ? std::string::npos : slash - start);
        start = last ? native.size() + 1 : slash + 1;
        if (part.empty())
            continue;
        std::string candidate = JoinNative(resolved, part);
        if (Stat(candidate, st) == 0)
        {
            resolved = std::move(candidate);
            continue;
        }
        std::string match = FindFolded(resolved, Folded(Utf8ToWideString(part)));
        if (!match.empty())
            resolved = JoinNative(resolved, match);
        else if (forCreate && last)
            resolved = std::move(candidate);
        else
        {
            errno = ENOENT;
            return std::nullopt;
        }
    }
    return resolved;
}

const POSIXFileProvider::Listing* POSIXFileProvider::ListingOf(const std::string& folder)
{
    auto cached = m_listings.find(folder);
    if (cached != m_listings.end())
        return &cached->second;

    // Watched before it is listed, so that no change slips between the listing and the watch.
    Watch(folder);
    ++m_diskAccesses;
    auto dir = POSIXDirectory::Open(folder.empty() ? "." : folder);
    if (!dir)
        return nullptr;
    Listing listing;
    for (auto e = dir->Next(); e.ok; e = dir->Next())
    {
        if (e.name == "." || e.name == "..")
            continue;
        // A name that is not UTF-8 can never be asked for through a wide path.
        bool ok = false;
        std::u16string wide = Utf8ToWideString(e.name, &ok);
        if (!ok)
            continue;
        Kind kind = e.type == DT_DIR ? Kind::kFolder : Kind::kFile;
        if (e.type == DT_LNK || e.type == DT_UNKNOWN)
        {
            // What a link points at, or a file system that does not say: ask once now.
            struct stat st;
            if (Stat(JoinNative(folder, e.name), st) != 0)
                kind = Kind::kBroken;
            else
                kind = S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kFile;
        }
        std::u16string folded = Folded(wide);
        const bool exact = folded == wide;
        const size_t index = listing.entries.size();
        listing.entries.push_back({e.name, kind});
        // Lookups come lower case: the entry spelt exactly so wins, otherwise the smallest name.
        auto [it, added] = listing.byFolded.try_emplace(std::move(folded), index);
        if (!added)
        {
            const Entry& held = listing.entries[it->second];
            const bool heldExact = Utf8ToWideString(held.name) == it->first;
            if (!heldExact && (exact || e.name < held.name))
                it->second = index;
        }
    }
    return &m_listings.emplace(folder, std::move(listing)).first->second;
}

std::optional<POSIXFileProvider::Found> POSIXFileProvider::Resolve(const Path& path, bool forCreate, bool askDisk)
{
    bool ok = false;
    std::string native = WideToUtf8String(Path::ToNative(path), &ok);
    if (!ok || native.empty())
    {
        errno = ENOENT;
        return std::nullopt;
    }
    if (!m_cacheListings || askDisk || forCreate)
    {
        auto onDisk = ResolveOnDisk(native, forCreate);
        if (!onDisk)
            return std::nullopt;
        return Found{std::move(*onDisk), Kind::kUnknown};
    }

    // Engine paths are normalised: no "." or ".." components, every component lower case.
    const std::u16string& text = path.Text();
    const bool absolute = text.front() == u'/';
    Found found{absolute ? "/" : "", Kind::kFolder};
    size_t start = absolute ? 1 : 0;
    while (start <= text.size())
    {
        size_t slash = text.find(u'/', start);
        const bool last = slash == std::u16string::npos;
        std::u16string part = text.substr(start, last ? std::u16string::npos : slash - start);
        start = last ? text.size() + 1 : slash + 1;
        if (part.empty())
            continue;
        if (found.kind != Kind::kFolder)
        {
            errno = ENOENT;
            return std::nullopt;
        }
        const Listing* listing = ListingOf(found.native);
        if (!listing)
        {
            if (errno == ENOENT || errno == ENOTDIR)
            {
                errno = ENOENT;
                return std::nullopt;
            }
            // A folder that may be passed through but not listed: ask the disk directly.
            auto onDisk = ResolveOnDisk(native, forCreate);
            if (!onDisk)
                return std::nullopt;
            return Found{std::move(*onDisk), Kind::kUnknown};
        }
        auto it = listing->byFolded.find(part);
        if (it != listing->byFolded.end())
        {
            const Entry& entry = listing->entries[it->second];
            found.native = JoinNative(found.native, entry.name);
            found.kind = entry.kind;
        }
        else if (forCreate && last)
        {
            found.native = JoinNative(found.native, WideToUtf8String(part));
            found.kind = Kind::kUnknown;
        }
        else
        {
            errno = ENOENT;
            return std::nullopt;
        }
    }
    return found;
}

void POSIXFileProvider::LogErrno(std::string_view operation, const Path& path, int error, std::source_location where)
{
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    LogRecord message;
    message.AppendNarrow(text ? text : "Unknown").AppendWide(u":").AppendInt(error);
    message.AppendWide(u" for '").AppendWide(path.Text()).AppendWide(u"'");
    LogOperation(m_logger.get(), kLogError, operation, message.Text(), where);
}

bool POSIXFileProvider::Exists(const Path& path)
{
    auto found = Resolve(path, false);
    if (!found)
        return false;
    if (found->kind != Kind::kUnknown)
        return found->kind != Kind::kBroken;
    struct stat st;
    return Stat(found->native, st) == 0;
}

FileStats POSIXFileProvider::GetStats(const Path& path)
{
    auto found = Resolve(path, false);
    struct stat st;
    if (!found || Stat(found->native, st) != 0)
    {
        int error = errno;
        if (error != ENOENT)
            LogErrno("GetStats", path, error);
        return {};
    }
    FileStats s;
    s.size = st.st_size;
    s.modified = st.st_mtime;
    s.changed = st.st_ctime;
    s.accessed = st.st_atime;
    s.device = uint64_t(st.st_dev);
    s.node = uint64_t(st.st_ino);
    s.flags = S_ISDIR(st.st_mode) ? FileStats::kDirectory : 0;
    struct stat link;
    ++m_diskAccesses;
    if (::lstat(found->native.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        s.flags |= FileStats::kLink;
    s.valid = true;
    return s;
}

std::shared_ptr<IStream> POSIXFileProvider::Open(const Path& path, int mode)
{
    const bool reading = mode != kStreamWrite && mode != kStreamAppend;
    auto found = Resolve(path, !reading);
    if (!found)
        return nullptr;
    // Known from the listing: a folder is not a file, and a link to nowhere does not open.
    if (reading && (found->kind == Kind::kFolder || found->kind == Kind::kBroken))
        return nullptr;
    const char* how = mode == kStreamWrite ? "wbe" : mode == kStreamAppend ? "ab+e" : "rbe";
    ++m_diskAccesses;
    std::FILE* f = std::fopen(found->native.c_str(), how);
    const int error = errno;
    if (!reading)
        InvalidateCache(); // the file may be new
    if (!f)
    {
        // A file that cannot be written is named with the system's reason (a read-only folder,
        // a full disk); a file to read may be missing on purpose and is told by the caller.
        if (!reading)
            LogErrno("Open", path, error);
        return nullptr;
    }
    // A directory opens with stdio on Linux; it is not a file.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))
    {
        std::fclose(f);
        return nullptr;
    }
    return std::make_shared<POSIXFileStream>(f, reading ? kStreamRead : mode, std::move(found->native));
}

bool POSIXFileProvider::MakeDir(const Path& path)
{
    // Whether the kept listings know the path, so that a folder made behind the provider's back
    // can be told from one the caller was right to expect.
    const bool known = m_cacheListings && Resolve(path, false).has_value();
    auto found = Resolve(path, true);
    if (found)
        ++m_diskAccesses;
    if (!found || ::mkdir(found->native.c_str(), 0777) != 0)
    {
        int error = errno;
        InvalidateCache();
        struct stat st;
        // The caller saw the folder missing only because the listing was old: it is there.
        if (found && error == EEXIST && m_cacheListings && !known && Stat(found->native, st) == 0 &&
            S_ISDIR(st.st_mode))
            return true;
        LogErrno("MakeDir", path, error);
        return false;
    }
    InvalidateCache();
    return true;
}

bool POSIXFileProvider::Delete(const Path& path)
{
    auto found = Resolve(path, false, true);
    // The entry itself, not what a link points at: a link goes as a link.
    struct stat st;
    ++m_diskAccesses;
    if (!found || ::lstat(found->native.c_str(), &st) != 0)
    {
        int error = errno;
        if (error != ENOENT)
            LogErrno("GetStats", path, error);
        return false;
    }
    ++m_diskAccesses;
    int rc = S_ISDIR(st.st_mode) ? ::rmdir(found->native.c_str()) : ::unlink(found->native.c_str());
    int error = errno;
    InvalidateCache();
    if (rc != 0)
    {
        LogErrno("Delete", path, error);
        return false;
    }
    return true;
}

bool POSIXFileProvider::ReplaceFile(const Path& temp, const Path& target, const Path& backup)
{
    auto from = Resolve(temp, false, true);
    if (!from)
    {
        LogErrno("ReplaceFile", temp, errno);
        return false;
    }
    auto to = Resolve(target, true);
    std::optional<Found> kept;
    if (to && !backup.IsEmpty())
        kept = Resolve(backup, true);
    if (!to || (!backup.IsEmpty() && !kept))
    {
        LogErrno("ReplaceFile", to ? backup : target, errno);
        return false;
    }
    // fsync, two lstat, unlink, link and rename of the backup's second name, a flush of its
    // folder, the rename over the target, and a flush for each folder.
    m_diskAccesses += 9;
    const DurableReplaceResult done = DurableReplace(from->native, to->native, kept ? kept->native : std::string());
    InvalidateCache();
    if (!done.replaced || !done.flushed)
    {
        LogErrno(std::string("ReplaceFile ") + done.step, done.replaced ? target : temp, done.error);
        return false;
    }
    if (done.step)
    {
        char buffer[256];
        const char* text = strerror_r(done.error, buffer, sizeof buffer);
        LogRecord message;
        message.AppendWide(u"Old file not kept as '").AppendWide(backup.Text()).AppendWide(u"' (");
        message.AppendNarrow(done.step).AppendWide(u": ").AppendNarrow(text ? text : "Unknown").AppendWide(u")");
        // An error: without the backup the next failed save has nothing to fall back on.
        LogOperation(m_logger.get(), kLogError, "ReplaceFile", message.Text());
    }
    return true;
}

DetachedReplace POSIXFileProvider::PrepareReplace(const Path& temp, const Path& target, const Path& backup)
{
    auto from = Resolve(temp, true);
    auto to = Resolve(target, true);
    std::optional<Found> kept;
    if (!backup.IsEmpty())
        kept = Resolve(backup, true);
    if (!from || !to || (!backup.IsEmpty() && !kept))
    {
        LogErrno("PrepareReplace", !from ? temp : !to ? target : backup, errno);
        return {};
    }
    InvalidateCache();
    return [temp = from->native, target = to->native,
            backup = kept ? kept->native : std::string()](const void* bytes, size_t size, std::string* error) {
        const DurableReplaceResult done = WriteAndReplace(temp, target, backup, bytes, size);
        // A backup that could not be kept does not fail the replace, as in ReplaceFile.
        if (error && done.step)
        {
            char buffer[256];
            const char* text = strerror_r(done.error, buffer, sizeof buffer);
            *error = std::string(done.step) + ": " + (text ? text : "unknown error");
        }
        return done.replaced && done.flushed;
    };
}

size_t POSIXFileProvider::Enumerate(const Path& dir, std::vector<std::u16string>& names)
{
    auto found = Resolve(dir, false);
    if (found && m_cacheListings && found->kind != Kind::kUnknown)
    {
        if (const Listing* listing = ListingOf(found->native))
        {
            for (const Entry& e : listing->entries)
                names.push_back(Utf8ToWideString(e.name));
            return listing->entries.size();
        }
        found.reset();
    }
    std::shared_ptr<POSIXDirectory> listing;
    if (found)
    {
        ++m_diskAccesses;
        listing = POSIXDirectory::Open(found->native);
    }
    if (!listing)
    {
        int error = errno;
        if (error != ENOENT)
            LogErrno("Enumerate", dir, error);
        return 0;
    }
    size_t count = 0;
    for (auto e = listing->Next(); e.ok; e = listing->Next())
    {
        if (e.name == "." || e.name == "..")
            continue;
        // A name that is not UTF-8 cannot be asked for again through a wide path: leave it out.
        bool ok = false;
        std::u16string w = Utf8ToWideString(e.name, &ok);
        if (!ok)
            continue;
        names.push_back(std::move(w));
        ++count;
    }
    return count;
}
} // namespace Tarnex
