// What the files of the crash reporter share: the state prepared at start-up, the frames of the
// call stack, the buffers of the report, and the bounded text helpers. Everything here is used
// inside the handlers of fatal signals, so it is fixed-size storage and async-signal-safe code.
// Private to Source/Game/app; the state itself is defined once, in CrashReport.cpp.
#pragma once

#include "Source/Game/app/CrashReport.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string_view>

#include <ucontext.h>

namespace Tarnex
{
class ICrashServices;
}

namespace CrashReportDetail
{
constexpr size_t kPathCapacity = 4096;
// Room for the system's name, release and machine (the kernel gives at most 64 bytes each).
constexpr size_t kFactCapacity = 65;
// Room for a function's name in a frame of the call stack.
constexpr size_t kFunctionCapacity = 256;

// What a report needs that cannot be learnt safely inside a handler. Two copies: a refresh
// fills the one the handlers do not read and then switches.
struct Prepared
{
    char userFolder[kPathCapacity] = {}; // native, ends with '/'; empty when unknown
    char programPath[kPathCapacity] = {};
    char addr2line[kPathCapacity] = {}; // empty when the tool is not installed
    char systemName[kFactCapacity] = {};
    char systemRelease[kFactCapacity] = {};
    char machine[kFactCapacity] = {};
    char version[32] = {};
    int64_t utcOffset = 0;
    bool hasDisplay = false;
};
// The system's side of the reports, from the engine; set before the handlers are installed.
extern Tarnex::ICrashServices* s_services;
// The copy the handlers read is s_prepared[s_active].
extern Prepared s_prepared[2];
extern std::atomic<int> s_active;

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
    unsigned line = 0;                     // 0 when unknown
    char function[kFunctionCapacity] = {}; // empty when unknown; a long name is cut with "..."
};
extern Frame s_frames[kCrashMaxFrames];
extern int s_frameCount;
extern Frame s_fault;

// The report's text, its bytes as written to disk, and the paths it goes to.
extern SignalSafeText s_report;
extern uint8_t s_reportBytes[SignalSafeText::kCapacity * 2];
extern char s_localPath[kPathCapacity];
extern char s_copyPath[kPathCapacity];

// ---------------------------------------------------------------------------------------------
// Bounded text helpers (async-signal-safe)

inline size_t TextLength(const char* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n] != 0)
        ++n;
    return n;
}

// Appends text at out + *length; false (and out unchanged past the old end) when it does not fit.
inline bool AppendBytes(char* out, size_t capacity, size_t& length, std::string_view text)
{
    if (length + text.size() + 1 > capacity)
        return false;
    for (char c : text)
        out[length++] = c;
    out[length] = 0;
    return true;
}

inline bool AppendNumber(char* out, size_t capacity, size_t& length, uint64_t value, int minDigits, int radix)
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

inline bool SameText(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

inline int64_t MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

inline void CopyText(char* out, size_t capacity, const char* text)
{
    size_t n = TextLength(text, capacity - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

inline const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p != 0; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// ---------------------------------------------------------------------------------------------
// The interrupted machine state, the call stack and the memory map (CrashStack.cpp)

uintptr_t ContextPc(const ucontext_t* context);
// For a segmentation fault from a page fault: 1 when the access was a write, 0 a read; -1 when
// the machine does not say (another signal, a fault sent by a process, another processor).
int FaultAccessKind(const siginfo_t* info, const ucontext_t* context);
uintptr_t ExceptionAddress(const siginfo_t* info, const ucontext_t* context);
void ResetFrame(Frame& frame, uintptr_t address, bool exact);
// The frames from the start address outwards: the faulting instruction, or the return address
// into the first caller that the report describes.
void CaptureFrames(uintptr_t start, bool exact);
// One pass over /proc/self/maps finds the mapping and module of every frame and of the fault.
void ResolveModules();

// ---------------------------------------------------------------------------------------------
// Report text and the report's paths (CrashReportText.cpp)

void BuildReport(const siginfo_t* info, const ucontext_t* context, const Prepared& prepared);
// Captures the call stack and builds the report into s_report.
const SignalSafeText& Describe(const siginfo_t* info, const ucontext_t* context, uintptr_t caller);
// The report as UTF-16 little-endian bytes in s_reportBytes; their count.
size_t ReportBytes();
// The local report's path and the copy's path (empty when no copy is to be made).
bool MakeReportPaths(const Prepared& prepared, const CrashTime& time);

// ---------------------------------------------------------------------------------------------
// Source lines, looked up by addr2line in a child process (CrashSourceLines.cpp)

// Fills the function, source and line of the executable frames; only once the report is safe on
// disk.
void LookUpSourceLines(const Prepared& prepared);
} // namespace CrashReportDetail
