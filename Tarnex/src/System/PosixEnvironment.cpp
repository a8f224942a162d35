// POSIX environment service.
#include "Tarnex/src/System/PosixEnvironment.h"

#include "Tarnex/src/Portable/Portable.h"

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

std::u16string PosixEnvironment::JoinFolder(std::u16string_view a, std::u16string_view b)
{
    if (a.empty())
        return std::u16string(b);
    if (b.empty())
        return std::u16string(a);
    std::u16string out(a);
    if (out.back() != u'/')
        out.push_back(u'/');
    out.append(b);
    return out;
}

void PosixEnvironment::SetAppFolders(std::u16string_view makerWord, std::u16string_view appName)
{
    std::u16string program = ProgramFile();
    if (!program.empty())
        m_programPath = std::move(program);
    m_userFolder = JoinFolder(JoinFolder(DataHome(), makerWord), appName);
}
} // namespace Tarnex
