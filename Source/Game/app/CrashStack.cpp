// The crash report's view of the fault: the interrupted machine state, the call stack from the
// unwinder, and the modules of its frames from the process's memory map. Runs inside the
// handlers of fatal signals: async-signal-safe calls and fixed buffers only. Reading
// /proc/self/maps is part of the handler's work, so it stays here rather than in the engine.
#include "Source/Game/app/CrashReportShared.h"

#include <cerrno>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace CrashReportDetail
{
namespace
{
char s_mapsLine[kPathCapacity + 256];
// The path of the last mapping at file offset 0 seen while reading the memory map.
char s_basePath[kPathCapacity];

struct MapLine
{
    uintptr_t start = 0;
    uintptr_t end = 0;
    uintptr_t offset = 0;
    bool executable = false;
    const char* path = nullptr; // NUL-terminated, empty for anonymous memory
};

const char* ParseHex(const char* p, uintptr_t& value)
{
    value = 0;
    const char* begin = p;
    for (;; ++p)
    {
        char c = *p;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = value * 16 + static_cast<uintptr_t>(digit);
    }
    return p == begin ? nullptr : p;
}

const char* SkipField(const char* p)
{
    while (*p != 0 && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    return p;
}

// "start-end perms offset dev inode   path"
bool ParseMapLine(const char* line, MapLine& out)
{
    const char* p = ParseHex(line, out.start);
    if (!p || *p != '-')
        return false;
    p = ParseHex(p + 1, out.end);
    if (!p || *p != ' ')
        return false;
    ++p;
    out.executable = p[0] != 0 && p[1] != 0 && p[2] == 'x';
    p = SkipField(p);
    p = ParseHex(p, out.offset);
    if (!p)
        return false;
    p = SkipField(p); // offset
    p = SkipField(p); // device
    p = SkipField(p); // inode
    out.path = p;
    return true;
}

// baseStart: the start of the last mapping at file offset 0, whose path is s_basePath.
void ApplyMapLine(const MapLine& map, uintptr_t baseStart, Frame& frame)
{
    if (frame.mapped || frame.address < map.start || frame.address >= map.end)
        return;
    frame.mapped = true;
    frame.executable = map.executable;
    if (map.path[0] != '/')
        return;
    CopyText(frame.module, sizeof frame.module, map.path);
    // A module's mappings follow each other, the one at file offset 0 first.
    frame.hasBase = SameText(s_basePath, map.path);
    frame.moduleBase = frame.hasBase ? baseStart : 0;
}
} // namespace

uintptr_t ContextPc(const ucontext_t* context)
{
    if (!context)
        return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
    return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(context->uc_mcontext.pc);
#else
    return 0;
#endif
}

int FaultAccessKind(const siginfo_t* info, const ucontext_t* context)
{
    if (!info || !context || info->si_signo != SIGSEGV ||
        (info->si_code != SEGV_MAPERR && info->si_code != SEGV_ACCERR))
        return -1;
#if defined(__x86_64__) || defined(__i386__)
    // Trap 14 is the page fault; bit 1 of its error code is set for a write.
    constexpr long kPageFault = 14;
    if (context->uc_mcontext.gregs[REG_TRAPNO] != kPageFault)
        return -1;
    return (context->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? 1 : 0;
#else
    return -1;
#endif
}

uintptr_t ExceptionAddress(const siginfo_t* info, const ucontext_t* context)
{
    if (uintptr_t pc = ContextPc(context))
        return pc;
    // For these two the system gives the faulting instruction itself.
    if (info && (info->si_signo == SIGILL || info->si_signo == SIGFPE))
        return reinterpret_cast<uintptr_t>(info->si_addr);
    return 0;
}

void ResetFrame(Frame& frame, uintptr_t address, bool exact)
{
    frame.address = address;
    frame.exact = exact;
    frame.mapped = false;
    frame.executable = false;
    frame.moduleBase = 0;
    frame.hasBase = false;
    frame.module[0] = 0;
    frame.source[0] = 0;
    frame.line = 0;
    frame.function[0] = 0;
}

void CaptureFrames(uintptr_t start, bool exact)
{
    void* raw[96];
    int n = backtrace(raw, 96);
    int first = -1;
    for (int i = 0; i < n && start != 0; ++i)
        if (reinterpret_cast<uintptr_t>(raw[i]) == start)
        {
            first = i;
            break;
        }
    s_frameCount = 0;
    if (first < 0)
    {
        // The unwinder did not reach the start: report it alone, then what the unwinder saw.
        if (start != 0)
            ResetFrame(s_frames[s_frameCount++], start, exact);
        first = 0;
    }
    for (int i = first; i < n && s_frameCount < kCrashMaxFrames; ++i)
    {
        const bool isStart = i == first && reinterpret_cast<uintptr_t>(raw[i]) == start;
        ResetFrame(s_frames[s_frameCount++], reinterpret_cast<uintptr_t>(raw[i]), isStart && exact);
    }
}

void ResolveModules()
{
    s_fault.mapped = false;
    for (int i = 0; i < s_frameCount; ++i)
        s_frames[i].mapped = false;
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[4096];
    size_t lineLength = 0;
    bool lineTooLong = false;
    uintptr_t baseStart = 0;
    s_basePath[0] = 0;
    for (;;)
    {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
        {
            char c = chunk[i];
            if (c != '\n')
            {
                if (lineLength + 1 < sizeof s_mapsLine)
                    s_mapsLine[lineLength++] = c;
                else
                    lineTooLong = true;
                continue;
            }
            s_mapsLine[lineLength] = 0;
            MapLine map;
            if (!lineTooLong && ParseMapLine(s_mapsLine, map))
            {
                if (map.offset == 0 && map.path[0] == '/')
                {
                    baseStart = map.start;
                    CopyText(s_basePath, sizeof s_basePath, map.path);
                }
                ApplyMapLine(map, baseStart, s_fault);
                for (int k = 0; k < s_frameCount; ++k)
                    ApplyMapLine(map, baseStart, s_frames[k]);
            }
            lineLength = 0;
            lineTooLong = false;
        }
    }
    close(fd);
}
} // namespace CrashReportDetail

size_t DumpCallStack(SignalSafeText& out)
{
    using namespace CrashReportDetail;
    const size_t before = out.Size();
    for (int i = 0; i < s_frameCount; ++i)
    {
        const Frame& frame = s_frames[i];
        if (!frame.executable || frame.module[0] == 0)
        {
            out.Append("\r\n");
            out.AppendHex(frame.address, 16);
            continue;
        }
        out.Append("\r\n[");
        out.Append(BaseName(frame.module));
        out.Append("], ");
        if (frame.line == 0)
            continue;
        if (TextLength(frame.source, sizeof frame.source) > 3)
            out.Append(frame.source);
        else
            out.Append(".......");
        out.Append(" : ");
        out.AppendDecimal(frame.line);
        if (frame.function[0] != 0)
        {
            out.Append(" in ");
            out.Append(frame.function);
        }
    }
    return out.Size() - before;
}
