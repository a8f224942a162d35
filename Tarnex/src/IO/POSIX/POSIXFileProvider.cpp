// Disk access over stdio and POSIX calls, with case-insensitive name matching.
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"

#include "Tarnex/src/IO/IOLog.h"
#include "Tarnex/src/IO/POSIX/POSIXDirectory.h"
#include "Tarnex/src/IO/POSIX/POSIXFileStream.h"
#include "Tarnex/src/Portable/Portable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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

// The entry of dir whose name folds to the same text as wanted; empty when there is none. When
// several match, the smallest name wins, so the choice does not depend on the listing's order.
std::string FindFolded(const std::string& dir, const std::u16string& wanted)
{
    auto listing = POSIXDirectory::Open(dir.empty() ? "." : dir);
    if (!listing)
        return {};
    std::string best;
    for (auto e = listing->Next(); e.ok; e = listing->Next())
    {
        if (e.name == "." || e.name == "..")
            continue;
        bool ok = false;
        std::u16string w = Utf8ToWideString(e.name, &ok);
        if (!ok || Folded(w) != wanted)
            continue;
        if (best.empty() || e.name < best)
            best = e.name;
    }
    return best;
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

POSIXFileProvider::POSIXFileProvider(std::shared_ptr<ILogger> logger) : m_logger(std::move(logger))
{
    if (m_logger)
        m_logger->Info(u"Create POSIXFileProvider");
}

std::optional<std::string> POSIXFileProvider::Resolve(const Path& path, bool forCreate)
{
    bool ok = false;
    std::string native = WideToUtf8String(Path::ToNative(path), &ok);
    if (!ok || native.empty())
    {
        errno = ENOENT;
        return std::nullopt;
    }
    struct stat st;
    if (::stat(native.c_str(), &st) == 0)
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
        if (::stat(candidate.c_str(), &st) == 0)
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

void POSIXFileProvider::LogErrno(const char* file, int line, std::u16string_view operation, const Path& path,
                                 int error)
{
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    std::u16string message = IOLog::Wide(text ? text : "Unknown");
    message += u':';
    message += IOLog::Decimal(error);
    message += u" for '";
    message += path.Text();
    message += u"'";
    IOLog::Op(m_logger.get(), kLogError, file, line, operation, message);
}

bool POSIXFileProvider::Exists(const Path& path)
{
    auto native = Resolve(path, false);
    struct stat st;
    return native && ::stat(native->c_str(), &st) == 0;
}

FileStats POSIXFileProvider::GetStats(const Path& path)
{
    auto native = Resolve(path, false);
    struct stat st;
    if (!native || ::stat(native->c_str(), &st) != 0)
    {
        int error = errno;
        if (error != ENOENT)
            LogErrno(TX_IO_HERE, u"GetStats", path, error);
        return {};
    }
    FileStats s;
    s.size = st.st_size;
    s.modified = st.st_mtime;
    s.changed = st.st_ctime;
    s.accessed = st.st_atime;
    s.flags = S_ISDIR(st.st_mode) ? FileStats::kDirectory : 0;
    s.valid = true;
    return s;
}

std::shared_ptr<IStream> POSIXFileProvider::Open(const Path& path, int mode)
{
    const bool reading = mode != kStreamWrite && mode != kStreamAppend;
    auto native = Resolve(path, !reading);
    if (!native)
        return nullptr;
    const char* how = mode == kStreamWrite ? "wbe" : mode == kStreamAppend ? "ab+e" : "rbe";
    std::FILE* f = std::fopen(native->c_str(), how);
    if (!f)
        return nullptr;
    // A directory opens with stdio on Linux; it is not a file.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))
    {
        std::fclose(f);
        return nullptr;
    }
    return std::make_shared<POSIXFileStream>(f, reading ? kStreamRead : mode, *native);
}

bool POSIXFileProvider::MakeDir(const Path& path)
{
    auto native = Resolve(path, true);
    if (!native || ::mkdir(native->c_str(), 0777) != 0)
    {
        LogErrno(TX_IO_HERE, u"MakeDir", path, errno);
        return false;
    }
    return true;
}

bool POSIXFileProvider::Delete(const Path& path)
{
    FileStats s = GetStats(path);
    if (!s.valid)
        return false;
    auto native = Resolve(path, false);
    int rc = !native ? -1 : s.IsDirectory() ? ::rmdir(native->c_str()) : std::remove(native->c_str());
    if (rc != 0)
    {
        LogErrno(TX_IO_HERE, u"Delete", path, errno);
        return false;
    }
    return true;
}

uint16_t POSIXFileProvider::Enumerate(const Path& dir, std::vector<std::u16string>& names)
{
    auto native = Resolve(dir, false);
    std::shared_ptr<POSIXDirectory> listing = native ? POSIXDirectory::Open(*native) : nullptr;
    if (!listing)
    {
        int error = errno;
        if (error != ENOENT)
            LogErrno(TX_IO_HERE, u"Enumerate", dir, error);
        return 0;
    }
    uint16_t count = 0;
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
