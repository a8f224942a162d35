// The player's profile.
#include "Source/Game/saves/Profile.h"

#include "Source/Game/saves/SaveWriter.h"
#include "Source/Game/saves/StoreAchievements.h"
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
// Write caps its lists at the same limits above which Read refuses a count, so the two sides have
// to change together.
constexpr int32_t kMaxList = 1000;
// The version, then six words: word 1 is the offset of section B and word 5 that of section C;
// Write leaves the others 0. The 28 bytes are also the least that Load accepts.
constexpr int kHeaderWords = 7;
constexpr int32_t kLegacyGames = 4;

// The user folder without its closing separator; empty (logged) when the engine knows none, so
// that nothing is read from or written to "/saves/" in its place.
std::string UserFolder()
{
    std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    // Callers add "/" themselves. A folder of nothing but separators ends up empty and is refused
    // as well.
    while (!user.empty() && (user.back() == '/' || user.back() == '\\'))
        user.pop_back();
    if (user.empty())
        CoreServices::Log(CoreServices::kError, "Profile: the engine knows no user folder; no profile path");
    return user;
}

// The write stands before "&& ok", so that one failure does not skip the writes after it but is
// still returned. The order of the fields is the one Read expects; the number of names has no
// upper limit on either side.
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
    // The limit and the check against the remaining bytes stop a damaged count before a loop runs
    // or a list grows by it.
    return FileUtils::ReadInt(stream, count) && count >= 0 && count <= limit &&
           FileUtils::CountFits(stream, count, entryBytes);
}

// Empties the list and reads a count and that many ids, 4 bytes each in files up to 413, else 8.
bool ReadIds(IByteStream& stream, int32_t version, int32_t limit, std::vector<uint64_t>& ids)
{
    ids.clear();
    int32_t count = 0;
    if (!ReadCount(stream, count, limit, version < SaveVersion::kObjectId64 ? 4 : 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        uint64_t id = 0;
        if (!FileUtils::ReadId64(stream, id, version))
            return false;
        ids.push_back(id);
    }
    return true;
}

bool WriteIds(IByteStream& stream, const std::vector<uint64_t>& ids, size_t limit)
{
    // ReadIds refuses a count above the limit, so a longer list is cut here: with a limit of 100,
    // the first 100 of 120 ids are stored.
    const size_t count = std::min(ids.size(), limit);
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i)
        ok = FileUtils::WriteRaw64(stream, ids[i]) && ok;
    return ok;
}

bool ReadStrings(IByteStream& stream, std::vector<std::string>& out)
{
    out.clear();
    int32_t count = 0;
    if (!ReadCount(stream, count, kMaxList, 4))
        return false;
    std::string text;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!FileUtils::ReadString(stream, text))
            return false;
        out.push_back(text);
    }
    return true;
}

bool WriteStrings(IByteStream& stream, const std::vector<std::string>& list)
{
    const size_t count = std::min(list.size(), static_cast<size_t>(kMaxList));
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i)
        ok = FileUtils::WriteString(stream, list[i]) && ok;
    return ok;
}

// Seeks to a section offset of the header: one that lies inside the file, after the header.
bool SeekSection(IByteStream& stream, int32_t offset)
{
    // Seeking to the end gives the file's size. An offset of 0, as in a header that was not
    // patched, is below 28 and refused; on success the stream stands at the section.
    const int end = stream.Seek(0, 2);
    return offset >= kHeaderWords * 4 && end >= 0 && offset <= end && stream.Seek(offset, 0) == offset;
}
} // namespace

std::string Profile::GetPath()
{
    const std::string user = UserFolder();
    return user.empty() ? std::string() : user + "/" + kFileName;
}

bool Profile::IsModeEnabled(int32_t position) const
{
    return position >= 0 && static_cast<size_t>(position) < m_modeEnabled.size() &&
           m_modeEnabled[static_cast<size_t>(position)] != 0;
}

// A position outside the current modes is ignored, which lets Read pass on a stored mode that the
// game does not have.
void Profile::SetModeEnabled(int32_t position, bool enabled)
{
    if (position >= 0 && static_cast<size_t>(position) < m_modeEnabled.size())
        m_modeEnabled[static_cast<size_t>(position)] = enabled ? 1 : 0;
}

// Decides which positions are valid, so it has to run before Load: a mode that Read finds beyond
// the current size loses its place and switch.
void Profile::SetModeCount(size_t count)
{
    m_modeEnabled.resize(count, 1);
    std::erase_if(m_modeOrder, [count](int32_t p) { return p < 0 || static_cast<size_t>(p) >= count; });
    // The modes the order does not list yet follow it in the game's order.
    for (size_t p = 0; p < count; ++p)
        if (std::find(m_modeOrder.begin(), m_modeOrder.end(), static_cast<int32_t>(p)) == m_modeOrder.end())
            m_modeOrder.push_back(static_cast<int32_t>(p));
}

// Unlike SetModeCount it puts missing modes in front: with 4 modes and the stored order 2, 0 the
// result is 3, 1, 2, 0, where SetModeCount would give 2, 0, 1, 3.
void Profile::FillModeOrder()
{
    const size_t count = m_modeEnabled.size();
    std::erase_if(m_modeOrder, [count](int32_t p) { return p < 0 || static_cast<size_t>(p) >= count; });
    // A stored order shorter than the game's list gets the modes it lacks in front, the highest
    // first (each mode once, also where the stored positions are not the lowest ones).
    for (size_t p = 0; p < count; ++p)
        if (std::find(m_modeOrder.begin(), m_modeOrder.end(), static_cast<int32_t>(p)) == m_modeOrder.end())
            m_modeOrder.insert(m_modeOrder.begin(), static_cast<int32_t>(p));
}

bool Profile::Write(IByteStream& file) const
{
    // The version and six words make the 28 bytes of the header. Zeros hold the place of the
    // offsets, because where B and C begin is known only after the parts before them are written.
    bool ok = FileUtils::WriteInt(file, SaveVersion::kCurrent);
    for (int i = 0; i < 6; ++i)
        ok = FileUtils::WriteInt(file, 0) && ok; // offsets and reserved words, patched below
    ok = WriteSectionA(file, m_bestiaryNames, m_totalPlayTime, m_shopTotal) && ok;
    const int sectionB = file.Tell();
    // Guarded: old-layout game number, reserved value, last played slot.
    ok = FileUtils::WriteMaskedInt(file, m_legacyGameNumber, kGuardMask) && ok;
    ok = FileUtils::WriteMaskedInt(file, m_reservedGuarded, kGuardMask) && ok;
    ok = FileUtils::WriteMaskedInt(file, m_currentSlot, kGuardMask) && ok;
    ok = FileUtils::WriteInt(file, m_setupSlot) && ok;
    ok = WriteIds(file, m_fallenDwarves, kMaxSmallList) && ok;
    // Each entry is 4 bytes of position and 1 of switch, the 5 bytes Read counts with.
    const size_t modes = std::min(m_modeOrder.size(), static_cast<size_t>(kMaxSmallList));
    ok = FileUtils::WriteInt(file, static_cast<int32_t>(modes)) && ok;
    for (size_t i = 0; i < modes; ++i)
        ok = FileUtils::WriteInt(file, m_modeOrder[i]) && FileUtils::WriteRaw8(file, IsModeEnabled(m_modeOrder[i])) &&
             ok;
    ok = FileUtils::WriteRaw8(file, m_coopChoice ? 1 : 0) && ok;
    ok = FileUtils::WriteRaw8(file, m_pvpChoice ? 1 : 0) && ok;
    ok = FileUtils::WriteRaw8(file, m_importantTutorialsOff ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(file, m_sortColumn) && ok;
    ok = FileUtils::WriteRaw8(file, m_sortAscending ? 1 : 0) && ok;
    ok = WriteIds(file, m_favourites, kMaxList) && ok;
    ok = WriteIds(file, m_recentGames, kMaxList) && ok;
    // The last field of section B. Read takes the fields in this order with a version test for the
    // newer ones, so another field belongs after this line and needs a test of its own.
    ok = WriteStrings(file, m_skippedGroups) && ok;
    const int sectionC = file.Tell();
    // The area history: a count, then each pair's group name and path.
    const size_t areas = std::min(m_usedAreas.size(), static_cast<size_t>(kMaxList));
    ok = FileUtils::WriteInt(file, static_cast<int32_t>(areas)) && ok;
    for (size_t i = 0; i < areas; ++i)
        ok = FileUtils::WriteString(file, m_usedAreas[i].first) &&
             FileUtils::WriteString(file, m_usedAreas[i].second) && ok;
    // The offsets go to bytes 4 and 20, words 1 and 5 of the header. The stream is then put back
    // at its end, and a failed seek makes the whole write fail.
    const int end = file.Tell();
    ok = file.Seek(4, 0) == 4 && FileUtils::WriteInt(file, sectionB) && ok;
    ok = file.Seek(20, 0) == 20 && FileUtils::WriteInt(file, sectionC) && ok;
    return file.Seek(end, 0) == end && ok;
}

bool Profile::SaveLater()
{
    const std::string path = GetPath();
    if (path.empty())
        return false;
    SaveWriter* writer = SaveWriter::Instance();
    // The bytes are put together at once, in the writer's buffer, so changes to the profile after
    // this call do not reach them.
    GameSaveBuffer& bytes = writer->Add(path);
    if (!Write(bytes))
    {
        writer->DropLast();
        CoreServices::Log(CoreServices::kError, "Cannot put the profile together; it is not saved");
        return false;
    }
    m_saveVersion = kCurrentSaveVersion;
    // The profile counts as unchanged once its bytes are with the writer, whether or not they are
    // on disk yet.
    m_changed = false;
    return true;
}

bool Profile::Save()
{
    // A save on the worker may be writing the same file.
    if (SaveWriter* writer = SaveWriter::InstanceIfExists())
        writer->Wait();
    const std::string path = GetPath();
    if (path.empty())
        return false;
    m_saveVersion = kCurrentSaveVersion;
    const auto result = engFileSys::Instance()->SaveReplacing(path, [this](engFile& file) { return Write(file); });
    if (result != engFileSys::SaveResult::kSaved)
        CoreServices::Log(CoreServices::kError, "Cannot write the profile '" + path + "'");
    // A failed save leaves m_changed as it was, so the changes still count as unsaved.
    if (result == engFileSys::SaveResult::kSaved)
        m_changed = false;
    return result == engFileSys::SaveResult::kSaved;
}

int32_t Profile::AddBestiaryName(const std::string& name)
{
    // Kinds are told apart by the hash of the name; a known one gives -1, a new one its index in
    // m_bestiaryNames.
    const uint32_t hash = HashString(String(name.c_str())).Hash();
    if (m_bestiary.count(hash) != 0)
        return -1;
    m_bestiary.insert(hash);
    m_bestiaryNames.push_back(name);
    // Tested with >=, so the award is asked for again with each new name beyond the count. This
    // also covers a profile loaded with enough names, as Read itself sets no achievement.
    if (m_bestiaryNames.size() >= kBestiaryAchievementCount)
        StoreAchievements::SetAchievement(kBestiaryAchievement);
    return static_cast<int32_t>(m_bestiaryNames.size()) - 1;
}

std::string Profile::GetLegacySavePath(int32_t number)
{
    if (number < 1 || number > kLegacyGames)
        return std::string();
    const std::string user = UserFolder();
    return user.empty() ? std::string() : user + "/saves/game" + std::to_string(number) + ".sav";
}

bool Profile::HasContinueGame() const
{
    const std::string path = GetLegacySavePath(m_legacyGameNumber);
    if (path.empty() || !engFileSys::Instance()->IsFileExist(path))
        return false;
    engFile file(path, engFile::kRead);
    // A file that exists but is empty counts as no game.
    return file.IsOpen() && file.GetSize() > 0;
}

void Profile::ClearLegacySave(int32_t number)
{
    const std::string path = GetLegacySavePath(number);
    if (path.empty() || !engFileSys::Instance()->IsFileExist(path))
        return;
    engFile file(path, engFile::kWrite);
}

void Profile::MigrateLegacyFiles()
{
    const std::string user = UserFolder();
    if (user.empty())
        return;
    engFileSys* files = engFileSys::Instance();
    for (const char* name : {"profile", "presets.bin"})
    {
        const std::string old = user + "/" + name;
        // Load calls this before it looks for its file, so a profile still in the old place can be
        // found in the new one. A failed move is logged and loading goes on.
        if (files->IsFileExist(old) && !files->MoveFile(old, user + "/saves/" + name))
            CoreServices::Log(CoreServices::kError, "Profile: cannot move '" + old + "' into the saves folder");
    }
}

void Profile::Load()
{
    MigrateLegacyFiles();
    const std::string path = GetPath();
    engFileSys* files = engFileSys::Instance();
    // A backup alone is reason enough to go on; without either file the fields keep their present
    // values.
    if (path.empty() || (!files->IsFileExist(path) && !files->IsFileExist(path + ".bak")))
        return;
    // A file cut short still gives what it holds; a backup is read only when nothing could be.
    files->LoadWithBackup(
        Utf8ToWideString(path),
        [this](const std::u16string& file) {
            engFile stream(file, engFile::kReadAll);
            // A file too short for a header counts as nothing read and lets the backup be tried.
            // From 28 bytes on the file counts as read, however early Read stops.
            if (!stream.IsOpen() || stream.GetSize() < kHeaderWords * 4)
                return false;
            Read(stream);
            return true;
        },
        "Profile");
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
    // A lambda, so that a return leaves section A alone: B and C have offsets of their own and are
    // still read when A is old or damaged.
    [&] {
        if (version < SaveVersion::kProfileBestiary)
            return;
        int32_t count = 0;
        const int entryBytes = 4;
        // No upper limit: the count only has to fit what remains.
        if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, entryBytes))
            return;
        // Emptied only after the count was accepted; a bad one leaves the present lists.
        m_bestiary.clear();
        m_bestiaryNames.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            if (version >= SaveVersion::kNamesNotHashes)
            {
                std::string name;
                if (!FileUtils::ReadString(stream, name))
                    return;
                // Added directly, since AddBestiaryName could set the achievement during loading.
                m_bestiary.insert(HashString(String(name.c_str())).Hash());
                m_bestiaryNames.push_back(name);
            }
            else
            {
                // Older files keep the kinds by a hash of their names; without the creature
                // definitions to match them against, they add nothing.
                int32_t hash = 0;
                // Read although unused, because the play time follows the hashes.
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
    if (!SeekSection(stream, sectionB))
        return;
    const bool sectionBRead = [&] {
        // Read into locals first, so that the three members change together or not at all.
        int32_t gameNumber = 0, reserved = 0, slot = 0;
        if (!FileUtils::ReadMaskedInt(stream, gameNumber, kGuardMask) ||
            !FileUtils::ReadMaskedInt(stream, reserved, kGuardMask) ||
            !FileUtils::ReadMaskedInt(stream, slot, kGuardMask))
            return false;
        m_legacyGameNumber = gameNumber;
        m_reservedGuarded = reserved;
        m_currentSlot = slot;
        uint8_t byte = 0;
        // A field newer than the file is passed over and its member keeps the value it had; the
        // version tests below work the same way.
        if (version >= SaveVersion::kProfileSetupSlot && !FileUtils::ReadInt(stream, m_setupSlot))
            return false;
        if (version >= SaveVersion::kProfileFallenDwarves && !ReadIds(stream, version, kMaxSmallList, m_fallenDwarves))
            return false;
        if (version >= SaveVersion::kProfileModes)
        {
            const int entryBytes = version >= SaveVersion::kProfileModeEnabled ? 5 : 4;
            int32_t count = 0;
            if (!ReadCount(stream, count, kMaxSmallList, entryBytes))
                return false;
            // This project's files of the versions that kept no modes hold an empty count: the
            // fresh order and switches stay.
            if (version >= SaveVersion::kProfileModesMissing && version < SaveVersion::kProfileModeEntries)
            {
                // Steps over the entries, if there are any, to the fields behind them; the count
                // is at most 100, so the product stays small.
                const int target = stream.Tell() + count * entryBytes;
                if (stream.Seek(target, 0) != target)
                    return false;
            }
            else
            {
                m_modeOrder.clear();
                for (int32_t i = 0; i < count; ++i)
                {
                    int32_t position = 0;
                    uint8_t enabled = 1;
                    if (!FileUtils::ReadInt(stream, position) ||
                        (version >= SaveVersion::kProfileModeEnabled && !FileUtils::ReadRaw8(stream, enabled)))
                        return false;
                    // The first entry of a repeated position wins, with its switch. The test comes
                    // after both fields are read, so the stream stays in step.
                    if (std::find(m_modeOrder.begin(), m_modeOrder.end(), position) != m_modeOrder.end())
                        continue;
                    m_modeOrder.push_back(position);
                    SetModeEnabled(position, enabled != 0);
                }
                // Drops positions the game does not have and adds the missing ones: a stored 2, 7,
                // 2 with 4 modes becomes 2, 7 in the loop and 3, 1, 0, 2 here.
                FillModeOrder();
            }
        }
        if (version >= SaveVersion::kProfileChoices)
        {
            uint8_t coop = 0, pvp = 0;
            if (!FileUtils::ReadRaw8(stream, coop) || !FileUtils::ReadRaw8(stream, pvp))
                return false;
            // Neither chosen reads as both.
            const bool neither = coop == 0 && pvp == 0;
            SetChoices(neither || coop != 0, neither || pvp != 0);
        }
        if (version >= SaveVersion::kProfileTutorialsOff)
        {
            if (!FileUtils::ReadRaw8(stream, byte))
                return false;
            m_importantTutorialsOff = byte != 0;
        }
        if (version >= SaveVersion::kProfileServerList)
        {
            int32_t column = 0;
            if (!FileUtils::ReadInt(stream, column) || !FileUtils::ReadRaw8(stream, byte))
                return false;
            SetSort(column, byte != 0);
            if (!ReadIds(stream, version, kMaxList, m_favourites))
                return false;
        }
        if (version >= SaveVersion::kProfileRecentGames && !ReadIds(stream, version, kMaxList, m_recentGames))
            return false;
        if (version >= SaveVersion::kProfileSkippedGroups && !ReadStrings(stream, m_skippedGroups))
            return false;
        m_legacyGameNumber = 1;
        m_reservedGuarded = 0;
        return true;
    }();
    // Section C is left alone when B did not read whole, although it has its own offset.
    if (!sectionBRead || !SeekSection(stream, sectionC))
        return;
    // Section C: the area history. Pairs are kept as far as they read whole; the older layouts
    // (lists without group names) are read past.
    int32_t count = 0;
    if (version >= SaveVersion::kProfileAreaPairs)
    {
        // A pair counts as at least 8 bytes, 4 for each string.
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
        std::vector<std::string> dropped;
        if (ReadStrings(stream, dropped))
            ReadStrings(stream, dropped);
    }
    else if (ReadCount(stream, count, kMaxList, 8))
    {
        // The entries are 8 bytes each and at most 1000, so this moves 8000 bytes at most; nothing
        // is read after them.
        const int target = stream.Tell() + count * 8;
        stream.Seek(target, 0);
    }
}
