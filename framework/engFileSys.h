// The file-system helper singleton: packs, copy, move, delete, existence, searches, the root and
// user folders, and the safe saving of files that replace earlier ones, over the engine's file
// operations, for narrow (UTF-8) and wide paths.
#pragma once

#include "Tarnex/src/IO/DetachedReplace.h"
#include "framework/engBaseObject.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class engFile;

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

    // ---- Saving a file that replaces an earlier one ----
    // Every writer of a file that replaces another (worlds, areas, XML documents, the game's
    // saves) goes through SaveReplacing, so that a crash, a kill or a power cut at any moment of a
    // save leaves a loadable file: the old content or the new, never a file cut short.
    //   1. write opens path + ".tmp" for writing (an engFile) and the writer fills it; the writer
    //      answers false for content it could not produce;
    //   2. the file is flushed and closed with every write checked;
    //   3. the engine replaces path with it (IEngine::ReplaceFile): the new file is forced to the
    //      disk, the old one kept as path + ".bak" when keepBackup is set (a hard link, never a
    //      copy), the new one renamed over path and the folder forced to the disk.
    // Whatever fails before the rename, path keeps its old content; no ".tmp" file is left. Readers find the old
    // content again through LoadWithBackup. Main thread only, like every file operation.
    enum class SaveResult
    {
        kSaved,       // path holds the new content on the disk
        kNotOpened,   // path + ".tmp" could not be created: nothing was written
        kNotWritten,  // the writer or a write or the close failed
        kNotReplaced, // the complete file could not be put in place of path or forced to the disk
    };
    using SaveWriter = std::function<bool(engFile& file)>;
    SaveResult SaveReplacing(const std::u16string& path, const SaveWriter& write, bool keepBackup = true);
    SaveResult SaveReplacing(const std::string& path, const SaveWriter& write, bool keepBackup = true);
    // SaveReplacing split for a worker thread: the names are found now (main thread) and the
    // task answered writes the bytes to path + ".tmp" and replaces path as SaveReplacing does,
    // touching nothing of the file layer, so that another thread may run it while the frame goes
    // on. Empty when the engine cannot (no disk, a path in a pack): save with SaveReplacing then.
    DetachedReplace PrepareReplacing(const std::string& path, bool keepBackup = true);
    // Step 3 alone, for a temporary file written by other means; backup may be empty (no backup).
    bool ReplaceFile(const std::u16string& temp, const std::u16string& path, const std::u16string& backup);

    // Reading a file that SaveReplacing writes: load runs on path; when it fails (the file is
    // missing, cut short or damaged) and path + ".bak" exists, the log says so (at level error,
    // naming who reads) and load runs on the backup. The result of the last load run.
    using Loader = std::function<bool(const std::u16string& path)>;
    bool LoadWithBackup(const std::u16string& path, const Loader& load, std::string_view who);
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
