// Path checks for names read from skeleton and atlas files.
#include "Tarnex/libs/skeleton/SkeletonPaths.h"

namespace Skel
{
bool IsSafeRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    // Refuses both "C:/a" and the drive-relative form "C:a".
    if (path.size() >= 2 && path[1] == ':')
        return false;
    size_t start = 0;
    // Runs one step past the end so that the last component is compared too: in "a/.." the ".." is
    // tested at i == 4. A name such as "a..b" passes, because whole components are compared.
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i < path.size())
        {
            // Unsigned, so that UTF-8 bytes from 0x80 up do not count as below 0x20.
            const unsigned char c = static_cast<unsigned char>(path[i]);
            if (c < 0x20 || c == 0x7f)
                return false;
            if (c != '/' && c != '\\')
                continue;
        }
        if (path.substr(start, i - start) == "..")
            return false;
        start = i + 1;
    }
    return true;
}

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string joined(folder);
    if (!joined.empty())
        joined += '/';
    joined += name;
    return joined;
}

std::string FolderOf(std::string_view path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}
} // namespace Skel
