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
#include "Tarnex/src/System/ICrashServices.h"
#include "framework/engFileSys.h"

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
// Only the address of the engine's object is taken here, so the order of static start-up does
// not matter.
Tarnex::ICrashServices* s_services = GetCrashServices();

namespace
{
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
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

// The first line of the message: the dump number, and where the report is or that it could not
// be written, so that the player can find it or knows there is none.
// reportPath: the written report, or null.
void AppendHeadline(SignalSafeText& out, const Prepared& prepared, int dumpNumber, const char* reportPath)
{
    out.Append("Dump number: ");
    out.AppendDecimal(static_cast<uint64_t>(dumpNumber));
    if (reportPath)
    {
        const char* name = BaseName(reportPath);
        out.Append(", report ");
        out.Append(name);
        out.Append(" in ");
        out.Append(std::string_view(reportPath, static_cast<size_t>(name - reportPath)));
    }
    else if (prepared.userFolder[0] != 0)
    {
        out.Append("; the report could not be written to ");
        out.Append(prepared.userFolder);
    }
    else
    {
        out.Append("; the report could not be written: no user folder is known");
    }
}

// The message box shows the headline and the report; without a display the headline goes to the
// standard error stream.
void ShowCrashMessage(const Prepared& prepared, int dumpNumber, const char* reportPath)
{
    s_message.Clear();
    AppendHeadline(s_message, prepared, dumpNumber, reportPath);
    if (prepared.hasDisplay)
    {
        s_message.Append("\r\n");
        s_message.Append(s_report.View());
        size_t length = EncodeUtf8(s_message.View(), s_utf8, sizeof s_utf8);
        // Line breaks of this platform.
        size_t kept = 0;
        for (size_t i = 0; i < length; ++i)
            if (s_utf8[i] != '\r')
                s_utf8[kept++] = s_utf8[i];
        s_utf8[kept] = 0;
        if (s_services->ShowErrorMessageBox("CrashDump", s_utf8))
            return;
        s_message.Clear();
        AppendHeadline(s_message, prepared, dumpNumber, reportPath);
    }
    s_message.Append("\n");
    size_t length = 0;
    s_utf8[0] = 0;
    AppendBytes(s_utf8, sizeof s_utf8, length, "CrashDump: ");
    length += EncodeUtf8(s_message.View(), s_utf8 + length, sizeof s_utf8 - length);
    s_services->WriteStandardError(std::string_view(s_utf8, length));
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
        s_services->MakeFolders(prepared.userFolder);
        const size_t size = ReportBytes();
        written = s_services->WriteFile(s_localPath, s_reportBytes, size);
        if (s_copyPath[0] != 0)
            copied = s_services->WriteFile(s_copyPath, s_reportBytes, size);
    }

    // The report is safe on disk: now the slower lookup of source lines, then the report with
    // them replaces the first one.
    LookUpSourceLines(prepared);
    BuildReport(info, context, prepared);
    if (written || copied)
    {
        const size_t size = ReportBytes();
        if (written)
            s_services->ReplaceFile(s_localPath, s_reportBytes, size);
        if (copied)
            s_services->ReplaceFile(s_copyPath, s_reportBytes, size);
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

void SetUserFolder(Prepared& prepared, const std::string& folder)
{
    if (folder.size() >= sizeof prepared.userFolder)
        prepared.userFolder[0] = 0;
    else
        CopyText(prepared.userFolder, sizeof prepared.userFolder, folder.c_str());
}

// Fills the copy that the handlers do not read, then lets them read it.
void Prepare(bool fromEngine)
{
    const int current = s_active.load(std::memory_order_acquire);
    Prepared& next = s_prepared[1 - current];
    next = s_prepared[current];

    const Tarnex::ICrashServices::ProcessFacts facts = s_services->GetProcessFacts();
    CopyText(next.systemName, sizeof next.systemName, facts.systemName.c_str());
    CopyText(next.systemRelease, sizeof next.systemRelease, facts.systemRelease.c_str());
    CopyText(next.machine, sizeof next.machine, facts.machine.c_str());
    CopyText(next.programPath, sizeof next.programPath,
             facts.programFile.size() < sizeof next.programPath ? facts.programFile.c_str() : "");
    next.utcOffset = facts.utcOffset;
    CopyText(next.addr2line, sizeof next.addr2line, s_services->FindProgram("addr2line").c_str());
    CopyText(next.version, sizeof next.version, FormatVersionString().c_str());
    next.hasDisplay = s_services->CanShowMessageBox();

    // Before the engine has made its user folder, the one it will make.
    std::u16string engineFolder = fromEngine ? engFileSys::Instance()->GetUserFolder() : std::u16string();
    if (!engineFolder.empty())
    {
        std::string folder = s_services->DiskPath(engineFolder);
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        SetUserFolder(next, folder);
    }
    else if (!fromEngine || next.userFolder[0] == 0)
        SetUserFolder(next, s_services->UserFolderOf(QuarrymootApp::kProductName));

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

    void* stack =
        mmap(nullptr, CrashReportDetail::kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED)
    {
        stack_t alternate{};
        alternate.ss_sp = stack;
        alternate.ss_size = CrashReportDetail::kAltStackSize;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action = {};
    action.sa_sigaction = CrashReportDetail::CrashSignalHandler;
    // No signal is held back while reporting: a second fault re-enters the handler, which then
    // ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signal : CrashReportDetail::kCrashSignals)
        sigaction(signal, &action, nullptr);
}

void RefreshCrashReport() { CrashReportDetail::Prepare(true); }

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
