// Crash reports: handlers for the signals of a fatal fault, installed before the engine exists,
// and the text report they leave in the user folder before the process ends with 128 plus the
// signal number.
#pragma once

#include "Source/Game/app/SignalSafeText.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <ucontext.h>

// The local calendar time of a crash.
struct CrashTime
{
    int year = 1970;
    int month = 1; // 1-12
    int day = 1;   // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// At most this many frames of the call stack are reported.
constexpr int kCrashMaxFrames = 26;

// The calendar time of seconds since 1970-01-01 UTC, moved by utcOffset seconds.
CrashTime CrashTimeFromEpoch(int64_t seconds, int64_t utcOffset);
// The number the player quotes: the local hour times 60 plus the local minute (0 to 1439).
int CrashDumpNumber(const CrashTime& time);
// "crashdump-YYYY-MM-DD-HH-MM-SS_N<number>.dmp" and a NUL into out; its length, 0 when it does
// not fit.
size_t FormatCrashFileName(const CrashTime& time, char* out, size_t capacity);
// The folder that receives copies of the reports, "<userFolder><debugPath>/crash/", and a NUL
// into out; its length. 0 (no copies) when debugPath is empty, climbs out with "..", is an
// absolute path outside the user folder, or does not fit: the setting comes from data that mods
// can replace, so it may only name a folder inside the user folder. userFolder ends with '/'.
size_t CrashCopyFolder(std::string_view userFolder, std::string_view debugPath, char* out, size_t capacity);
// The exit code of a process that a signal's fault ends.
constexpr int CrashExitCode(int signal) { return 128 + signal; }

// Installs the handlers of SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT on an alternate signal
// stack, and prepares what a report needs (the report goes to the user folder the engine will
// use). Call once, first thing in the program.
void InstallCrashHandlers();
// Takes the engine's user folder and the display's state again; the application calls it once
// it has named itself and once the engine has started.
void RefreshCrashReport();
// The folder the reports go to, ending with '/'; empty when none is known.
std::string CrashReportFolder();

// Writes the report of a fault: with writeFiles the ".dmz" file in the user folder (and its copy
// in the crash folder of the debugpath setting), with showMessage the crash message to the
// player. info and context may be null: the report then names no fault and its call stack
// starts at the caller. Uses only async-signal-safe calls until the report file is closed.
void WriteCrashDump(const siginfo_t* info, const ucontext_t* context, bool writeFiles, bool showMessage);
// The report text, in a buffer of the crash reporter that the next report replaces. Frames carry
// no source lines: those are looked up only once the report is safe on disk.
const SignalSafeText& DescribeAccessViolation(const siginfo_t* info, const ucontext_t* context);
// Appends the captured call stack to out; returns the number of characters appended.
size_t DumpCallStack(SignalSafeText& out);
