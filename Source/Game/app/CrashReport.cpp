// Crash reports written by the handlers of fatal signals.
//
// A handler may run while the heap, the loader or the engine is in any state, so until the
// report is closed on disk it uses only async-signal-safe calls and buffers prepared at start-up:
// no allocation, no locks, no stdio, no localtime. The unwinder is loaded at start-up so that its
// first use in a handler does not allocate. Source lines come from addr2line, run in a child
// process only after the report is on disk; the report is then replaced by the one with lines.
#include "Source/Game/app/CrashReport.h"

#include "Source/Game/app/GameVersion.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Source/Game/app/RecentLogLines.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Platform/SDL2/SDL2MessageBox.h"
#include "Tarnex/src/System/PosixEnvironment.h"
#include "core/Config.h"
#include "framework/engFileSys.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The engine puts its maker's folder between the data folder and the application's folder.
constexpr char16_t kMakerFolder[] = u"Tolvarin";
constexpr size_t kPathCapacity = 4096;
// Large enough for the unwinder and the message box; the handlers run here, so that a stack
// overflow can be reported too.
constexpr size_t kAltStackSize = 512 * 1024;
// The time the source-line lookup may take before the report stays without lines. The report is
// already on disk by then; the lookup reads the program's debug information, which takes well
// over ten seconds for a large program on a busy machine.
constexpr int64_t kSymbolDeadlineMs = 30000;

// What a report needs that cannot be learnt safely inside a handler. Two copies: a refresh
// fills the one the handlers do not read and then switches.
struct Prepared
{
    char userFolder[kPathCapacity] = {}; // native, ends with '/'; empty when unknown
    char programPath[kPathCapacity] = {};
    char addr2line[kPathCapacity] = {}; // empty when the tool is not installed
    char systemName[sizeof(utsname::sysname)] = {};
    char systemRelease[sizeof(utsname::release)] = {};
    char machine[sizeof(utsname::machine)] = {};
    char version[32] = {};
    int64_t utcOffset = 0;
    long pageSize = 4096;
    bool hasDisplay = false;
};
Prepared s_prepared[2];
std::atomic<int> s_active{0};

// One frame of the call stack and what the memory map says about its address.
struct Frame
{
    uintptr_t address = 0;
    // The faulting instruction itself rather than a return address.
    bool exact = false;
    bool mapped = false;
    bool executable = false;
    uintptr_t moduleBase = 0; // start of the module's first mapping (file offset 0)
    bool hasBase = false;
    char module[kPathCapacity] = {}; // full path, empty when the address is in no file
    char source[kPathCapacity] = {};
    unsigned line = 0; // 0 when unknown
};
Frame s_frames[kCrashMaxFrames];
int s_frameCount = 0;
Frame s_fault;

SignalSafeText s_report;
SignalSafeText s_message;
uint8_t s_reportBytes[SignalSafeText::kCapacity * 2];
char s_utf8[SignalSafeText::kCapacity * 3 + 64];
char s_fileName[128];
char s_localPath[kPathCapacity];
char s_copyPath[kPathCapacity];
char s_tempPath[kPathCapacity];
char s_mapsLine[kPathCapacity + 256];
char s_basePath[kPathCapacity];
char s_toolOutput[64 * 1024];
char s_argText[kCrashMaxFrames][24];
char* s_argv[kCrashMaxFrames + 4];

// The thread that writes a report (0 none) and the exit code of the fault it reports.
std::atomic<long> s_reportingThread{0};
volatile sig_atomic_t s_exitCode = 0;

// ---------------------------------------------------------------------------------------------
// Bounded text helpers (async-signal-safe)

size_t TextLength(const char* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return n;
}

// Appends text at out + *length; false (and out unchanged past the old end) when it does not fit.
bool AppendBytes(char* out, size_t capacity, size_t& length, std::string_view text)
{
    if (length + text.size() + 1 > capacity)
        return false;
    for (char c : text)
        out[length++] = c;
    out[length] = 0;
    return true;
}

bool AppendNumber(char* out, size_t capacity, size_t& length, uint64_t value, int minDigits, int radix)
{
    char digits[24];
    int n = 0;
    do
    {
        digits[n++] = "0123456789abcdef"[value % radix];
        value /= radix;
    } while (value != 0);
    char text[24];
    int k = 0;
    for (int pad = n; pad < minDigits && k < 22; ++pad)
        text[k++] = '0';
    while (n > 0)
        text[k++] = digits[--n];
    return AppendBytes(out, capacity, length, std::string_view(text, static_cast<size_t>(k)));
}

bool SameText(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---------------------------------------------------------------------------------------------
// The interrupted machine state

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

// For a segmentation fault from a page fault: 1 when the access was a write, 0 a read; -1 when
// the machine does not say (another signal, a fault sent by a process, another processor).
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

// ---------------------------------------------------------------------------------------------
// Call stack and memory map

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
}

// The frames from the start address outwards: the faulting instruction, or the return address
// into the first caller that the report describes.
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

void CopyText(char* out, size_t capacity, const char* text)
{
    size_t n = TextLength(text, capacity - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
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

// One pass over /proc/self/maps finds the mapping and module of every frame and of the fault.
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

const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// ---------------------------------------------------------------------------------------------
// Report text

void AppendDate(SignalSafeText& out, const CrashTime& date)
{
    out.AppendDecimal(static_cast<uint64_t>(date.month), 2);
    out.Append("/");
    out.AppendDecimal(static_cast<uint64_t>(date.day), 2);
    out.Append("/");
    out.AppendDecimal(static_cast<uint64_t>(date.year));
}

// Resident memory in whole megabytes from /proc/self/statm; false when it cannot be read.
bool ResidentMegabytes(long pageSize, uint64_t& megabytes)
{
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[128];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return false;
    text[got] = 0;
    // The second number counts the resident pages.
    const char* p = text;
    while (*p != 0 && *p != ' ')
        ++p;
    if (*p != ' ')
        return false;
    ++p;
    uint64_t pages = 0;
    if (*p < '0' || *p > '9')
        return false;
    for (; *p >= '0' && *p <= '9'; ++p)
        pages = pages * 10 + static_cast<uint64_t>(*p - '0');
    megabytes = pages * static_cast<uint64_t>(pageSize) / 1048576;
    return true;
}

void BuildReport(const siginfo_t* info, const ucontext_t* context, const Prepared& prepared)
{
    SignalSafeText& text = s_report;
    text.Clear();
    text.Append(prepared.systemName);
    text.Append(":  ");
    text.Append(prepared.systemRelease);
    text.Append(", ");
    text.Append(prepared.machine);
    text.Append("\r\nProcess:  ");
    text.Append(prepared.programPath);
    text.Append("\r\nGame version: ");
    text.Append(prepared.version);
    text.Append("\r\n");
    if (info)
    {
        if (s_fault.module[0] != 0)
        {
            text.Append("\r\nModule:  ");
            text.Append(s_fault.module);
            int fd = open(s_fault.module, O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
            {
                struct stat status{};
                if (fstat(fd, &status) == 0)
                {
                    text.Append("\r\nDate Modified:  ");
                    AppendDate(text, CrashTimeFromEpoch(status.st_mtim.tv_sec, prepared.utcOffset));
                }
                close(fd);
            }
        }
        else
        {
            text.Append("\r\nException Addr:  ");
            text.AppendHex(s_fault.address, 16);
        }
        text.Append("\r\nException Code:  ");
        text.AppendHex(static_cast<uint32_t>(info->si_signo), 8);
        const int access = FaultAccessKind(info, context);
        if (access >= 0)
        {
            text.Append(access == 1 ? "\r\nWrite Address:  " : "\r\nRead Address:  ");
            text.AppendHex(reinterpret_cast<uintptr_t>(info->si_addr), 16);
        }
    }
    uint64_t megabytes = 0;
    if (ResidentMegabytes(prepared.pageSize, megabytes))
    {
        text.Append("\r\nMemory usage: ");
        text.AppendDecimal(megabytes);
        text.Append("M");
    }
    text.Append("\r\n\r\nCall Stack:");
    DumpCallStack(text);
    text.Append("\r\n\r\nLast log messages:\r\n");
    RecentLogLines::ForEach([&text](std::u16string_view line) {
        text.Append(line);
        text.Append("\r\n");
    });
}

const SignalSafeText& Describe(const siginfo_t* info, const ucontext_t* context, uintptr_t caller)
{
    const Prepared& prepared = s_prepared[s_active.load(std::memory_order_acquire)];
    const uintptr_t pc = ContextPc(context);
    if (pc != 0)
        CaptureFrames(pc, true);
    else
        CaptureFrames(caller, false);
    ResetFrame(s_fault, ExceptionAddress(info, context), true);
    ResolveModules();
    BuildReport(info, context, prepared);
    return s_report;
}

// ---------------------------------------------------------------------------------------------
// Files

// The report as UTF-16 little-endian bytes.
size_t ReportBytes()
{
    size_t n = 0;
    for (char16_t unit : s_report.View())
    {
        s_reportBytes[n++] = static_cast<uint8_t>(unit & 0xFF);
        s_reportBytes[n++] = static_cast<uint8_t>(unit >> 8);
    }
    return n;
}

bool WriteWholeFile(const char* path, const uint8_t* bytes, size_t size)
{
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < size)
    {
        ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR)
            continue;
        ok = put > 0;
        if (ok)
            done += static_cast<size_t>(put);
    }
    return close(fd) == 0 && ok;
}

// Writes path.tmp and renames it over path, so that a failed write keeps the older report.
bool ReplaceWholeFile(const char* path, const uint8_t* bytes, size_t size)
{
    size_t length = 0;
    s_tempPath[0] = 0;
    if (!AppendBytes(s_tempPath, sizeof s_tempPath, length, path) ||
        !AppendBytes(s_tempPath, sizeof s_tempPath, length, ".tmp"))
        return false;
    if (!WriteWholeFile(s_tempPath, bytes, size))
    {
        unlink(s_tempPath);
        return false;
    }
    return rename(s_tempPath, path) == 0;
}

// Creates the missing folders of a path that ends with '/'.
void MakeFolders(const char* folder)
{
    char prefix[kPathCapacity];
    size_t length = TextLength(folder, sizeof prefix - 1);
    for (size_t i = 1; i < length; ++i)
    {
        if (folder[i] != '/')
            continue;
        std::memcpy(prefix, folder, i);
        prefix[i] = 0;
        mkdir(prefix, 0755);
    }
}

bool IsFolder(const char* path)
{
    struct stat status{};
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The local report's path and the copy's path (empty when no copy is to be made).
bool MakeReportPaths(const Prepared& prepared, const CrashTime& time)
{
    s_localPath[0] = 0;
    s_copyPath[0] = 0;
    const size_t nameLength = FormatCrashFileName(time, s_fileName, sizeof s_fileName);
    if (nameLength < 3 || prepared.userFolder[0] == 0)
        return false;
    size_t length = 0;
    if (!AppendBytes(s_localPath, sizeof s_localPath, length, prepared.userFolder) ||
        !AppendBytes(s_localPath, sizeof s_localPath, length, s_fileName))
        return false;
    // The text report replaces the dump's extension.
    std::memcpy(s_localPath + length - 3, "dmz", 3);

    const Config* config = Config::InstanceIfExists();
    if (config)
    {
        const std::string_view debugPath(config->debugpath.data(), config->debugpath.size());
        size_t copyLength = CrashCopyFolder(prepared.userFolder, debugPath, s_copyPath, sizeof s_copyPath);
        // The crash folder is never created: only a folder that someone made receives copies.
        if (copyLength == 0 || !IsFolder(s_copyPath) ||
            !AppendBytes(s_copyPath, sizeof s_copyPath, copyLength, s_fileName) ||
            !AppendBytes(s_copyPath, sizeof s_copyPath, copyLength, ".dmz"))
            s_copyPath[0] = 0;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Source lines, looked up by addr2line in a child process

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

// The address that names the call: a return address points after the call instruction.
uintptr_t LookupAddress(const Frame& frame)
{
    return frame.exact ? frame.address : frame.address - 1;
}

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
        static char kFileOption[] = "-e";
        s_argv[argc++] = kName;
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
        // One output line per address, in order.
        const char* p = s_toolOutput;
        for (int m = 0; m < count && *p != 0; ++m)
        {
            const char* end = p;
            while (*end != 0 && *end != '\n')
                ++end;
            ApplyToolLine(p, end, s_frames[members[m]]);
            p = *end == '\n' ? end + 1 : end;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The message to the player

void WriteStandardError(std::string_view text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t put = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

void ShowCrashMessage(const Prepared& prepared, int dumpNumber, const char* reportPath)
{
    if (prepared.hasDisplay)
    {
        s_message.Clear();
        s_message.Append("Dump number: ");
        s_message.AppendDecimal(static_cast<uint64_t>(dumpNumber));
        s_message.Append("\r\n");
        s_message.Append(s_report.View());
        size_t length = EncodeUtf8(s_message.View(), s_utf8, sizeof s_utf8);
        // Line breaks of this platform.
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i)
            if (s_utf8[i] != '\r')
                s_utf8[kept++] = s_utf8[i];
        s_utf8[kept] = 0;
        if (Tarnex::ShowErrorMessageBox("CrashDump", s_utf8))
            return;
    }
    size_t length = 0;
    s_utf8[0] = 0;
    AppendBytes(s_utf8, sizeof s_utf8, length, "CrashDump: Dump number: ");
    AppendNumber(s_utf8, sizeof s_utf8, length, static_cast<uint64_t>(dumpNumber), 1, 10);
    if (reportPath)
    {
        AppendBytes(s_utf8, sizeof s_utf8, length, ", report ");
        AppendBytes(s_utf8, sizeof s_utf8, length, reportPath);
    }
    AppendBytes(s_utf8, sizeof s_utf8, length, "\n");
    WriteStandardError(std::string_view(s_utf8, length));
}

void WriteCrashDumpFrom(const siginfo_t* info, const ucontext_t* context, bool writeFiles, bool showMessage,
                        uintptr_t caller)
{
    const Prepared& prepared = s_prepared[s_active.load(std::memory_order_acquire)];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const CrashTime time = CrashTimeFromEpoch(now.tv_sec, prepared.utcOffset);
    const int dumpNumber = CrashDumpNumber(time);
    Describe(info, context, caller);

    bool written = false;
    bool copied = false;
    if (writeFiles && MakeReportPaths(prepared, time))
    {
        MakeFolders(prepared.userFolder);
        const size_t size = ReportBytes();
        written = WriteWholeFile(s_localPath, s_reportBytes, size);
        if (s_copyPath[0] != 0)
            copied = WriteWholeFile(s_copyPath, s_reportBytes, size);
    }

    // The report is safe on disk: now the slower lookup of source lines, then the report with
    // them replaces the first one.
    LookUpSourceLines(prepared);
    BuildReport(info, context, prepared);
    if (written || copied)
    {
        const size_t size = ReportBytes();
        if (written)
            ReplaceWholeFile(s_localPath, s_reportBytes, size);
        if (copied)
            ReplaceWholeFile(s_copyPath, s_reportBytes, size);
    }
    if (showMessage)
        ShowCrashMessage(prepared, dumpNumber, written ? s_localPath : nullptr);
}

void CrashSignalHandler(int signal, siginfo_t* info, void* context)
{
    const long thread = syscall(SYS_gettid);
    long expected = 0;
    if (!s_reportingThread.compare_exchange_strong(expected, thread))
    {
        // A fault while this thread reports ends the process at once; a fault of another thread
        // waits for the report, whose end ends the process.
        if (expected == thread)
            _exit(s_exitCode);
        for (;;)
            pause();
    }
    s_exitCode = CrashExitCode(signal);
    WriteCrashDumpFrom(info, static_cast<const ucontext_t*>(context), true, true, 0);
    _exit(CrashExitCode(signal));
}

// ---------------------------------------------------------------------------------------------
// Preparation (normal context)

// The folder of an engine path on disk: the engine lower-cases its paths, while the disk keeps
// the letter case it was given, so each component that does not exist as written is matched
// against the folder's listing the way the engine matches it. Missing components stay as given.
std::string DiskFolder(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return path;
    std::string resolved;
    bool missing = false;
    size_t start = 1;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string candidate = resolved + "/" + component;
        struct stat status{};
        if (!missing && lstat(candidate.c_str(), &status) != 0)
        {
            std::u16string wanted = Utf8ToWideString(component);
            for (char16_t& unit : wanted)
                unit = Tarnex::Path::LowerUnit(unit);
            bool found = false;
            if (DIR* dir = opendir(resolved.empty() ? "/" : resolved.c_str()))
            {
                while (dirent* entry = readdir(dir))
                {
                    std::u16string name = Utf8ToWideString(entry->d_name);
                    for (char16_t& unit : name)
                        unit = Tarnex::Path::LowerUnit(unit);
                    if (!name.empty() && name == wanted)
                    {
                        candidate = resolved + "/" + entry->d_name;
                        found = true;
                        break;
                    }
                }
                closedir(dir);
            }
            missing = !found;
        }
        resolved = candidate;
    }
    return resolved.empty() ? std::string("/") : resolved;
}

void SetUserFolder(Prepared& prepared, const std::u16string& folder)
{
    std::string native = WideToUtf8String(folder);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty() || native[0] != '/')
    {
        prepared.userFolder[0] = 0;
        return;
    }
    native = DiskFolder(native);
    if (native.back() != '/')
        native += '/';
    if (native.size() >= sizeof prepared.userFolder)
        native.clear();
    CopyText(prepared.userFolder, sizeof prepared.userFolder, native.c_str());
}

// The user folder that the engine makes for this application.
std::u16string EngineUserFolder()
{
    std::u16string dataHome = Tarnex::PosixEnvironment::DataHome();
    if (dataHome.empty())
        return {};
    Tarnex::Path folder = Tarnex::Path::Join(Tarnex::Path(dataHome), kMakerFolder);
    folder = Tarnex::Path::Join(folder, QuarrymootApp::kProductName);
    return Tarnex::Path::ToNative(folder);
}

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path && path[0] != 0 ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Fills the copy that the handlers do not read, then lets them read it.
void Prepare(bool fromEngine)
{
    const int current = s_active.load(std::memory_order_acquire);
    Prepared& next = s_prepared[1 - current];
    next = s_prepared[current];

    utsname system{};
    if (uname(&system) == 0)
    {
        CopyText(next.systemName, sizeof next.systemName, system.sysname);
        CopyText(next.systemRelease, sizeof next.systemRelease, system.release);
        CopyText(next.machine, sizeof next.machine, system.machine);
    }
    ssize_t n = readlink("/proc/self/exe", next.programPath, sizeof next.programPath - 1);
    next.programPath[n > 0 ? n : 0] = 0;
    CopyText(next.addr2line, sizeof next.addr2line, FindProgram("addr2line").c_str());
    CopyText(next.version, sizeof next.version, FormatVersionString().c_str());
    // The offset of this moment: a change of daylight saving time while the game runs shifts
    // the crash time by an hour until the next refresh.
    time_t now = time(nullptr);
    tm local{};
    next.utcOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    long pageSize = sysconf(_SC_PAGESIZE);
    next.pageSize = pageSize > 0 ? pageSize : 4096;
    next.hasDisplay = Tarnex::CanShowMessageBox();

    std::u16string folder = fromEngine ? engFileSys::Instance()->GetUserFolder() : std::u16string();
    if (folder.empty() && (!fromEngine || next.userFolder[0] == 0))
        folder = EngineUserFolder();
    if (!folder.empty())
        SetUserFolder(next, folder);

    s_active.store(1 - current, std::memory_order_release);
}
} // namespace

CrashTime CrashTimeFromEpoch(int64_t seconds, int64_t utcOffset)
{
    const int64_t local = seconds + utcOffset;
    int64_t days = local / 86400;
    int64_t rest = local % 86400;
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a date of the proleptic Gregorian calendar, by 400-year eras.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CrashTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest % 3600 / 60);
    time.second = static_cast<int>(rest % 60);
    return time;
}

int CrashDumpNumber(const CrashTime& time)
{
    return time.hour * 60 + time.minute;
}

size_t FormatCrashFileName(const CrashTime& time, char* out, size_t capacity)
{
    if (capacity == 0)
        return 0;
    out[0] = 0;
    size_t length = 0;
    const bool ok = AppendBytes(out, capacity, length, "crashdump-") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(time.year), 4, 10) &&
                    AppendBytes(out, capacity, length, "-") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(time.month), 2, 10) &&
                    AppendBytes(out, capacity, length, "-") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(time.day), 2, 10) &&
                    AppendBytes(out, capacity, length, "-") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(time.hour), 2, 10) &&
                    AppendBytes(out, capacity, length, "-") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(time.minute), 2, 10) &&
                    AppendBytes(out, capacity, length, "-") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(time.second), 2, 10) &&
                    AppendBytes(out, capacity, length, "_N") &&
                    AppendNumber(out, capacity, length, static_cast<uint64_t>(CrashDumpNumber(time)), 1, 10) &&
                    AppendBytes(out, capacity, length, ".dmp");
    if (!ok)
    {
        out[0] = 0;
        return 0;
    }
    return length;
}

size_t CrashCopyFolder(std::string_view userFolder, std::string_view debugPath, char* out, size_t capacity)
{
    if (capacity == 0)
        return 0;
    out[0] = 0;
    if (debugPath.empty() || userFolder.empty() || userFolder.back() != '/')
        return 0;
    if (debugPath.front() == '/' || debugPath.front() == '\\')
    {
        // An absolute path counts only inside the user folder.
        const std::string_view inside = userFolder.substr(0, userFolder.size() - 1);
        if (debugPath.substr(0, inside.size()) != inside ||
            (debugPath.size() > inside.size() && debugPath[inside.size()] != '/' && debugPath[inside.size()] != '\\'))
            return 0;
        debugPath.remove_prefix(inside.size());
    }
    size_t length = 0;
    if (!AppendBytes(out, capacity, length, userFolder))
        return 0;
    size_t start = 0;
    while (start <= debugPath.size())
    {
        size_t end = start;
        while (end < debugPath.size() && debugPath[end] != '/' && debugPath[end] != '\\')
            ++end;
        const std::string_view component = debugPath.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == ".." || !AppendBytes(out, capacity, length, component) ||
            !AppendBytes(out, capacity, length, "/"))
        {
            out[0] = 0;
            return 0;
        }
    }
    if (!AppendBytes(out, capacity, length, "crash/"))
    {
        out[0] = 0;
        return 0;
    }
    return length;
}

void InstallCrashHandlers()
{
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    // The unwinder is loaded on first use, which allocates: load it now.
    void* frames[4];
    backtrace(frames, 4);
    Prepare(false);

    void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED)
    {
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = kAltStackSize;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action{};
    action.sa_sigaction = CrashSignalHandler;
    // No signal is held back while reporting: a second fault re-enters the handler, which then
    // ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : kCrashSignals)
        sigaction(signal, &action, nullptr);
}

void RefreshCrashReport()
{
    Prepare(true);
}

std::string CrashReportFolder()
{
    return s_prepared[s_active.load(std::memory_order_acquire)].userFolder;
}

__attribute__((noinline)) void WriteCrashDump(const siginfo_t* info, const ucontext_t* context, bool writeFiles,
                                              bool showMessage)
{
    WriteCrashDumpFrom(info, context, writeFiles, showMessage,
                       reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) const SignalSafeText& DescribeAccessViolation(const siginfo_t* info,
                                                                        const ucontext_t* context)
{
    return Describe(info, context, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

size_t DumpCallStack(SignalSafeText& out)
{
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
    }
    return out.Size() - before;
}
