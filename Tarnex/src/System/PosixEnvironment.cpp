// POSIX environment service.
#include "Tarnex/src/System/PosixEnvironment.h"

#include "Tarnex/portable/Portable.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Tarnex
{
namespace
{
std::u16string FromSystem(std::string_view bytes)
{
    bool ok = false;
    std::u16string wide = Utf8ToWideString(bytes, &ok);
    return ok ? wide : std::u16string();
}
} // namespace

std::u16string PosixEnvironment::DataHome()
{
    // The XDG rules ignore a relative XDG_DATA_HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return FromSystem(xdg);
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0')
        return FromSystem(std::string(home) + "/.local/share");
    return {};
}

std::u16string PosixEnvironment::ProgramFile()
{
    // A path that fills the buffer may have been cut short and is not used.
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    return FromSystem(std::string_view(buffer, static_cast<size_t>(n)));
}

void PosixEnvironment::SetAppFolders(std::u16string_view makerWord, std::u16string_view appName)
{
    std::u16string program = ProgramFile();
    if (!program.empty())
        m_programPath = Path(program);
    Path folder(DataHome());
    folder = Path::Join(folder, makerWord);
    m_userFolder = Path::Join(folder, appName);
}
} // namespace Tarnex
