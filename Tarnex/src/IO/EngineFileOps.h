// The engine's file operations: files by handle, folder searches, packs and the language
// folder. The engine object forwards its file operations here, one to one.
#pragma once

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/IO/FindFiles.h"
#include "Tarnex/src/IO/IFileSystem.h"
#include "Tarnex/src/Log/ILogger.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tarnex
{
class AssetCache;
class File;
class ResourceDB;

class EngineFileOps
{
public:
    // Longest "lang.txt" line taken as a language name.
    static constexpr size_t kMaxLanguageBytes = 256;

    // Creates the "[IO] " logger over the root logger.
    EngineFileOps(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<AssetCache> assetCache,
                  std::shared_ptr<ResourceDB> resources, std::shared_ptr<ILogger> rootLogger);

    // Start-up of the file layer: registers the zip and then the 7z pack loader with the asset
    // cache, then reads "lang.txt" of the working folder.
    void InitIO();
    // Mounts a pack file; true when it was mounted. The password may be null.
    bool AddPack(const char16_t* wcs, const char* password = nullptr);
    // Reads the language named in "lang.txt" of the folder and applies it.
    void LoadLanguageList(const Path& folder);
    // Sets the file system's root to the language folder ("lang/" and the language).
    void ApplyLanguage();
    // Lets the disk provider drop what it remembers of the disk's folders.
    void ForgetDiskListings();
    // Lets the disk provider drop what it remembers of the folders that changed on disk since
    // the last call, whoever changed them; the engine calls it once a frame.
    void ForgetChangedDiskListings();
    // The language text state: setting it applies it at once.
    void SetLanguage(std::u16string_view language);
    const std::u16string& GetLanguage() const { return m_language; }
    // Whether a language name is one plain folder name (no separators, drive or dot names).
    static bool IsPlainFolderName(std::u16string_view name);

    // Engine mode 0 is write, 2 append, anything else read. Answers a handle or -1.
    int OpenFile(const char16_t* wcs, int mode);
    bool GetFileDateTime(const char16_t* wcs, EngineDate* date, EngineTime* time);
    bool CloseFile(int handle);
    // Origin 0 start, 1 current, 2 back from the end. Answers the new position or -1.
    int SeekFile(int handle, int32_t offset, int origin);
    uint32_t ReadFile(int handle, void* buffer, int itemSize, int itemCount);
    uint32_t WriteFile(int handle, const void* buffer, int itemSize, int itemCount);
    bool IsEndOfFile(int handle);
    uint32_t GetFileSize(int handle);
    bool DeleteFile(const char16_t* wcs);
    bool FileCopy(const char16_t* fromWcs, const char16_t* toWcs);
    // Kind 0 files, 1 folders, 2 both. The names stay valid until the next search or close.
    const char16_t* FindFileFirst(const char16_t* wcs, int kind);
    const char16_t* FindFileNext();
    void FindFileClose();
    bool IsFileExist(const char16_t* wcs);
    bool IsFileExistInFS(const char16_t* wcs);
    // One folder on disk; its parent must exist.
    bool MakeFolder(const char16_t* wcs);
    // Kind, link and identity of a file or folder on disk or in a pack; false when there is none.
    bool GetFileInfo(const char16_t* wcs, EngineFileInfo* info);
    // The durable replace of a saved file (IEngine::ReplaceFile); backup may be null.
    bool ReplaceFile(const char16_t* tempWcs, const char16_t* wcs, const char16_t* backupWcs);
    // The replace prepared for another thread (IEngine::PrepareReplaceFile); backup may be null.
    DetachedReplace PrepareReplaceFile(const char16_t* tempWcs, const char16_t* wcs, const char16_t* backupWcs);

    // Fills the engine's date and time records (either may be null) from a calendar time.
    static void FillRecords(const EngCalendar& calendar, EngineDate* date, EngineTime* time);

    // The first stream of the path itself, then of the path followed by each extension in turn.
    static std::shared_ptr<IStream> OpenWithExtensions(IFileSystem& fileSystem, const Path& path,
                                                       const std::vector<std::u16string>& extensions, int mode);

    const std::shared_ptr<IFileSystem>& FileSystem() const { return m_fileSystem; }

private:
    std::shared_ptr<File> FileOf(int handle) const;

    std::shared_ptr<IFileSystem> m_fileSystem;
    std::shared_ptr<AssetCache> m_assetCache;
    std::shared_ptr<ResourceDB> m_resources;
    std::shared_ptr<ILogger> m_rootLogger;
    std::shared_ptr<ILogger> m_ioLogger;
    std::shared_ptr<FindFiles> m_find;
    std::u16string m_language = u"English";
};
} // namespace Tarnex
