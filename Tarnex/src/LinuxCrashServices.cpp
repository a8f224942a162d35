// The crash reporter's services on this platform: POSIX for the process, the files and the
// standard error stream, SDL for the message box.
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/EngineImpl.h"
#include "Tarnex/src/IO/POSIX/DiskSpelling.h"
#include "Tarnex/src/IO/POSIX/SignalSafeFiles.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Platform/SDL2/SDL2MessageBox.h"
#include "Tarnex/src/System/ICrashServices.h"
#include "Tarnex/src/System/PosixEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Tarnex
{
namespace
{
// Paths longer than the system's limit cannot name a folder.
constexpr size_t kCrashPathCapacity = 4096;

class LinuxCrashServices final : public ICrashServices
{
public:
    // The page size is asked here, in normal context: sysconf is not async-signal-safe.
    LinuxCrashServices()
    {
        const long pageSize = sysconf(_SC_PAGESIZE);
        m_pageSize = pageSize > 0 ? static_cast<uint64_t>(pageSize) : 4096;
    }

    ProcessFacts GetProcessFacts() override
    {
        ProcessFacts facts;
        utsname system{};
        if (uname(&system) == 0)
        {
            facts.systemName = system.sysname;
            facts.systemRelease = system.release;
            facts.machine = system.machine;
        }
        facts.programFile = WideToUtf8String(PosixEnvironment::ProgramFile());
        // The offset of this moment: a change of daylight saving time later on shifts the times
        // of a report by an hour until the facts are asked again.
        const time_t now = time(nullptr);
        tm local{};
        facts.utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
        return facts;
    }

    std::string UserFolderOf(std::u16string_view appName) override
    {
        const std::u16string dataHome = PosixEnvironment::DataHome();
        if (dataHome.empty())
            return {};
        Path folder = Path::Join(Path(dataHome), kMakerFolder);
        folder = Path::Join(folder, SanitizeFolderName(appName));
        std::string native = DiskPath(Path::ToNative(folder));
        if (!native.empty() && native.back() != '/' && native.size() + 1 < kCrashPathCapacity)
            native += '/';
        return native;
    }

    std::string DiskPath(std::u16string_view enginePath) override
    {
        std::string native = WideToUtf8String(enginePath);
        while (native.size() > 1 && native.back() == '/')
            native.pop_back();
        if (native.empty() || native[0] != '/' || native.size() >= kCrashPathCapacity)
            return {};
        // The engine lower-cases its paths, while the disk keeps the letter case it was given.
        return DiskSpelling(native);
    }

    std::string FindProgram(std::string_view name) override
    {
        const char* path = std::getenv("PATH");
        const std::string folders = path && path[0] != 0 ? path : "/usr/local/bin:/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size())
        {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            const std::string folder = folders.substr(start, end - start);
            start = end + 1;
            if (folder.empty() || folder[0] != '/')
                continue;
            std::string candidate = folder + "/" + std::string(name);
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        return {};
    }

    bool CanShowMessageBox() override { return Tarnex::CanShowMessageBox(); }

    void WriteStandardError(std::string_view text) override
    {
        size_t done = 0;
        while (done < text.size())
        {
            const ssize_t put = write(STDERR_FILENO, text.data() + done, text.size() - done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return;
            done += static_cast<size_t>(put);
        }
    }

    bool MakeFolders(const char* folder) override
    {
        SignalSafeMakeFolders(folder);
        return SignalSafeIsFolder(folder);
    }

    bool IsFolder(const char* path) override { return SignalSafeIsFolder(path); }

    bool WriteFile(const char* path, const uint8_t* bytes, size_t size) override
    {
        return SignalSafeWriteFile(path, bytes, size);
    }

    bool ReplaceFile(const char* path, const uint8_t* bytes, size_t size) override
    {
        return SignalSafeReplaceFile(path, bytes, size);
    }

    bool ResidentMemory(uint64_t& bytes) override
    {
        const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char text[128];
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        if (got <= 0)
            return false;
        text[got] = 0;
        // The second number counts the resident pages.
        const char* p = text;
        while (*p != 0 && *p != ' ')
            ++p;
        if (*p != ' ' || p[1] < '0' || p[1] > '9')
            return false;
        uint64_t pages = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p)
            pages = pages * 10 + static_cast<uint64_t>(*p - '0');
        bytes = pages * m_pageSize;
        return true;
    }

    bool FileModifiedTime(const char* path, int64_t& seconds) override
    {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat status = {};
        const bool ok = fstat(fd, &status) == 0;
        close(fd);
        if (ok)
            seconds = static_cast<int64_t>(status.st_mtim.tv_sec);
        return ok;
    }

    bool ShowErrorMessageBox(const char* title, const char* text) override
    {
        return Tarnex::ShowErrorMessageBox(title, text);
    }

private:
    uint64_t m_pageSize = 4096;
};

// The handlers stay installed while the process exits, and a fault in an exit handler or a static
// destructor must still be reported: the object lives in storage that is never destroyed. It is
// made on the first call, which the crash reporter's own start-up makes before main runs.
LinuxCrashServices& CrashServices()
{
    alignas(LinuxCrashServices) static unsigned char s_storage[sizeof(LinuxCrashServices)];
    static LinuxCrashServices* const s_services = new (s_storage) LinuxCrashServices();
    return *s_services;
}

// Made before main runs, so that the handlers never construct it.
[[maybe_unused]] const ICrashServices* const s_madeAtStart = &CrashServices();
} // namespace
} // namespace Tarnex

Tarnex::ICrashServices* GetCrashServices() { return &Tarnex::CrashServices(); }
