// Lookup order of the file system: a loose file wins over the packs, a later pack over an
// earlier one, and for reading the root folder over the plain name.
#include "Tarnex/src/IO/FileSystem.h"

#include "Tarnex/src/IO/Archive/FileArchive.h"

#include <algorithm>

namespace Tarnex
{
namespace
{
// Answers path questions by asking m_provider and then the mounted packs through AnyProvider,
// where the first source to accept ends the walk. MakeDir and the two replace calls use m_provider
// alone, while Enumerate visits every source and joins their names. Open puts the root folder on
// top of OpenDirect, which does the plain lookup.
bool MakeDirChain(IFileProvider& provider, const Path& path)
{
    if (provider.Exists(path))
        return true;
    std::vector<std::u16string> parts = Path::Components(path);
    if (parts.size() <= 1)
        return false;
    // An absolute path keeps its leading separator in every prefix.
    std::u16string prefix = (!path.Text().empty() && path.Text().front() == u'/') ? u"/" : u"";
    for (const std::u16string& part : parts)
    {
        if (!prefix.empty() && prefix.back() != u'/')
            prefix += u'/';
        prefix += part;
        // A drive such as "C:" is only a prefix, neither checked nor created: "C:/a/b" makes
        // "C:/a" and then "C:/a/b".
        if (!prefix.empty() && prefix.back() == u':')
            continue;
        Path step(prefix);
        if (!provider.Exists(step) && !provider.MakeDir(step))
            return false;
    }
    return true;
}
} // namespace

template <class F>
bool FileSystem::AnyProvider(F&& f)
{
    if (m_provider && f(*m_provider))
        return true;
    for (auto it = m_packs.rbegin(); it != m_packs.rend(); ++it)
        if (f(static_cast<IFileProvider&>(**it)))
            return true;
    return false;
}

FileStats FileSystem::GetStats(const Path& path)
{
    FileStats found;
    AnyProvider([&](IFileProvider& p) {
        found = p.GetStats(path);
        return found.valid;
    });
    // The last source asked may have filled some fields without setting valid; a miss must hand
    // back plain defaults.
    if (!found.valid)
        found = FileStats{};
    return found;
}

bool FileSystem::Exists(const Path& path)
{
    return AnyProvider([&](IFileProvider& p) { return p.Exists(path); });
}

bool FileSystem::IsDirectory(const Path& path)
{
    FileStats s = GetStats(path);
    return s.valid && (s.flags & FileStats::kDirectory) != 0;
}

bool FileSystem::IsFile(const Path& path)
{
    FileStats s = GetStats(path);
    return s.valid && (s.flags & FileStats::kDirectory) == 0;
}

std::shared_ptr<IStream> FileSystem::Open(const Path& path, int mode)
{
    // With root "lang/English", reading "ui/a.txt" tries "lang/English/ui/a.txt" in every source
    // first, so a pack's copy under the root wins over a loose "ui/a.txt". Writes, appends and
    // drive paths skip the root.
    if (mode == kStreamRead && !m_root.IsEmpty() && !Path::HasDrive(path))
    {
        if (auto s = OpenDirect(Path::Join(m_root, path), kStreamRead))
            return s;
    }
    return OpenDirect(path, mode);
}

std::shared_ptr<IStream> FileSystem::OpenDirect(const Path& path, int mode)
{
    std::shared_ptr<IStream> stream;
    AnyProvider([&](IFileProvider& p) {
        stream = p.Open(path, mode);
        return stream != nullptr;
    });
    return stream;
}

bool FileSystem::MakeDirs(const Path& path)
{
    return AnyProvider([&](IFileProvider& p) { return MakeDirChain(p, path); });
}

bool FileSystem::MakeDir(const Path& path) { return m_provider && m_provider->MakeDir(path); }

bool FileSystem::Delete(const Path& path)
{
    // Stops at the first source that deletes the path, so an entry of the same name in a later
    // source stays and becomes visible.
    return AnyProvider([&](IFileProvider& p) { return p.Delete(path); });
}

bool FileSystem::ReplaceFile(const Path& temp, const Path& target, const Path& backup)
{
    return m_provider && m_provider->ReplaceFile(temp, target, backup);
}

DetachedReplace FileSystem::PrepareReplace(const Path& temp, const Path& target, const Path& backup)
{
    return m_provider ? m_provider->PrepareReplace(temp, target, backup) : DetachedReplace();
}

int FileSystem::Enumerate(const Path& dir, std::vector<std::u16string>& names)
{
    // Counted from the list itself, so that a folder of more than 65535 names still adds up.
    const size_t before = names.size();
    if (m_provider)
        m_provider->Enumerate(dir, names);
    // A name held by several sources is added and counted once for each; FindFiles::Search drops
    // the repeats.
    for (auto& pack : m_packs)
        pack->Enumerate(dir, names);
    return static_cast<int>(names.size() - before);
}

bool FileSystem::AddProvider(std::shared_ptr<FileArchive> pack)
{
    if (!pack || std::find(m_packs.begin(), m_packs.end(), pack) != m_packs.end())
        return false;
    m_packs.push_back(std::move(pack));
    return true;
}
} // namespace Tarnex
