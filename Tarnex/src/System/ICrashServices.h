// What a crash reporter needs of the system: the facts of the process, its user folder before the
// engine exists, whole-file writes, the standard error stream and a message box. It exists from
// program start, before the engine, and works inside the handlers of fatal signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Tarnex
{
class ICrashServices
{
public:
    // Facts that cannot be learnt safely inside a handler; asked in normal context.
    struct ProcessFacts
    {
        std::string systemName;    // the kernel's name ("Linux")
        std::string systemRelease; // its release
        std::string machine;       // the processor architecture
        std::string programFile;   // the running program's file, native; empty when unknown
        int64_t utcOffset = 0;     // local time minus UTC at the moment of asking, in seconds
    };

    virtual ~ICrashServices() = default;

    // Normal context only: these allocate.
    virtual ProcessFacts GetProcessFacts() = 0;
    // The user folder that the engine makes for an application of this name, native and as the
    // disk spells it, ending with '/'; empty when no data folder is known.
    virtual std::string UserFolderOf(std::u16string_view appName) = 0;
    // An absolute engine path (lower case) as the disk spells it, native: each component that
    // exists in another letter case is spelled as on the disk. Empty when the path is not
    // absolute or longer than the system allows.
    virtual std::string DiskPath(std::u16string_view enginePath) = 0;
    // The full path of an installed program of that name on the search path; empty when none.
    virtual std::string FindProgram(std::string_view name) = 0;
    // True when a message box can be shown: a display exists and no headless driver is chosen.
    virtual bool CanShowMessageBox() = 0;

    // The operations below are async-signal-safe: system calls on the caller's buffers only.
    // Whole text to the standard error stream.
    virtual void WriteStandardError(std::string_view text) = 0;
    // Creates the missing folders of a path that ends with '/'; true when the folder exists then.
    virtual bool MakeFolders(const char* folder) = 0;
    // True when path names a folder (links followed).
    virtual bool IsFolder(const char* path) = 0;
    // Bytes as the whole content of path (created or truncated); false when any step fails.
    virtual bool WriteFile(const char* path, const uint8_t* bytes, size_t size) = 0;
    // Writes path.tmp and renames it over path, so that a failed write keeps the older file.
    virtual bool ReplaceFile(const char* path, const uint8_t* bytes, size_t size) = 0;
    // The memory the process holds in RAM, in bytes; false when the system does not say.
    virtual bool ResidentMemory(uint64_t& bytes) = 0;
    // The time of the file's last change, seconds since 1970 UTC; false when it cannot be read.
    virtual bool FileModifiedTime(const char* path, int64_t& seconds) = 0;

    // Not async-signal-safe, but the only way left to reach a player without a terminal: a modal
    // error box without owner window, UTF-8 texts; false when none could be shown.
    virtual bool ShowErrorMessageBox(const char* title, const char* text) = 0;
};
} // namespace Tarnex

// The process's crash services; they exist from program start on, before the engine, and the
// pointer is never null. The platform's engine provides them.
Tarnex::ICrashServices* GetCrashServices();
