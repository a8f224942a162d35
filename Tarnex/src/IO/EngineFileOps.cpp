// Files by handle, searches, packs and the language folder on top of the file system.
#include "Tarnex/src/IO/EngineFileOps.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IO/Archive/FileArchive.h"
#include "Tarnex/src/IO/Archive/FileArchiveLoaderValues.h"
#include "Tarnex/src/IO/Archive/SzFileArchiveLoader.h"
#include "Tarnex/src/IO/Archive/ZipFileArchiveLoader.h"
#include "Tarnex/src/IO/File.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "Tarnex/src/Log/LogRecord.h"
#include "Tarnex/src/Log/ProxyLogger.h"
#include "Tarnex/src/Resource/AssetCache.h"
#include "Tarnex/src/Resource/ResourceDB.h"

#include <cstring>
#include <ctime>
#include <typeinfo>

namespace Tarnex
{
namespace
{
// A zip entry's time: the DOS date in the high half, the time of day in the low half.
EngCalendar FromDosTime(uint32_t dos)
{
    // Unpacks the DOS layout field by field. 0x586F6DAF gives second 15 * 2 = 30, minute 45, hour
    // 13, day 15, month 3 - 1 = 2 and year 44 + 80 = 124, that is 15 March 2024, 13:45:30. Seconds
    // are stored halved, so odd ones cannot occur; the year counts from 1980 while tm counts from
    // 1900, hence the 80.
    std::tm tm{};
    tm.tm_sec = static_cast<int>((dos & 0x1F) * 2);
    tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
    tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
    tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
    tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
    tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
    tm.tm_isdst = -1;
    // mktime also normalises the fields it is given, moving an out-of-range day or an hour skipped
    // by daylight saving. It works on a copy so that the weekday comes from the normalised date
    // while the other fields stay as the entry stored them.
    std::tm normal = tm;
    std::mktime(&normal); // fills the weekday
    EngCalendar c;
    c.sec = tm.tm_sec;
    c.min = tm.tm_min;
    c.hour = tm.tm_hour;
    c.mday = tm.tm_mday;
    c.mon = tm.tm_mon;
    c.year = tm.tm_year;
    c.wday = normal.tm_wday;
    return c;
}
} // namespace

EngineFileOps::EngineFileOps(std::shared_ptr<IFileSystem> fileSystem, std::shared_ptr<AssetCache> assetCache,
                             std::shared_ptr<ResourceDB> resources, std::shared_ptr<ILogger> rootLogger)
    : m_fileSystem(std::move(fileSystem)),
      m_assetCache(std::move(assetCache)),
      m_resources(std::move(resources)),
      m_rootLogger(std::move(rootLogger))
{
    // Built from the member, not the argument, which has been moved from by now.
    m_ioLogger = std::make_shared<ProxyLogger>(u"[IO] ", m_rootLogger);
}

void EngineFileOps::InitIO()
{
    // Zip first: a ".pak" is read as 7z only when it is not a zip.
    if (m_assetCache)
    {
        m_assetCache->AddLoader(std::make_shared<ZipFileArchiveLoader>());
        m_assetCache->AddLoader(std::make_shared<SzFileArchiveLoader>());
    }
    // Runs even without an asset cache. When lang.txt cannot be opened, the current language and
    // root stay as they are.
    LoadLanguageList(Path());
}

// Offers the pack to the matching loaders in turn until one yields a FileArchive that the file
// system accepts as a provider. A loader that gives nothing, gives another asset type or whose
// pack is refused just passes the turn on; false comes after the last one.
bool EngineFileOps::AddPack(const char16_t* wcs, const char* password)
{
    if (!wcs)
    {
        LogNullArgument(m_ioLogger.get(), "AddPack", "wcs");
        return false;
    }
    Path path(wcs);
    if (path.IsEmpty() || !m_assetCache || !m_fileSystem)
        return false;
    std::vector<std::shared_ptr<IAssetLoader>> loaders;
    m_assetCache->FindLoaders(typeid(FileArchive), path.Text(), loaders);
    if (loaders.empty())
        return false;
    // One stream is shared by the whole loop, which is why it has to be rewound before each
    // loader.
    std::shared_ptr<IStream> stream = m_fileSystem->Open(path, kStreamRead);
    if (!stream)
        return false;
    auto packLogger = std::make_shared<ProxyLogger>(u"[" + Path::FileName(path) + u"] ", m_ioLogger);
    // A null password becomes an empty string here, since a std::string cannot be built from a
    // null pointer.
    FileArchiveLoaderValues values(path, password ? password : "");
    for (const auto& loader : loaders)
    {
        // Every loader reads the pack from its start, whatever the one before it read.
        stream->SetPosition(0);
        std::shared_ptr<IAsset> asset = loader->Load(values, stream, packLogger);
        if (!asset)
            continue;
        auto pack = std::dynamic_pointer_cast<FileArchive>(asset);
        if (!pack)
        {
            // typeid on a reference to a polymorphic object names its actual class, so the log
            // line tells what the loader really produced and not just IAsset.
            const IAsset& loaded = *asset;
            LogRecord message;
            message.AppendWide(u"Wrong resource type, load '").AppendNarrow(typeid(loaded).name());
            message.AppendWide(u"' instead of '").AppendNarrow(typeid(FileArchive).name()).AppendWide(u"'");
            LogAtSource(m_ioLogger.get(), kLogError, message.Text());
            continue;
        }
        if (m_fileSystem->AddProvider(pack))
        {
            ForgetDiskListings();
            m_ioLogger->Info(Quoted(u"Added '", wcs, u"' pack"));
            return true;
        }
        // This does not end the search. If no later loader succeeds, the log holds this line and
        // the general failure line below it.
        LogAtSource(m_ioLogger.get(), kLogError, Quoted(u"Failed to add provider '", wcs, u"'"));
    }
    LogAtSource(m_ioLogger.get(), kLogError, Quoted(u"Failed to load '", wcs, u"' as pack"));
    return false;
}

// Keeps a language to one folder name, because ApplyLanguage joins it to "Lang". A separator, a
// colon or a dot name could make the result point somewhere else: "Russian" passes, while "..",
// "a/b" and "C:" are refused.
bool EngineFileOps::IsPlainFolderName(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c < 0x20 || c == u'/' || c == u'\\' || c == u':')
            return false;
    return true;
}

// Takes the language from the first line of lang.txt and applies it. A missing file, an empty or
// blank line, an overlong line and a refused name each return before m_language is assigned, so
// the previous language stays in force.
void EngineFileOps::LoadLanguageList(const Path& folder)
{
    if (!m_fileSystem)
        return;
    const Path file = Path::Join(folder, u"lang.txt");
    std::shared_ptr<IStream> s = m_fileSystem->Open(file, kStreamRead);
    if (!s)
        return;
    std::string bytes;
    for (;;)
    {
        // Reading byte by byte stops at the first CR or LF, so the rest of the file is ignored.
        // The end of the data or a failed read ends the name in the same way.
        char c = 0;
        StreamResult r = s->Read(&c, 1);
        if (!r.ok || r.value != 1 || c == '\r' || c == '\n')
            break;
        // Tested before the byte is added, so a line of exactly kMaxLanguageBytes still passes and
        // one more byte refuses it. A byte-order mark counts towards the limit, as it is removed
        // later.
        if (bytes.size() == kMaxLanguageBytes)
        {
            LogAtSource(m_ioLogger.get(), kLogWarning, Quoted(u"Language name in '", file.Text(), u"' is too long"));
            return;
        }
        bytes.push_back(c);
    }
    if (bytes.empty())
        return;
    // A byte-order mark that an editor put in front is not part of the name.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    bool ok = false;
    std::u16string language = Utf8ToWideString(bytes, &ok);
    if (ok)
    {
        // Trims blanks at both ends and keeps those inside the name. For " ru " first is 1 and the
        // last non-blank is 2, so the length is 2 - 1 + 1 = 2 and "ru" remains.
        const size_t first = language.find_first_not_of(u" \t");
        if (first == std::u16string::npos)
            return;
        language = language.substr(first, language.find_last_not_of(u" \t") - first + 1);
        if (!IsPlainFolderName(language))
        {
            LogAtSource(m_ioLogger.get(), kLogWarning,
                        u"Refused language '" + language + u"' in '" + file.Text() + u"'");
            return;
        }
    }
    // Text that is not UTF-8 converts to nothing: the language is emptied.
    m_language = language;
    ApplyLanguage();
}

// Makes the provider returned by GetProvider() drop its cached listings. There may be no such
// provider, hence the test.
void EngineFileOps::ForgetDiskListings()
{
    if (!m_fileSystem)
        return;
    if (const auto& disk = m_fileSystem->GetProvider())
        disk->InvalidateCache();
}

void EngineFileOps::ForgetChangedDiskListings()
{
    if (!m_fileSystem)
        return;
    if (const auto& disk = m_fileSystem->GetProvider())
        disk->ForgetChangedListings();
}

// Turns m_language into the file system's root. FindFileFirst reads that root back to search the
// language folder as well.
void EngineFileOps::ApplyLanguage()
{
    if (!m_fileSystem)
        return;
    // A new language or pack is a moment to see the disk afresh (a file placed by hand, say).
    ForgetDiskListings();
    if (m_language.empty())
    {
        m_fileSystem->SetRoot(Path());
        return;
    }
    // Checked here too, because SetLanguage stores its text unchecked. A refused name falls back
    // to the empty root, as if no language were set.
    if (!IsPlainFolderName(m_language))
    {
        LogAtSource(m_ioLogger.get(), kLogWarning, Quoted(u"Refused language '", m_language, u"'"));
        m_fileSystem->SetRoot(Path());
        return;
    }
    // The language "Russian" makes the root the folder Russian inside Lang.
    m_fileSystem->SetRoot(Path::JoinText(u"Lang", m_language));
}

void EngineFileOps::SetLanguage(std::u16string_view language)
{
    m_language.assign(language);
    ApplyLanguage();
}

// Gives a File only when the handle is registered as a file and has a stream, so callers may use
// Stream() without testing it. The shared pointer also keeps the File alive for the length of
// their call.
std::shared_ptr<File> EngineFileOps::FileOf(int handle) const
{
    if (!m_resources || !m_resources->IsType(handle, kResourceFile))
        return nullptr;
    auto file = m_resources->GetAs<File>(handle);
    return file && file->Stream() ? file : nullptr;
}

// Returns a registry handle, or -1 on failure. CloseFile gives the handle back.
int EngineFileOps::OpenFile(const char16_t* wcs, int mode)
{
    if (!wcs)
    {
        LogNullArgument(m_ioLogger.get(), "OpenFile", "wcs");
        return -1;
    }
    // Mode 0 writes and 2 appends; every other number reads, so an unknown mode cannot empty a
    // file.
    const int providerMode = mode == 0 ? kStreamWrite : mode == 2 ? kStreamAppend : kStreamRead;
    Path path(wcs);
    if (!m_fileSystem || !m_resources)
        return -1;
    // Missing parent folders are made for writing but not for appending. A failure here is logged
    // without stopping, and the open below decides the outcome.
    if (providerMode == kStreamWrite && !path.IsEmpty())
    {
        Path dir = Path::SplitDirName(path).dir;
        if (!dir.IsEmpty() && !m_fileSystem->Exists(dir) && !m_fileSystem->MakeDirs(dir))
            LogOperation(m_ioLogger.get(), kLogError, "OpenFile",
                         Quoted(u"Failed to create '", dir.Text(), u"' directory"));
    }
    std::shared_ptr<IStream> stream = path.IsEmpty() ? nullptr : m_fileSystem->Open(path, providerMode);
    if (stream)
        return m_resources->Register(std::make_shared<File>(path, std::move(stream)), path.Text(), 0, -1);
    // A failed open for reading is not logged; the caller learns of it from the -1 alone.
    if (providerMode == kStreamWrite)
        LogOperation(m_ioLogger.get(), kLogError, "OpenFile", Quoted(u"Can't write to '", path.Text(), u"' file"));
    else if (providerMode == kStreamAppend)
        LogOperation(m_ioLogger.get(), kLogError, "OpenFile", Quoted(u"Can't append to '", path.Text(), u"' file"));
    return -1;
}

bool EngineFileOps::GetFileDateTime(const char16_t* wcs, EngineDate* date, EngineTime* time)
{
    if (!wcs)
    {
        LogNullArgument(m_ioLogger.get(), "GetFileDateTime", "wcs");
        return false;
    }
    // Either record may be null when the caller wants just the other, but not both.
    if (!date && !time)
    {
        LogOperation(m_ioLogger.get(), kLogError, "GetFileDateTime", u"Arguments 'date, time' is null");
        return false;
    }
    if (!m_fileSystem)
        return false;
    Path path(wcs);
    FileStats stats = m_fileSystem->GetStats(path);
    if (!stats.valid)
        return false;
    // The modification time: seconds since 1970 from the disk, a DOS date and time from a zip.
    EngCalendar c;
    const auto& disk = m_fileSystem->GetProvider();
    // Asks the disk provider itself, because the merged stats do not tell which unit their time is
    // in. If the disk knows the path, the value is taken as seconds; otherwise a non-zero value is
    // unpacked as a DOS time, and zero is replaced by EngTime().
    if (disk && disk->GetStats(path).valid)
        EngLocalTime(c, stats.modified);
    else if (stats.modified != 0)
        c = FromDosTime(static_cast<uint32_t>(stats.modified));
    else
        EngLocalTime(c, EngTime());
    FillRecords(c, date, time);
    return true;
}

bool EngineFileOps::CloseFile(int handle)
{
    if (!m_resources || !m_resources->IsType(handle, kResourceFile))
        return false;
    // The stream is finished here rather than when the registry lets it go, so that a write the
    // system could not complete (a full disk) reaches the caller as a failed close.
    std::shared_ptr<File> file = FileOf(handle);
    // A handle of the file type without a stream has nothing to finish and counts as closed well.
    // A failed finish therefore implies that file is set, which the log line relies on.
    const bool finished = !file || file->Stream()->Close();
    if (!finished)
        LogOperation(m_ioLogger.get(), kLogError, "CloseFile",
                     Quoted(u"Can't finish writing '", file->GetName(), u"'"));
    // Release stands first in the condition so that the handle is freed even when finishing
    // failed. With the operands swapped, a full disk would leave the handle registered.
    return m_resources->Release(handle) && finished;
}

int EngineFileOps::SeekFile(int handle, int32_t offset, int origin)
{
    auto file = FileOf(handle);
    if (!file)
        return -1;
    IStream& s = *file->Stream();
    // Computed in 64 bits, so adding a 32-bit offset to a large position does not wrap and a
    // result below zero can be recognised.
    int64_t position = 0;
    switch (origin)
    {
    case 0: position = offset; break;
    case 1:
    {
        StreamResult t = s.Tell();
        if (!t.ok)
            return -1;
        position = static_cast<int64_t>(t.value) + offset;
        break;
    }
    // The offset counts back from the end: with size 100, an offset of 10 leads to 90. In the case
    // above it is added, so from position 50 an offset of -20 leads to 30.
    case 2: position = s.Size() - offset; break;
    default: return -1;
    }
    // The sign is tested before the cast, since -1 as an unsigned value would become a huge
    // position.
    if (position < 0 || !s.SetPosition(static_cast<uint64_t>(position)))
        return -1;
    StreamResult t = s.Tell();
    return t.ok ? static_cast<int>(static_cast<uint32_t>(t.value)) : -1;
}

// Returns bytes, not items: a full read of 10 items of 4 bytes gives 40. Zero stands for bad
// arguments, a bad handle and a failed read alike.
uint32_t EngineFileOps::ReadFile(int handle, void* buffer, int itemSize, int itemCount)
{
    if (itemSize <= 0 || itemCount <= 0 || !buffer)
        return 0;
    auto file = FileOf(handle);
    if (!file || !file->Stream()->CanRead())
        return 0;
    // Widened before multiplying: 65536 * 65536 does not fit in an int.
    const uint64_t bytes = static_cast<uint64_t>(itemSize) * static_cast<uint64_t>(itemCount);
    StreamResult r = file->Stream()->Read(buffer, bytes);
    return r.ok ? static_cast<uint32_t>(r.value) : 0;
}

// Returns the bytes the stream accepted, so callers must compare with itemSize * itemCount to
// notice a short write. Data the system fails to complete later shows up as a failed CloseFile.
uint32_t EngineFileOps::WriteFile(int handle, const void* buffer, int itemSize, int itemCount)
{
    if (itemSize <= 0 || itemCount <= 0 || !buffer)
        return 0;
    auto file = FileOf(handle);
    if (!file || !file->Stream()->CanWrite())
        return 0;
    const uint64_t bytes = static_cast<uint64_t>(itemSize) * static_cast<uint64_t>(itemCount);
    StreamResult r = file->Stream()->Write(buffer, bytes);
    return r.ok ? static_cast<uint32_t>(r.value) : 0;
}

// A bad handle counts as at the end, so a loop that reads until the end stops instead of running
// forever.
bool EngineFileOps::IsEndOfFile(int handle)
{
    auto file = FileOf(handle);
    return !file || file->Stream()->IsEOF();
}

// Zero means an empty file or a bad handle.
uint32_t EngineFileOps::GetFileSize(int handle)
{
    auto file = FileOf(handle);
    return file ? static_cast<uint32_t>(file->Stream()->Size()) : 0;
}

bool EngineFileOps::DeleteFile(const char16_t* wcs)
{
    if (!wcs || !m_fileSystem)
        return false;
    Path path(wcs);
    return !path.IsEmpty() && m_fileSystem->Delete(path);
}

bool EngineFileOps::FileCopy(const char16_t* fromWcs, const char16_t* toWcs)
{
    if (!fromWcs)
    {
        LogNullArgument(m_ioLogger.get(), "FileCopy", "from_wcs");
        return false;
    }
    if (!toWcs)
    {
        LogNullArgument(m_ioLogger.get(), "FileCopy", "to_wcs");
        return false;
    }
    if (!m_fileSystem)
        return false;
    const Path from(fromWcs), to(toWcs);
    // Opening the target for writing empties it: a copy onto itself would lose the file.
    if (from.IsEmpty() || to.IsEmpty() || from == to)
        return false;
    // The source is opened first: if it is missing, the target has not yet been opened for writing
    // and keeps its content.
    std::shared_ptr<IStream> source = m_fileSystem->Open(from, kStreamRead);
    if (!source)
        return false;
    std::shared_ptr<IStream> target = m_fileSystem->Open(to, kStreamWrite);
    if (!target || !source->CanRead() || !target->CanWrite())
        return false;
    // One block is reused, so memory use does not grow with the file. With full reads, 150000
    // bytes go over as 65536, 65536 and 18928.
    std::vector<uint8_t> block(64 * 1024);
    for (;;)
    {
        StreamResult r = source->Read(block.data(), block.size());
        if (!r.ok || r.value == 0)
            break;
        // A short write (a full disk) is a failed copy, not a successful one.
        StreamResult w = target->Write(block.data(), r.value);
        if (!w.ok || w.value != r.value)
        {
            LogOperation(m_ioLogger.get(), kLogError, "FileCopy", Quoted(u"Can't write to '", to.Text(), u"' file"));
            return false;
        }
    }
    return true;
}

const char16_t* EngineFileOps::FindFileFirst(const char16_t* wcs, int kind)
{
    if (!wcs)
    {
        LogNullArgument(m_ioLogger.get(), "FindFileFirst", "wcs");
        return nullptr;
    }
    if (!m_find)
        m_find = std::make_shared<FindFiles>();
    // Cleared before the file system is tested, so a search that cannot run leaves no results of
    // the previous one behind.
    m_find->Clear();
    // Kind 0 asks for files, 1 for folders and 2 for both; other numbers leave no flag set.
    const int flags = kind == 0   ? FindFiles::kFiles
                      : kind == 1 ? FindFiles::kDirectories
                      : kind == 2 ? FindFiles::kFiles | FindFiles::kDirectories
                                  : 0;
    if (!m_fileSystem)
        return nullptr;
    Path pattern(wcs);
    const Path& root = m_fileSystem->GetRoot();
    // With a language root set, the pattern is searched under it ahead of the plain search below.
    // Both work on the same m_find, so it must not be cleared between them.
    if (!root.IsEmpty())
        m_find->Search(*m_fileSystem, Path::Join(root, pattern), flags, m_ioLogger.get());
    m_find->Search(*m_fileSystem, pattern, flags, m_rootLogger.get());
    return m_find->First();
}

const char16_t* EngineFileOps::FindFileNext()
{
    if (!m_find || m_find->IsEmpty())
        return nullptr;
    const char16_t* name = m_find->Next();
    // At the end of the list the search object is dropped, so further calls return null until
    // FindFileFirst makes a new one.
    if (!name)
        m_find.reset();
    return name;
}

void EngineFileOps::FindFileClose()
{
    if (m_find)
        m_find->Clear();
}

bool EngineFileOps::IsFileExist(const char16_t* wcs)
{
    if (!wcs)
    {
        LogNullArgument(m_ioLogger.get(), "IsFileExist", "wcs");
        return false;
    }
    // OpenFile uses the same Exists to test for folders, so a folder's path can give true here as
    // well.
    return m_fileSystem && m_fileSystem->Exists(Path(wcs));
}

bool EngineFileOps::IsFileExistInFS(const char16_t* wcs)
{
    if (!wcs)
        LogNullArgument(m_ioLogger.get(), "IsFileExistInFS", "wcs");
    return false;
}

bool EngineFileOps::MakeFolder(const char16_t* wcs)
{
    if (!wcs)
    {
        LogNullArgument(m_ioLogger.get(), "MakeFolder", "wcs");
        return false;
    }
    const Path path(wcs);
    return !path.IsEmpty() && m_fileSystem && m_fileSystem->MakeDir(path);
}

// The record is written after the last check, so on false the caller's info is unchanged.
bool EngineFileOps::GetFileInfo(const char16_t* wcs, EngineFileInfo* info)
{
    if (!wcs || !info)
    {
        LogNullArgument(m_ioLogger.get(), "GetFileInfo", !wcs ? "wcs" : "info");
        return false;
    }
    const Path path(wcs);
    if (path.IsEmpty() || !m_fileSystem)
        return false;
    const FileStats stats = m_fileSystem->GetStats(path);
    if (!stats.valid)
        return false;
    info->folder = stats.IsDirectory();
    info->link = stats.IsLink();
    info->device = stats.device;
    info->node = stats.node;
    return true;
}

bool EngineFileOps::ReplaceFile(const char16_t* tempWcs, const char16_t* wcs, const char16_t* backupWcs)
{
    if (!tempWcs || !wcs)
    {
        LogNullArgument(m_ioLogger.get(), "ReplaceFile", !tempWcs ? "temp_wcs" : "wcs");
        return false;
    }
    const Path temp(tempWcs), target(wcs);
    // A null backup becomes an empty path, meaning that none is wanted. The name comparison skips
    // an empty backup.
    const Path backup(backupWcs ? backupWcs : u"");
    if (temp.IsEmpty() || target.IsEmpty() || !m_fileSystem)
        return false;
    // Two spellings of one name would make the replace remove the file it is to keep.
    if (temp == target || (!backup.IsEmpty() && (backup == temp || backup == target)))
    {
        LogOperation(m_ioLogger.get(), kLogError, "ReplaceFile",
                     Quoted(u"Refused to replace '", target.Text(), u"' by itself"));
        return false;
    }
    return m_fileSystem->ReplaceFile(temp, target, backup);
}

// Does the checks and the folder creation on the calling thread, leaving just the write and
// replace to the returned function. On refusal that function is empty, and calling an empty
// std::function throws, so callers must test it first.
DetachedReplace EngineFileOps::PrepareReplaceFile(const char16_t* tempWcs, const char16_t* wcs,
                                                  const char16_t* backupWcs)
{
    if (!tempWcs || !wcs)
    {
        LogNullArgument(m_ioLogger.get(), "PrepareReplaceFile", !tempWcs ? "temp_wcs" : "wcs");
        return {};
    }
    const Path temp(tempWcs), target(wcs);
    const Path backup(backupWcs ? backupWcs : u"");
    if (temp.IsEmpty() || target.IsEmpty() || !m_fileSystem)
        return {};
    // Refused before the folder is made or the file system prepares anything, so a refusal leaves
    // the disk as it was.
    if (temp == target || (!backup.IsEmpty() && (backup == temp || backup == target)))
    {
        LogOperation(m_ioLogger.get(), kLogError, "PrepareReplaceFile",
                     Quoted(u"Refused to replace '", target.Text(), u"' by itself"));
        return {};
    }
    // The folder is made as a write would make it, so that the task only writes.
    const Path dir = Path::SplitDirName(temp).dir;
    // A folder that cannot be made is logged and does not stop here; PrepareReplace then
    // determines what the caller gets.
    if (!dir.IsEmpty() && !m_fileSystem->Exists(dir) && !m_fileSystem->MakeDirs(dir))
        LogOperation(m_ioLogger.get(), kLogError, "PrepareReplaceFile",
                     Quoted(u"Failed to create '", dir.Text(), u"' directory"));
    return m_fileSystem->PrepareReplace(temp, target, backup);
}

// Converts tm-style fields to calendar numbers: mon 2 becomes month 3, and year 124 becomes 2024.
// The weekday is passed on unchanged, with Sunday as 0 when it comes from FromDosTime. A null
// record is skipped.
void EngineFileOps::FillRecords(const EngCalendar& c, EngineDate* date, EngineTime* time)
{
    if (date)
    {
        date->month = static_cast<uint8_t>(c.mon + 1);
        date->day = static_cast<uint16_t>(c.mday);
        date->year = static_cast<uint16_t>(c.year + 1900);
        date->weekday = static_cast<uint8_t>(c.wday);
    }
    if (time)
    {
        time->seconds = static_cast<uint8_t>(c.sec);
        time->minutes = static_cast<uint8_t>(c.min);
        time->hours = static_cast<uint8_t>(c.hour);
    }
}

// The exact path wins over the extended ones, and earlier extensions win over later ones. Each is
// appended as it stands, so it must bring its own dot and does not replace an existing one:
// "a.tga" with ".png" tries "a.tga.png".
std::shared_ptr<IStream> EngineFileOps::OpenWithExtensions(IFileSystem& fileSystem, const Path& path,
                                                           const std::vector<std::u16string>& extensions, int mode)
{
    if (auto s = fileSystem.Open(path, mode))
        return s;
    for (const std::u16string& ext : extensions)
        if (auto s = fileSystem.Open(Path(path.Text() + ext), mode))
            return s;
    return nullptr;
}
} // namespace Tarnex
