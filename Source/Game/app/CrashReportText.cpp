// The text of a crash report, its file name, and the paths it is written to. The report is
// built inside the handlers of fatal signals: bounded buffers and async-signal-safe calls only.
#include "Source/Game/app/CrashReportShared.h"

#include "Source/Game/app/RecentLogLines.h"
#include "Tarnex/src/System/ICrashServices.h"
#include "core/Config.h"

namespace CrashReportDetail
{
namespace
{
// Static, so a report takes no stack for it. A name such as
// "crashdump-2024-03-09-14-05-07_N845.dmp" needs 38 characters and a NUL.
char s_fileName[128];

// Month first, with month and day padded to two digits: 9 March 2024 gives 03/09/2024.
void AppendDate(SignalSafeText& out, const CrashTime& date)
{
    out.AppendDecimal(static_cast<uint64_t>(date.month), 2);
    out.Append("/");
    out.AppendDecimal(static_cast<uint64_t>(date.day), 2);
    out.Append("/");
    out.AppendDecimal(static_cast<uint64_t>(date.year));
}
} // namespace

// Reads s_fault and, through DumpCallStack, the captured frames, so Describe must have filled and
// resolved them first. WriteCrashDumpFrom calls it a second time after LookUpSourceLines; clearing
// the text first makes that a full rebuild.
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
        // An address in no file has no module to name, so the raw address is reported instead.
        if (s_fault.module[0] != 0)
        {
            text.Append("\r\nModule:  ");
            text.Append(s_fault.module);
            int64_t modified = 0;
            // When the file's time cannot be read, the date line is left out and the module line
            // stays.
            if (s_services->FileModifiedTime(s_fault.module, modified))
            {
                text.Append("\r\nDate Modified:  ");
                AppendDate(text, CrashTimeFromEpoch(modified, prepared.utcOffset));
            }
        }
        else
        {
            text.Append("\r\nException Addr:  ");
            text.AppendHex(s_fault.address, 16);
        }
        text.Append("\r\nException Code:  ");
        // The code is the signal number in hexadecimal, so SIGSEGV (11) ends in the digit B.
        text.AppendHex(static_cast<uint32_t>(info->si_signo), 8);
        // A negative kind leaves the address line out: for a signal sent by a process, si_addr
        // does not hold a faulting address.
        const int access = FaultAccessKind(info, context);
        if (access >= 0)
        {
            text.Append(access == 1 ? "\r\nWrite Address:  " : "\r\nRead Address:  ");
            text.AppendHex(reinterpret_cast<uintptr_t>(info->si_addr), 16);
        }
    }
    uint64_t resident = 0;
    if (s_services->ResidentMemory(resident))
    {
        text.Append("\r\nMemory usage: ");
        // Bytes to whole mebibytes, rounded down: 1610612736 gives 1536M.
        text.AppendDecimal(resident / 1048576);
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
    // A program counter from the context is the faulting instruction itself. The caller's address
    // is a return address, so it is marked inexact and LookupAddress later steps back one byte
    // into the call.
    if (pc != 0)
        CaptureFrames(pc, true);
    else
        CaptureFrames(caller, false);
    // Must come before ResolveModules, whose single pass fills in the fault's module along with
    // those of the frames.
    ResetFrame(s_fault, ExceptionAddress(info, context), true);
    ResolveModules();
    BuildReport(info, context, prepared);
    return s_report;
}

// Low byte first, so 'A' (0x0041) becomes 41 00; no byte order mark is added here. The bytes are a
// snapshot: call it again after each BuildReport, before writing.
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

// False means that there is no local path, and then no copy is written either. Trouble with the
// copy alone only empties s_copyPath. Both paths are cleared first so that none is left from an
// earlier report.
bool MakeReportPaths(const Prepared& prepared, const CrashTime& time)
{
    s_localPath[0] = 0;
    s_copyPath[0] = 0;
    const size_t nameLength = FormatCrashFileName(time, s_fileName, sizeof s_fileName);
    // A name that did not fit has length 0. The minimum of three also covers the step back over
    // the extension below.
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
        // The folder is tested while s_copyPath holds nothing else; the name is then appended at
        // copyLength. The copy keeps the whole name and adds to it, as in "_N845.dmp.dmz", while
        // the local report ends in "_N845.dmz".
        size_t copyLength = CrashCopyFolder(prepared.userFolder, debugPath, s_copyPath, sizeof s_copyPath);
        // The crash folder is never created: only a folder that someone made receives copies.
        if (copyLength == 0 || !s_services->IsFolder(s_copyPath) ||
            !AppendBytes(s_copyPath, sizeof s_copyPath, copyLength, s_fileName) ||
            !AppendBytes(s_copyPath, sizeof s_copyPath, copyLength, ".dmz"))
            s_copyPath[0] = 0;
    }
    return true;
}
} // namespace CrashReportDetail

CrashTime CrashTimeFromEpoch(int64_t seconds, int64_t utcOffset)
{
    const int64_t local = seconds + utcOffset;
    int64_t days = local / 86400;
    int64_t rest = local % 86400;
    // Division truncates towards zero, so times before 1970 need a borrowed day: -1 becomes day -1
    // with 86399 seconds left, which is 1969-12-31 23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    // Days since 1970-01-01 to a date of the proleptic Gregorian calendar, by 400-year eras.
    const int64_t z = days + 719468;
    // Years are counted from 1 March, which puts the leap day last; 719468 is the number of days
    // from 0000-03-01 to 1970-01-01. The adjustment for negative z makes the division round down.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the era's final
    // day: 146096 would otherwise give year 400 instead of 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Five months from March span 153 days. Index 0 is March and 10 is January: 1970-01-01 has day
    // of year 306, which gives index 10 and day 1.
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    CrashTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(rest / 3600);
    time.minute = static_cast<int>(rest % 3600 / 60);
    time.second = static_cast<int>(rest % 60);
    return time;
}

// 14:05 gives 845. The number repeats daily; the date in the file name tells reports apart.
int CrashDumpNumber(const CrashTime& time) { return time.hour * 60 + time.minute; }

size_t FormatCrashFileName(const CrashTime& time, char* out, size_t capacity)
{
    using namespace CrashReportDetail;
    if (capacity == 0)
        return 0;
    out[0] = 0;
    size_t length = 0;
    // The chain stops at the first part that does not fit, and the partial name is then cleared.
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

// Works on the text alone and accepts both separators: "/home/p/game/" with "logs\new" gives
// "/home/p/game/logs/new/crash/".
size_t CrashCopyFolder(std::string_view userFolder, std::string_view debugPath, char* out, size_t capacity)
{
    using namespace CrashReportDetail;
    if (capacity == 0)
        return 0;
    out[0] = 0;
    if (debugPath.empty() || userFolder.empty() || userFolder.back() != '/')
        return 0;
    if (debugPath.front() == '/' || debugPath.front() == '\\')
    {
        // An absolute path counts only inside the user folder.
        const std::string_view inside = userFolder.substr(0, userFolder.size() - 1);
        // The character after the prefix must be a separator, or "/home/p/gamedata" would pass as
        // inside "/home/p/game".
        if (debugPath.substr(0, inside.size()) != inside ||
            (debugPath.size() > inside.size() && debugPath[inside.size()] != '/' && debugPath[inside.size()] != '\\'))
            return 0;
        debugPath.remove_prefix(inside.size());
    }
    size_t length = 0;
    if (!AppendBytes(out, capacity, length, userFolder))
        return 0;
    size_t start = 0;
    // Equality is allowed so that an empty remainder, left when debugPath is the user folder
    // itself, gives one empty component and the result "<userFolder>crash/".
    while (start <= debugPath.size())
    {
        size_t end = start;
        while (end < debugPath.size() && debugPath[end] != '/' && debugPath[end] != '\\')
            ++end;
        const std::string_view component = debugPath.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        // Any ".." is refused, even in "a/../b", which would stay inside; a name like "..a" is
        // accepted.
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
