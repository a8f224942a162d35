// The script log: one file per run, opened and closed for every entry.
#include "Source/Game/lua/LuaLog.h"

#include "core/PathUtils.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

namespace
{
// Keeps the script log within a byte limit per run using three shared variables: whether a first
// entry was tried, whether the log is full, and how many bytes were counted. AppendLuaLog decides
// on them and WriteEntry does the file work.
bool s_started = false;
bool s_full = false;
int64_t s_written = 0;

constexpr std::string_view kFullNotice = "lua.log: the log of this run is full; further entries are dropped";

void WriteEntry(std::string_view text, bool first)
{
    const std::u16string path = PathUtils::JoinWide(engFileSys::Instance()->GetUserFolder(), "lua.log");
    engFile file;
    if (!file.Open(path, first ? engFile::kWrite : engFile::kAppend))
        return;
    file.Write(text.data(), static_cast<int>(text.size()));
    file.Write("\n", 1);
    file.Close();
}
} // namespace

void AppendLuaLog(std::string_view text)
{
    if (s_full)
        return;
    const bool first = !s_started;
    s_started = true;
    // The extra byte is the newline. An entry that ends exactly on the limit is still written, and
    // the closing notice is not counted.
    const int64_t size = static_cast<int64_t>(text.size()) + 1;
    if (s_written + size > kLuaLogLimit)
    {
        s_full = true;
        WriteEntry(kFullNotice, first);
        return;
    }
    s_written += size;
    WriteEntry(text, first);
}

void StartNewLuaLogRun()
{
    s_started = false;
    s_full = false;
    s_written = 0;
}
