// Functions and source lines of the crash report's frames, looked up by addr2line in a child
// process (the optimised build keeps line tables and function names for it). Runs
// inside the handlers of fatal signals, after the report is on disk: only async-signal-safe calls
// (_Fork, execve, pipe, poll), with a deadline after which the child is killed and the report
// stays without lines.
#include "Source/Game/app/CrashReportShared.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CrashReportDetail
{
namespace
{
// The time the source-line lookup may take before the report stays without lines. The report is
// already on disk by then; the lookup reads the program's debug information, which takes well
// over ten seconds for a large program on a busy machine.
constexpr int64_t kSymbolDeadlineMs = 30000;

// Room for the names of every frame: demangled template names run to kilobytes each.
char s_toolOutput[256 * 1024];
char s_argText[kCrashMaxFrames][24];
char* s_argv[kCrashMaxFrames + 6];

// Runs program with argv, its output into s_toolOutput; false on failure or when the deadline
// passes first (the child is then killed).
bool RunTool(const char* program, char* const* argv, int64_t deadline)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // _Fork, unlike fork, runs no fork handlers and takes no locks: safe in a signal handler.
    pid_t pid = _Fork();
    if (pid < 0)
    {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0)
    {
        int null = open("/dev/null", O_RDWR);
        if (null >= 0)
        {
            dup2(null, 0);
            dup2(null, 2);
        }
        dup2(fds[1], 1);
        close(fds[0]);
        static char kLocale[] = "LC_ALL=C";
        static char* const kEnvironment[] = {kLocale, nullptr};
        execve(program, argv, kEnvironment);
        _exit(127);
    }
    close(fds[1]);
    size_t length = 0;
    bool ended = false;
    while (!ended && length + 1 < sizeof s_toolOutput)
    {
        const int64_t left = deadline - MonotonicMs();
        if (left <= 0)
            break;
        pollfd poll_fd{fds[0], POLLIN, 0};
        int ready = poll(&poll_fd, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        ssize_t got = read(fds[0], s_toolOutput + length, sizeof s_toolOutput - 1 - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            length += static_cast<size_t>(got);
    }
    close(fds[0]);
    s_toolOutput[length] = 0;
    int status = 0;
    for (;;)
    {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (!ended || MonotonicMs() >= deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return ended;
}

// ELF type of a module file: 2 a program at fixed addresses, 3 a relocatable program or
// library; 0 when unreadable.
int ElfType(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint8_t header[18];
    ssize_t got = pread(fd, header, sizeof header, 0);
    close(fd);
    if (got != static_cast<ssize_t>(sizeof header) || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' ||
        header[3] != 'F')
        return 0;
    return header[16] | (header[17] << 8);
}

const char* LineEnd(const char* p)
{
    while (*p != 0 && *p != '\n')
        ++p;
    return p;
}

// "file:line" or "file:line (discriminator n)"; unknown lines give "??:0" or "??:?".
void ApplyToolLine(const char* begin, const char* end, Frame& frame)
{
    for (const char* p = begin; p < end; ++p)
        if (*p == ' ')
        {
            end = p;
            break;
        }
    const char* colon = nullptr;
    for (const char* p = begin; p < end; ++p)
        if (*p == ':')
            colon = p;
    if (!colon || colon == begin || (colon - begin == 2 && begin[0] == '?' && begin[1] == '?'))
        return;
    unsigned line = 0;
    for (const char* p = colon + 1; p < end; ++p)
    {
        if (*p < '0' || *p > '9' || line > 100000000)
            return;
        line = line * 10 + static_cast<unsigned>(*p - '0');
    }
    if (line == 0)
        return;
    size_t length = static_cast<size_t>(colon - begin);
    if (length >= sizeof frame.source)
        return;
    std::memcpy(frame.source, begin, length);
    frame.source[length] = 0;
    frame.line = line;
}

// A function name as addr2line writes it; "??" when unknown. A name longer than the frame's room
// (templates spell out every argument) is cut and ends with "...".
void ApplyToolFunction(const char* begin, const char* end, Frame& frame)
{
    frame.function[0] = 0;
    const size_t length = static_cast<size_t>(end - begin);
    if (length == 0 || (length == 2 && begin[0] == '?' && begin[1] == '?'))
        return;
    constexpr size_t kRoom = sizeof frame.function - 1;
    if (length <= kRoom)
    {
        std::memcpy(frame.function, begin, length);
        frame.function[length] = 0;
        return;
    }
    // Cut before a UTF-8 continuation byte never splits a character.
    size_t kept = kRoom - 3;
    while (kept > 0 && (static_cast<unsigned char>(begin[kept]) & 0xC0) == 0x80)
        --kept;
    std::memcpy(frame.function, begin, kept);
    std::memcpy(frame.function + kept, "...", 4);
}

// The address that names the call: a return address points after the call instruction.
uintptr_t LookupAddress(const Frame& frame) { return frame.exact ? frame.address : frame.address - 1; }
} // namespace

void LookUpSourceLines(const Prepared& prepared)
{
    if (prepared.addr2line[0] == 0)
        return;
    const int64_t deadline = MonotonicMs() + kSymbolDeadlineMs;
    bool handled[kCrashMaxFrames] = {};
    for (int i = 0; i < s_frameCount; ++i)
    {
        if (handled[i] || !s_frames[i].executable || s_frames[i].module[0] == 0)
            continue;
        const char* module = s_frames[i].module;
        const int type = ElfType(module);
        int members[kCrashMaxFrames];
        int count = 0;
        int argc = 0;
        static char kName[] = "addr2line";
        static char kFunctionOption[] = "-f";
        static char kDemangleOption[] = "-C";
        static char kFileOption[] = "-e";
        s_argv[argc++] = kName;
        s_argv[argc++] = kFunctionOption;
        s_argv[argc++] = kDemangleOption;
        s_argv[argc++] = kFileOption;
        s_argv[argc++] = const_cast<char*>(module);
        for (int k = i; k < s_frameCount; ++k)
        {
            Frame& frame = s_frames[k];
            if (handled[k] || !frame.executable || !SameText(frame.module, module))
                continue;
            handled[k] = true;
            // addr2line takes addresses as the file lays the module out: relocatable modules
            // count from their first mapping.
            uintptr_t address = LookupAddress(frame);
            if (type == 3 && frame.hasBase)
                address -= frame.moduleBase;
            else if (type != 2)
                continue;
            size_t length = 0;
            s_argText[count][0] = 0;
            AppendBytes(s_argText[count], sizeof s_argText[count], length, "0x");
            AppendNumber(s_argText[count], sizeof s_argText[count], length, address, 1, 16);
            s_argv[argc++] = s_argText[count];
            members[count++] = k;
        }
        s_argv[argc] = nullptr;
        if (count == 0 || !RunTool(prepared.addr2line, s_argv, deadline))
            continue;
        // Two output lines per address, in order: the function, then the file and line.
        const char* p = s_toolOutput;
        for (int m = 0; m < count && *p != 0; ++m)
        {
            const char* functionEnd = LineEnd(p);
            const char* location = *functionEnd == '\n' ? functionEnd + 1 : functionEnd;
            const char* locationEnd = LineEnd(location);
            ApplyToolFunction(p, functionEnd, s_frames[members[m]]);
            ApplyToolLine(location, locationEnd, s_frames[members[m]]);
            p = *locationEnd == '\n' ? locationEnd + 1 : locationEnd;
        }
    }
}
} // namespace CrashReportDetail
