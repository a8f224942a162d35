// The program's path and the user folder on a POSIX system.
#include "Tarnex/src/System/PosixEnvironment.h"

#include "Tarnex/src/Portable/Portable.h"

#include <cstdlib>

#include <limits.h>
#include <unistd.h>

namespace Tarnex
{
namespace
{
// An environment value that is a usable absolute folder, or empty.
std::string AbsoluteFolder(const char* value)
{
    if (!value || value[0] != '/')
        return {};
    return value;
}
} // namespace

std::string PosixEnvironment::DataHome()
{
    std::string dataHome = AbsoluteFolder(std::getenv("XDG_DATA_HOME"));
    if (!dataHome.empty())
        return dataHome;
    std::string home = AbsoluteFolder(std::getenv("HOME"));
    if (home.empty())
        return {};
    return home + "/.local/share";
}

void PosixEnvironment::SetAppFolders(std::u16string_view maker, std::u16string_view appName)
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length > 0)
    {
        bool ok = false;
        std::u16string program = Utf8ToWideString(std::string_view(buffer, size_t(length)), &ok);
        if (ok)
            m_programPath = Path(program);
    }
    // Without a data folder the joins start from the empty path, as the system's own would.
    Path folder(Utf8ToWideString(DataHome()));
    folder = Path::Join(folder, maker);
    m_userFolder = Path::Join(folder, appName);
}
} // namespace Tarnex
