// An engine whose file operations work on the real file system (stdio and directory listing),
// for tests of the framework's file services. Everything else does nothing.
#pragma once

#include "Tarnex/portable/Portable.h"
#include "tests/framework/NullEngine.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class FakeFileEngine : public NullEngine
{
public:
    ~FakeFileEngine() override
    {
        for (auto& [handle, file] : m_files)
            std::fclose(file);
    }

    int OpenFile(const char16_t* path, int mode) override
    {
        static const char* const kModes[] = {"wb", "rb", "ab"};
        if (mode < 0 || mode > 2)
            return -1;
        std::FILE* f = std::fopen(Narrow(path).c_str(), kModes[mode]);
        if (!f)
            return -1;
        ++opens;
        m_files[m_next] = f;
        return m_next++;
    }
    bool CloseFile(int handle) override
    {
        auto it = m_files.find(handle);
        if (it == m_files.end())
            return false;
        // A close fails as stdio's does when the last buffered bytes cannot be written out.
        const bool closed = std::fclose(it->second) == 0 && !failCloses;
        m_files.erase(it);
        ++closes;
        return closed;
    }
    int SeekFile(int handle, int32_t offset, int origin) override
    {
        std::FILE* f = File(handle);
        if (!f || origin < 0 || origin > 2 || (origin == 0 && offset < 0))
            return -1;
        long target = origin == 0 ? offset : origin == 1 ? std::ftell(f) + offset : Size(f) - offset;
        if (target < 0 || std::fseek(f, target, SEEK_SET) != 0)
            return -1;
        return static_cast<int>(std::ftell(f));
    }
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount) override
    {
        std::FILE* f = File(handle);
        ++reads;
        if (!f || itemSize < 1 || itemCount < 1)
            return 0;
        return static_cast<uint32_t>(
            std::fread(buffer, static_cast<size_t>(itemSize), static_cast<size_t>(itemCount), f));
    }
    uint32_t WriteFile(int handle, const void* buffer, int itemSize, int itemCount) override
    {
        std::FILE* f = File(handle);
        ++writes;
        if (!f || itemSize < 1 || itemCount < 1)
            return 0;
        if (failWritesAfter >= 0)
        {
            int allowed = failWritesAfter < itemCount ? failWritesAfter : itemCount;
            failWritesAfter -= allowed;
            return static_cast<uint32_t>(
                std::fwrite(buffer, static_cast<size_t>(itemSize), static_cast<size_t>(allowed), f));
        }
        return static_cast<uint32_t>(
            std::fwrite(buffer, static_cast<size_t>(itemSize), static_cast<size_t>(itemCount), f));
    }
    bool IsEndOfFile(int handle) override
    {
        std::FILE* f = File(handle);
        return !f || std::ftell(f) >= Size(f);
    }
    uint32_t GetFileSize(int handle) override
    {
        std::FILE* f = File(handle);
        return f ? static_cast<uint32_t>(Size(f)) : 0;
    }
    bool DeleteFile(const char16_t* path) override { return std::remove(Narrow(path).c_str()) == 0; }
    bool FileCopy(const char16_t* from, const char16_t* to) override
    {
        ++copies;
        if (failCopyTo.count(std::filesystem::path(Narrow(to)).filename().string()))
            return false;
        std::error_code ec;
        std::filesystem::copy_file(Narrow(from), Narrow(to), std::filesystem::copy_options::overwrite_existing, ec);
        return !ec;
    }
    // Renames as the real engine does (the old file kept by a hard link), without the disk flushes.
    bool ReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override
    {
        ++replaces;
        const std::string from = Narrow(temp), to = Narrow(path), kept = Narrow(backup);
        std::error_code ec;
        if (failReplaces || !std::filesystem::is_regular_file(from, ec))
            return false;
        KeepOld(to, kept);
        std::filesystem::rename(from, to, ec);
        return !ec;
    }
    // The same replace for another thread: the file is written there with stdio. beforeDetached
    // runs on that thread first (a test holds the task there); failDetachedWrites makes the write
    // fail as on a full disk; failReplaces is taken when the task is prepared.
    DetachedReplace PrepareReplaceFile(const char16_t* temp, const char16_t* path, const char16_t* backup) override
    {
        ++prepares;
        if (!detachedReplaces)
            return {};
        return [this, from = Narrow(temp), to = Narrow(path), kept = Narrow(backup), fail = failReplaces,
                failWrite = failDetachedWrites](const void* bytes, size_t size, std::string* error) {
            if (beforeDetached)
                beforeDetached();
            std::error_code ec;
            std::FILE* f = std::fopen(from.c_str(), "wb");
            const bool written = f && !failWrite && std::fwrite(bytes, 1, size, f) == size;
            const bool closed = f && std::fclose(f) == 0;
            if (!written || !closed || fail)
            {
                std::filesystem::remove(from, ec);
                if (error)
                    *error = !f ? "open: cannot create" : !written ? "write: No space left on device" : "rename";
                return false;
            }
            KeepOld(to, kept);
            std::filesystem::rename(from, to, ec);
            return !ec;
        };
    }
    // The old file becomes the backup as the real engine makes it: a second name beside the
    // backup, renamed over it, so that the backup is never missing.
    static void KeepOld(const std::string& to, const std::string& kept)
    {
        std::error_code ec;
        if (kept.empty() || !std::filesystem::exists(to, ec))
            return;
        std::filesystem::remove(kept + ".tmp", ec);
        std::filesystem::create_hard_link(to, kept + ".tmp", ec);
        if (!ec)
            std::filesystem::rename(kept + ".tmp", kept, ec);
    }
    const char16_t* FindFileFirst(const char16_t* pattern, int kind) override
    {
        m_found.clear();
        m_next_found = 0;
        ++searches;
        std::string p = Narrow(pattern);
        size_t slash = p.rfind('/');
        std::string folder = slash == std::string::npos ? "." : p.substr(0, slash);
        std::string glob = slash == std::string::npos ? p : p.substr(slash + 1);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        {
            // Like a plain listing, folders are recognised through links.
            bool isFolder = entry.is_directory();
            if ((kind == 0 && isFolder) || (kind == 1 && !isFolder))
                continue;
            std::string name = entry.path().filename().string();
            if (fnmatch(glob.c_str(), name.c_str(), 0) == 0)
                m_found.push_back(Utf8ToWideString(name));
        }
        if (listDots && kind != 0)
        {
            m_found.insert(m_found.begin(), u"..");
            m_found.insert(m_found.begin(), u".");
        }
        return FindFileNext();
    }
    const char16_t* FindFileNext() override
    {
        if (m_next_found >= m_found.size())
            return nullptr;
        return m_found[m_next_found++].c_str();
    }
    void FindFileClose() override
    {
        ++searchCloses;
        m_found.clear();
    }
    bool IsFileExist(const char16_t* path) override
    {
        struct stat st;
        return ::stat(Narrow(path).c_str(), &st) == 0;
    }
    bool MakeFolder(const char16_t* path) override { return ::mkdir(Narrow(path).c_str(), 0777) == 0; }
    bool GetFileInfo(const char16_t* path, EngineFileInfo* info) override
    {
        struct stat st, link;
        const std::string narrow = Narrow(path);
        if (::stat(narrow.c_str(), &st) != 0)
            return false;
        info->folder = S_ISDIR(st.st_mode);
        info->link = ::lstat(narrow.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        info->device = uint64_t(st.st_dev);
        info->node = uint64_t(st.st_ino);
        return true;
    }
    bool AddPack(const char16_t* path, const char*) override
    {
        lastPack = path;
        return true;
    }
    const char16_t* GetState(EngineTextState id) override
    {
        auto it = texts.find(id);
        return it == texts.end() ? nullptr : it->second.c_str();
    }
    void GetDate(EngineDate* date) override { *date = today; }
    void GetTime(EngineTime* time) override { *time = now; }
    int Utf8ToWide(const char* source, char16_t* target, int capacity) override
    {
        bool ok = false;
        std::u16string wide = Utf8ToWideString(source, &ok);
        if (!ok || static_cast<int>(wide.size()) + 1 > capacity)
            return 0;
        std::copy(wide.begin(), wide.end(), target);
        target[wide.size()] = 0;
        return static_cast<int>(wide.size()) + 1;
    }
    int WideToUtf8(const char16_t* source, char* target, int capacity) override
    {
        bool ok = false;
        std::string narrow = WideToUtf8String(source, &ok);
        if (!ok || static_cast<int>(narrow.size()) + 1 > capacity)
            return 0;
        std::copy(narrow.begin(), narrow.end(), target);
        target[narrow.size()] = 0;
        return static_cast<int>(narrow.size()) + 1;
    }

    // The local date and time the engine reports.
    void SetClock(int year, int month, int day, int hours, int minutes, int seconds)
    {
        today.year = static_cast<uint16_t>(year);
        today.month = static_cast<uint8_t>(month);
        today.day = static_cast<uint16_t>(day);
        now.hours = static_cast<uint8_t>(hours);
        now.minutes = static_cast<uint8_t>(minutes);
        now.seconds = static_cast<uint8_t>(seconds);
    }

    // What the tests look at or steer.
    int opens = 0, closes = 0, reads = 0, writes = 0, copies = 0, replaces = 0, searches = 0, searchCloses = 0;
    bool failReplaces = false;       // ReplaceFile refuses, as for a file it cannot put in place
    bool detachedReplaces = true;    // PrepareReplaceFile answers a task (false: as an engine without a disk)
    bool failDetachedWrites = false; // tasks prepared from now on fail to write their file
    int prepares = 0;                // PrepareReplaceFile calls
    std::function<void()> beforeDetached;
    int failWritesAfter = -1; // items that may still be written; -1 no limit
    bool failCloses = false;  // closes report that the file could not be finished
    bool listDots = false;    // a listing that reports "." and ".." among the folders
    std::u16string lastPack;
    std::set<std::string> failCopyTo; // destination file names whose copy fails
    std::map<int, std::u16string> texts;
    EngineDate today;
    EngineTime now;

private:
    static std::string Narrow(const char16_t* text) { return WideToUtf8String(text ? text : u""); }
    std::FILE* File(int handle)
    {
        auto it = m_files.find(handle);
        return it == m_files.end() ? nullptr : it->second;
    }
    static long Size(std::FILE* f)
    {
        long at = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        std::fseek(f, at, SEEK_SET);
        return size;
    }

    std::map<int, std::FILE*> m_files;
    int m_next = 1000;
    std::vector<std::u16string> m_found;
    size_t m_next_found = 0;
};
