// Case-insensitive name matching over folder listings.
#include "Tarnex/src/IO/POSIX/DiskSpelling.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/POSIX/POSIXDirectory.h"
#include "Tarnex/src/IO/Path.h"

#include <sys/stat.h>

namespace Tarnex
{
// Finds how the disk spells a name whose letter case may differ. DiskSpelling walks an absolute
// path from the root and calls FindFoldedEntry for a component that lstat does not find as
// written; that scans the folder's listing and compares names folded by Path::LowerUnit. Nothing
// is cached, so each such search reads the folder again.
std::string FindFoldedEntry(const std::string& dir, const std::u16string& wantedFolded)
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
        std::u16string name = Utf8ToWideString(e.name, &ok);
        // Folding replaces unit by unit and keeps the length, so names of another length are
        // dropped before it.
        if (!ok || name.size() != wantedFolded.size())
            continue;
        for (char16_t& unit : name)
            unit = Path::LowerUnit(unit);
        if (name != wantedFolded)
            continue;
        if (best.empty() || e.name < best)
            best = e.name;
    }
    return best;
}

std::string DiskSpelling(const std::string& native)
{
    if (native.empty() || native[0] != '/')
        return native;
    std::string resolved;
    bool missing = false;
    size_t start = 1;
    while (start <= native.size())
    {
        size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        std::string component = native.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string candidate = resolved + "/" + component;
        struct stat status = {};
        // Once a component has matched nothing, the rest is appended without asking the disk.
        if (!missing && lstat(candidate.c_str(), &status) != 0)
        {
            std::u16string wanted = Utf8ToWideString(component);
            for (char16_t& unit : wanted)
                unit = Path::LowerUnit(unit);
            std::string match = FindFoldedEntry(resolved.empty() ? "/" : resolved, wanted);
            if (!match.empty())
                candidate = resolved + "/" + match;
            // With only "/Data" on disk, "/data/maps/x" resolves to "/Data", then "maps" sets
            // missing and the result is "/Data/maps/x".
            missing = match.empty();
        }
        resolved = candidate;
    }
    return resolved.empty() ? std::string("/") : resolved;
}
} // namespace Tarnex
