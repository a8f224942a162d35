// The file-system helper singleton: packs, copy, move, delete, existence, searches and the root and
// user folders, over the engine's file operations, for narrow (UTF-8) and wide paths.
#pragma once

#include "framework/engBaseObject.h"

#include <string>
#include <vector>

class engFileSys : public engBaseObject
{
public:
    // Created on first use; lives until the process ends.
    static engFileSys* Instance();

    bool AddPack(const std::u16string& path);
    // Copies a file, replacing an existing destination. Copying a file onto itself is refused.
    bool CopyFile(const std::string& source, const std::string& destination);
    bool CopyFile(const std::u16string& source, const std::u16string& destination);
    // Copies, then deletes the source only when the copy succeeded. Onto itself: refused.
    bool MoveFile(const std::string& source, const std::string& destination);
    bool MoveFile(const std::u16string& source, const std::u16string& destination);
    bool DeleteFile(const std::string& path);
    bool DeleteFile(const std::u16string& path);
    // True when a file or folder exists on disk or in a mounted pack.
    bool IsFileExist(const std::string& path);
    bool IsFileExist(const std::u16string& path);

    // One search at a time. The names point into a buffer that the next search call replaces;
    // null when nothing (more) matches. kind 0 files, 1 folders.
    const char* FindFirst(const std::string& pattern, int kind);
    const char* FindNext();
    void FindClose();
    // Every matching name (without folder part), in the engine's order; the search is closed.
    std::vector<std::string> FindFiles(const std::string& pattern, int kind);
    std::vector<std::u16string> FindFiles(const std::u16string& pattern, int kind);

    // Empty when the engine knows none.
    std::u16string GetRootFolder();
    std::u16string GetUserFolder();

private:
    engFileSys() = default;
    const char* KeepName(const char16_t* name);

    std::string m_found;
};
