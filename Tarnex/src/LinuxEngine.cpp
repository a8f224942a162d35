// The engine of this platform (SDL for windows, input, rendering and audio, POSIX for the rest)
// and the process's engine singleton.
#include "Tarnex/src/LinuxEngine.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/IO/POSIX/POSIXFileProvider.h"
#include "Tarnex/src/Log/ConsoleLogger.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Platform/SDL2/SDL2Module.h"
#include "Tarnex/src/System/PosixConsole.h"
#include "Tarnex/src/System/PosixEnvironment.h"
#include "Tarnex/src/System/PosixLocale.h"
#include "Tarnex/src/System/PosixSystemInfo.h"

namespace Tarnex
{
namespace
{
// Held until the process ends; reachable, so never reported as a leak.
LinuxEngine* s_instance = nullptr;

bool NeedsQuotes(std::u16string_view arg)
{
    return arg.empty() || arg.find_first_of(u" \t\"") != std::u16string_view::npos;
}
} // namespace

std::u16string LinuxEngine::JoinCommandLine(int argc, const char* const* argv)
{
    std::u16string line;
    for (int i = 0; argv && i < argc; ++i)
    {
        if (!argv[i])
            continue;
        std::u16string arg = Utf8ToWideString(argv[i]);
        if (!line.empty())
            line += u' ';
        if (!NeedsQuotes(arg))
        {
            line += arg;
            continue;
        }
        line += u'"';
        for (char16_t c : arg)
        {
            if (c == u'"')
                line += u'\\';
            line += c;
        }
        line += u'"';
    }
    return line;
}

LinuxEngine::LinuxEngine(int argc, const char* const* argv)
    : AbstractEngine([](const std::shared_ptr<ILogger>& rootLogger) -> std::shared_ptr<IModule> {
          // SDL is this platform's library: its module makes the looper, timer, platform, render
          // and audio systems.
          return std::make_shared<SDL2Module>(std::make_shared<ProxyLogger>(u"[SDL] ", rootLogger));
      })
{
    m_commandLine = JoinCommandLine(argc, argv);
    m_locale = std::make_shared<PosixLocale>();
    m_systemInfo = std::make_shared<PosixSystemInfo>();
    m_environment = std::make_shared<PosixEnvironment>();
    // The game owns its folder while it runs: the disk's folder listings are kept, so that names
    // held by the packs are found absent on disk without asking it again.
    auto provider =
        std::make_shared<POSIXFileProvider>(std::make_shared<ProxyLogger>(u"[FileSystem] ", m_rootLogger), true);
    m_fileSystem->SetProvider(provider);
    LogStartup();
}

void LinuxEngine::Create(int argc, const char* const* argv)
{
    if (!s_instance)
        s_instance = new LinuxEngine(argc, argv);
}

LinuxEngine* LinuxEngine::Instance() { return s_instance; }

void LinuxEngine::SetState(EngineBoolState id, bool value)
{
    if (id != ENG_CONSOLE)
    {
        AbstractEngine::SetState(id, value);
        return;
    }
    if (value)
    {
        m_console = std::make_shared<PosixConsole>();
        m_consoleLogger = std::make_shared<ConsoleLogger>(m_console);
    }
    else
    {
        m_consoleLogger.reset();
        m_console.reset();
    }
}

int LinuxEngine::GetState(EngineIntState id)
{
    if (id == ENG_DEVICE_SUBCLASS)
        return 0;
    return AbstractEngine::GetState(id);
}
} // namespace Tarnex

IEngine* GetEngine() { return Tarnex::LinuxEngine::Instance(); }
