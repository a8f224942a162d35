// Crash reports written by the handlers of fatal signals.
//
// A handler may run while the heap, the loader or the engine is in any state, so until the
// report is closed on disk it uses only async-signal-safe calls and buffers prepared at start-up:
// no allocation, no locks, no stdio, no localtime. The unwinder is loaded at start-up so that its
// first use in a handler does not allocate. Source lines come from addr2line, run in a child
// process only after the report is on disk; the report is then replaced by the one with lines.
#include "Source/Game/app/CrashReportShared.h"

#include "Source/Game/app/GameVersion.h"
#include "Source/Game/app/QuarrymootApp.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/IO/POSIX/DiskSpelling.h"
#include "Tarnex/src/IO/POSIX/SignalSafeFiles.h"
#include "Tarnex/src/Platform/SDL2/SDL2MessageBox.h"
#include "Tarnex/src/System/PosixEnvironment.h"
#include "framework/engFileSys.h"

#include <cerrno>
#include <cstdlib>

#include <execinfo.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace CrashReportDetail
{
// The state the files of the crash reporter share, defined here once.
Prepared s_prepared[2];
std::atomic<int> s_active{0};
Frame s_frames[kCrashMaxFrames];
int s_frameCount = 0;
Frame s_fault;
SignalSafeText s_report;
uint8_t s_reportBytes[SignalSafeText::kCapacity * 2];
char s_localPath[kPathCapacity];
char s_copyPath[kPathCapacity];

namespace
{
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The engine puts its maker's folder between the data folder and the application's folder.
constexpr char16_t kMakerFolder[] = u"Tolvarin";
// Large enough for the unwinder and the message box; the handlers run here, so that a stack
// overflow can be reported too.
constexpr size_t kAltStackSize = 512 * 1024;

SignalSafeText s_message;
char s_utf8[SignalSafeText::kCapacity * 3 + 64];

// The thread that writes a report (0 none) and the exit code of the fault it reports.
std::atomic<long> s_reportingThread{0};
volatile sig_atomic_t s_exitCode = 0;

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
        Tarnex::SignalSafeMakeFolders(prepared.userFolder);
        const size_t size = ReportBytes();
        written = Tarnex::SignalSafeWriteFile(s_localPath, s_reportBytes, size);
        if (s_copyPath[0] != 0)
            copied = Tarnex::SignalSafeWriteFile(s_copyPath, s_reportBytes, size);
    }

    // The report is safe on disk: now the slower lookup of source lines, then the report with
    // them replaces the first one.
    LookUpSourceLines(prepared);
    BuildReport(info, context, prepared);
    if (written || copied)
    {
        const size_t size = ReportBytes();
        if (written)
            Tarnex::SignalSafeReplaceFile(s_localPath, s_reportBytes, size);
        if (copied)
            Tarnex::SignalSafeReplaceFile(s_copyPath, s_reportBytes, size);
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
    // The engine lower-cases its paths, while the disk keeps the letter case it was given.
    native = Tarnex::DiskSpelling(native);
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
} // namespace CrashReportDetail

void InstallCrashHandlers()
{
    static bool s_installed = false;
    if (s_installed)
        return;
    s_installed = true;
    // The unwinder is loaded on first use, which allocates: load it now.
    void* frames[4];
    backtrace(frames, 4);
    CrashReportDetail::Prepare(false);

    void* stack = mmap(nullptr, CrashReportDetail::kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED)
    {
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = CrashReportDetail::kAltStackSize;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action{};
    action.sa_sigaction = CrashReportDetail::CrashSignalHandler;
    // No signal is held back while reporting: a second fault re-enters the handler, which then
    // ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : CrashReportDetail::kCrashSignals)
        sigaction(signal, &action, nullptr);
}

void RefreshCrashReport()
{
    CrashReportDetail::Prepare(true);
}

std::string CrashReportFolder()
{
    using namespace CrashReportDetail;
    return s_prepared[s_active.load(std::memory_order_acquire)].userFolder;
}

__attribute__((noinline)) void WriteCrashDump(const siginfo_t* info, const ucontext_t* context, bool writeFiles,
                                              bool showMessage)
{
    CrashReportDetail::WriteCrashDumpFrom(info, context, writeFiles, showMessage,
                       reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}

__attribute__((noinline)) const SignalSafeText& DescribeAccessViolation(const siginfo_t* info,
                                                                        const ucontext_t* context)
{
    return CrashReportDetail::Describe(info, context, reinterpret_cast<uintptr_t>(__builtin_return_address(0)));
}
