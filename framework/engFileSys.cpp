// File-system helpers over the engine's file operations.
#include "framework/engFileSys.h"

#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "framework/engFile.h"
#include "framework/engTextConv.h"

namespace
{
// Narrow paths are UTF-8. Each narrow overload converts once here and hands over to its wide twin,
// so that the checks live in one place.
std::u16string Wide(const std::string& path) { return engTextConv::Instance()->ToWide(path); }

// Two spellings of one path, as the engine sees them: separators unified, letter case folded.
WString Canonical(const std::u16string& path)
{
    // Works on a copy that serves for comparing only; the engine is always given the caller's own
    // spelling.
    WString p(path);
    PathUtils::Normalize(p);
    return p.ToLower();
}

// True when both paths name the same file: equal spellings, or one file on disk as the engine's
// file layer finds them.
bool SameFile(IEngine& engine, const std::u16string& a, const std::u16string& b)
{
    // The cheap test comes first and needs no file on disk: "Data/A.txt" and "data/a.txt" match
    // here even when neither exists. Two empty paths also count as the same.
    if (Canonical(a) == Canonical(b))
        return true;
    EngineFileInfo ia, ib;
    // Different spellings can still reach one file, for example through a hard link. Node numbers
    // are unique only within one device, so both must agree, and a node of 0 is not taken as an
    // identity. When either lookup fails, as for a destination that does not exist yet, the files
    // count as different.
    return !a.empty() && !b.empty() && engine.GetFileInfo(a.c_str(), &ia) && engine.GetFileInfo(b.c_str(), &ib) &&
           ia.node != 0 && ia.device == ib.device && ia.node == ib.node;
}
} // namespace

engFileSys* engFileSys::Instance()
{
    // Never deleted, so the object stays usable while other static objects are destroyed at exit.
    static engFileSys* s_instance = new engFileSys();
    return s_instance;
}

bool engFileSys::AddPack(const std::u16string& path)
{
    IEngine* engine = engGetEngine();
    return engine && engine->AddPack(path.c_str(), nullptr);
}

bool engFileSys::CopyFile(const std::string& source, const std::string& destination)
{
    return CopyFile(Wide(source), Wide(destination));
}

bool engFileSys::CopyFile(const std::u16string& source, const std::u16string& destination)
{
    IEngine* engine = engGetEngine();
    // The test must come before the engine touches the destination, which for one and the same
    // file is also the source.
    if (!engine || SameFile(*engine, source, destination))
        return false;
    return engine->FileCopy(source.c_str(), destination.c_str());
}

bool engFileSys::MoveFile(const std::string& source, const std::string& destination)
{
    return MoveFile(Wide(source), Wide(destination));
}

bool engFileSys::MoveFile(const std::u16string& source, const std::u16string& destination)
{
    // A refused copy onto itself ends here too; going on would delete the only copy of the file.
    if (!CopyFile(source, destination))
        return false;
    // No null test is needed: CopyFile answers true only when there is an engine. The result of
    // the move is that of the copy alone.
    engGetEngine()->DeleteFile(source.c_str());
    return true;
}

bool engFileSys::DeleteFile(const std::string& path) { return DeleteFile(Wide(path)); }

bool engFileSys::DeleteFile(const std::u16string& path)
{
    IEngine* engine = engGetEngine();
    return engine && engine->DeleteFile(path.c_str());
}

engFileSys::SaveResult engFileSys::SaveReplacing(const std::string& path, const SaveWriter& write, bool keepBackup)
{
    return SaveReplacing(Wide(path), write, keepBackup);
}

engFileSys::SaveResult engFileSys::SaveReplacing(const std::u16string& path, const SaveWriter& write, bool keepBackup)
{
    // Calling an empty std::function would throw, so it is turned away before any file is created.
    if (path.empty() || !write)
        return SaveResult::kNotOpened;
    const std::u16string temp = path + u".tmp";
    bool written = false;
    {
        // The block ends the file object's life before the temporary file is replaced or deleted
        // below.
        engFile file(temp, engFile::kWrite);
        if (!file.IsOpen())
            return SaveResult::kNotOpened;
        written = write(file);
        // Flush stands left of && so that it runs even after the writer answered false; the same
        // holds for Close on the next line. One false from any of the three keeps written false to
        // the end.
        written = file.Flush() && written;
        written = file.Close() && written;
    }
    if (!written)
    {
        // Here path has not been touched yet, so dropping the temporary file leaves the old
        // content as it was.
        DeleteFile(temp);
        return SaveResult::kNotWritten;
    }
    if (!ReplaceFile(temp, path, keepBackup ? path + u".bak" : std::u16string()))
    {
        DeleteFile(temp);
        return SaveResult::kNotReplaced;
    }
    return SaveResult::kSaved;
}

DetachedReplace engFileSys::PrepareReplacing(const std::string& path, bool keepBackup)
{
    IEngine* engine = engGetEngine();
    if (path.empty() || !engine)
        return {};
    // The names match those of SaveReplacing, so LoadWithBackup finds the backup whichever way the
    // file was saved.
    const std::u16string target = Wide(path);
    const std::u16string temp = target + u".tmp";
    const std::u16string backup = keepBackup ? target + u".bak" : std::u16string();
    return engine->PrepareReplaceFile(temp.c_str(), target.c_str(), keepBackup ? backup.c_str() : nullptr);
}

bool engFileSys::ReplaceFile(const std::u16string& temp, const std::u16string& path, const std::u16string& backup)
{
    IEngine* engine = engGetEngine();
    // An empty backup name becomes null, which tells the engine to keep no backup.
    return engine && engine->ReplaceFile(temp.c_str(), path.c_str(), backup.empty() ? nullptr : backup.c_str());
}

bool engFileSys::LoadWithBackup(const std::u16string& path, const Loader& load, std::string_view who)
{
    // The loader may run twice in one call, so it must cope with whatever its own failed first run
    // left behind.
    if (load(path))
        return true;
    const std::u16string backup = path + u".bak";
    // An empty path still gets its one load above, but a bare ".bak" is never tried for it.
    if (path.empty() || !IsFileExist(backup))
        return false;
    const std::string name = engTextConv::Instance()->ToUtf8(path);
    // An error, so that the running game's log keeps it (it drops warnings): the player learns
    // that the file itself was lost.
    CoreServices::Log(CoreServices::kError, std::string(who) + ": '" + name +
                                                "' is missing or damaged, loading its backup '" + name + ".bak'");
    return load(backup);
}

bool engFileSys::IsFileExist(const std::string& path) { return IsFileExist(Wide(path)); }

bool engFileSys::IsFileExist(const std::u16string& path)
{
    IEngine* engine = engGetEngine();
    return engine && engine->IsFileExist(path.c_str());
}

const char* engFileSys::KeepName(const char16_t* name)
{
    if (!name)
        return nullptr;
    // The member keeps the converted text alive after the return; a pointer from an earlier call
    // must not be used once this line has run. A null name leaves the buffer as it was.
    m_found = engTextConv::Instance()->ToUtf8(name);
    return m_found.c_str();
}

const char* engFileSys::FindFirst(const std::string& pattern, int kind)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return nullptr;
    return KeepName(engine->FindFileFirst(Wide(pattern).c_str(), kind));
}

const char* engFileSys::FindNext()
{
    IEngine* engine = engGetEngine();
    return engine ? KeepName(engine->FindFileNext()) : nullptr;
}

void engFileSys::FindClose()
{
    if (IEngine* engine = engGetEngine())
        engine->FindFileClose();
}

std::vector<std::string> engFileSys::FindFiles(const std::string& pattern, int kind)
{
    std::vector<std::string> names;
    // Each name is copied into the list before FindNext overwrites the shared buffer. This uses
    // the one search there is, so it must not be called inside another search's loop.
    for (const char* name = FindFirst(pattern, kind); name; name = FindNext())
        names.emplace_back(name);
    FindClose();
    return names;
}

std::vector<std::u16string> engFileSys::FindFiles(const std::u16string& pattern, int kind)
{
    std::vector<std::u16string> names;
    IEngine* engine = engGetEngine();
    if (!engine)
        return names;
    // Takes the names straight from the engine, without conversion and without touching the buffer
    // behind FindFirst and FindNext.
    for (const char16_t* name = engine->FindFileFirst(pattern.c_str(), kind); name; name = engine->FindFileNext())
        names.emplace_back(name);
    engine->FindFileClose();
    return names;
}

std::u16string engFileSys::GetRootFolder()
{
    IEngine* engine = engGetEngine();
    const char16_t* text = engine ? engine->GetState(ENG_ROOT_FOLDER) : nullptr;
    // A string must not be built from a null pointer, so a missing engine and an unknown folder
    // both become an empty string.
    return text ? std::u16string(text) : std::u16string();
}

std::u16string engFileSys::GetUserFolder()
{
    IEngine* engine = engGetEngine();
    const char16_t* text = engine ? engine->GetState(ENG_USER_FOLDER) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}
