// The player's profile.
#include "Source/Game/saves/Profile.h"

#include "Source/Game/saves/SaveWriter.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/SaveVersion.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <bit>

namespace
{
// The counts the file may hold.
constexpr int32_t kMaxSmallList = 100;
constexpr int32_t kMaxList = 1000;
constexpr int kHeaderWords = 7;

bool WriteSectionA(IByteStream& stream, const std::vector<std::string>& names, float totalPlayTime, int32_t shopTotal)
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(names.size()));
    for (const std::string& name : names)
        ok = FileUtils::WriteString(stream, name) && ok;
    ok = FileUtils::WriteRaw32(stream, std::bit_cast<uint32_t>(totalPlayTime)) && ok;
    return FileUtils::WriteInt(stream, shopTotal) && ok;
}

// A count no larger than the limit that fits in what remains at minimum bytes per entry.
bool ReadCount(IByteStream& stream, int32_t& count, int32_t limit, int entryBytes)
{
    return FileUtils::ReadInt(stream, count) && count >= 0 && count <= limit &&
           FileUtils::CountFits(stream, count, entryBytes);
}

// Reads past a list of ids, 4 bytes each in files up to 413, else 8.
bool SkipIds(IByteStream& stream, int32_t version, int32_t limit)
{
    int32_t count = 0;
    const int size = version < SaveVersion::kObjectId64 ? 4 : 8;
    if (!ReadCount(stream, count, limit, size))
        return false;
    const int target = stream.Tell() + count * size;
    return stream.Seek(target, 0) == target;
}

bool SkipStrings(IByteStream& stream, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
        if (!FileUtils::ReadString(stream, text))
            return false;
    return true;
}

bool SkipStringList(IByteStream& stream)
{
    int32_t count = 0;
    return ReadCount(stream, count, kMaxList, 4) && SkipStrings(stream, count);
}

bool WriteSectionB(IByteStream& stream, int32_t slot)
{
    // Guarded: old-layout game number, reserved value, last played slot.
    bool ok = FileUtils::WriteMaskedInt(stream, 1, Profile::kGuardMask);
    ok = FileUtils::WriteMaskedInt(stream, 0, Profile::kGuardMask) && ok;
    ok = FileUtils::WriteMaskedInt(stream, slot, Profile::kGuardMask) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;   // setup-window save slot
    ok = FileUtils::WriteInt(stream, 0) && ok;   // fallen dwarves
    ok = FileUtils::WriteInt(stream, 0) && ok;   // game modes
    ok = FileUtils::WriteRaw8(stream, 0) && ok;  // coop choice
    ok = FileUtils::WriteRaw8(stream, 0) && ok;  // pvp choice
    ok = FileUtils::WriteRaw8(stream, 0) && ok;  // important tutorials off
    ok = FileUtils::WriteInt(stream, -1) && ok;  // server-list sort column: none
    ok = FileUtils::WriteRaw8(stream, 1) && ok;  // server-list sort order
    ok = FileUtils::WriteInt(stream, 0) && ok;   // favourite servers
    ok = FileUtils::WriteInt(stream, 0) && ok;   // recent games
    return FileUtils::WriteInt(stream, 0) && ok; // skipped tutorial groups
}
} // namespace

std::string Profile::GetPath()
{
    const std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    return FileUtils::BuildPath(user, kFileName).c_str();
}

bool Profile::Write(IByteStream& file) const
{
    bool ok = FileUtils::WriteInt(file, SaveVersion::kCurrent);
    for (int i = 0; i < 6; ++i)
        ok = FileUtils::WriteInt(file, 0) && ok; // offsets and reserved words, patched below
    ok = WriteSectionA(file, m_bestiaryNames, m_totalPlayTime, m_shopTotal) && ok;
    const int sectionB = file.Tell();
    ok = WriteSectionB(file, m_currentSlot) && ok;
    const int sectionC = file.Tell();
    // The area history: a count, then each pair's group name and path.
    const size_t areas = std::min(m_usedAreas.size(), static_cast<size_t>(kMaxList));
    ok = FileUtils::WriteInt(file, static_cast<int32_t>(areas)) && ok;
    for (size_t i = 0; i < areas; ++i)
        ok = FileUtils::WriteString(file, m_usedAreas[i].first) &&
             FileUtils::WriteString(file, m_usedAreas[i].second) && ok;
    const int end = file.Tell();
    ok = file.Seek(4, 0) == 4 && FileUtils::WriteInt(file, sectionB) && ok;
    ok = file.Seek(20, 0) == 20 && FileUtils::WriteInt(file, sectionC) && ok;
    return file.Seek(end, 0) == end && ok;
}

bool Profile::SaveLater()
{
    SaveWriter* writer = SaveWriter::Instance();
    GameSaveBuffer& bytes = writer->Add(GetPath());
    if (!Write(bytes))
    {
        writer->DropLast();
        CoreServices::Log(CoreServices::kError, "Cannot put the profile together; it is not saved");
        return false;
    }
    m_saveVersion = kCurrentSaveVersion;
    m_changed = false;
    return true;
}

bool Profile::Save()
{
    // A save on the worker may be writing the same file.
    if (SaveWriter* writer = SaveWriter::InstanceIfExists())
        writer->Wait();
    m_saveVersion = kCurrentSaveVersion;
    const std::string path = GetPath();
    const auto result = engFileSys::Instance()->SaveReplacing(path, [this](engFile& file) { return Write(file); });
    if (result != engFileSys::SaveResult::kSaved)
        CoreServices::Log(CoreServices::kError, "Cannot write the profile '" + path + "'");
    if (result == engFileSys::SaveResult::kSaved)
        m_changed = false;
    return result == engFileSys::SaveResult::kSaved;
}

int32_t Profile::AddBestiaryName(const std::string& name)
{
    const uint32_t hash = HashString(String(name.c_str())).Hash();
    if (m_bestiary.count(hash) != 0)
        return -1;
    m_bestiary.insert(hash);
    m_bestiaryNames.push_back(name);
    return static_cast<int32_t>(m_bestiaryNames.size()) - 1;
}

void Profile::Load()
{
    const std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    engFile file(FileUtils::BuildPath(user, kFileName).c_str(), engFile::kReadAll);
    if (file.IsOpen())
        Read(file);
}

void Profile::Read(IByteStream& stream)
{
    // Step one: the header and section A.
    int32_t header[kHeaderWords] = {};
    for (int32_t& word : header)
        if (!FileUtils::ReadInt(stream, word))
            return;
    const int32_t version = header[0];
    m_saveVersion = version;
    const int32_t sectionB = header[1];
    const int32_t sectionC = header[5];
    [&] {
        if (version < SaveVersion::kProfileBestiary)
            return;
        int32_t count = 0;
        const int entryBytes = 4;
        if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, entryBytes))
            return;
        m_bestiary.clear();
        m_bestiaryNames.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            if (version >= SaveVersion::kNamesNotHashes)
            {
                std::string name;
                if (!FileUtils::ReadString(stream, name))
                    return;
                m_bestiary.insert(HashString(String(name.c_str())).Hash());
                m_bestiaryNames.push_back(name);
            }
            else
            {
                // Older files keep the kinds by a hash of their names; without the creature
                // definitions to match them against, they add nothing.
                int32_t hash = 0;
                if (!FileUtils::ReadInt(stream, hash))
                    return;
            }
        }
        if (version >= SaveVersion::kProfilePlayTime && !FileUtils::ReadFloat32(stream, m_totalPlayTime))
            return;
        if (version >= SaveVersion::kProfileShopTotal)
            FileUtils::ReadInt(stream, m_shopTotal);
    }();

    // Step two: sections B and C at their offsets.
    if (sectionB < kHeaderWords * 4 || stream.Seek(sectionB, 0) != sectionB)
        return;
    const bool sectionBRead = [&] {
        int32_t gameNumber = 0, reserved = 0, slot = 0;
        if (!FileUtils::ReadMaskedInt(stream, gameNumber, kGuardMask) ||
            !FileUtils::ReadMaskedInt(stream, reserved, kGuardMask) ||
            !FileUtils::ReadMaskedInt(stream, slot, kGuardMask))
            return false;
        m_currentSlot = slot;
        int32_t value = 0;
        uint8_t byte = 0;
        if (version >= SaveVersion::kProfileSetupSlot && !FileUtils::ReadInt(stream, value))
            return false;
        if (version >= SaveVersion::kProfileFallenDwarves && !SkipIds(stream, version, kMaxSmallList))
            return false;
        if (version >= SaveVersion::kProfileModes)
        {
            const int entryBytes = version >= SaveVersion::kProfileModeEnabled ? 5 : 4;
            int32_t count = 0;
            if (!ReadCount(stream, count, kMaxSmallList, entryBytes))
                return false;
            const int target = stream.Tell() + count * entryBytes;
            if (stream.Seek(target, 0) != target)
                return false;
        }
        if (version >= SaveVersion::kProfileChoices &&
            (!FileUtils::ReadRaw8(stream, byte) || !FileUtils::ReadRaw8(stream, byte)))
            return false;
        if (version >= SaveVersion::kProfileTutorialsOff && !FileUtils::ReadRaw8(stream, byte))
            return false;
        if (version >= SaveVersion::kProfileServerList &&
            (!FileUtils::ReadInt(stream, value) || !FileUtils::ReadRaw8(stream, byte) ||
             !SkipIds(stream, version, kMaxList)))
            return false;
        if (version >= SaveVersion::kProfileRecentGames && !SkipIds(stream, version, kMaxList))
            return false;
        return version < SaveVersion::kProfileSkippedGroups || SkipStringList(stream);
    }();
    if (!sectionBRead || sectionC < kHeaderWords * 4 || stream.Seek(sectionC, 0) != sectionC)
        return;
    // Section C: the area history. Pairs are kept as far as they read whole; the older layouts
    // (lists without group names) are read past.
    int32_t count = 0;
    if (version >= SaveVersion::kProfileAreaPairs)
    {
        if (ReadCount(stream, count, kMaxList, 8))
        {
            m_usedAreas.clear();
            std::string name, path;
            for (int32_t i = 0; i < count; ++i)
            {
                if (!FileUtils::ReadString(stream, name) || !FileUtils::ReadString(stream, path))
                    break;
                m_usedAreas.emplace_back(name, path);
            }
        }
    }
    else if (version >= SaveVersion::kProfileAreaLists)
    {
        if (SkipStringList(stream))
            SkipStringList(stream);
    }
    else if (ReadCount(stream, count, kMaxList, 8))
    {
        const int target = stream.Tell() + count * 8;
        stream.Seek(target, 0);
    }
}
