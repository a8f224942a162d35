// The multiplayer save slots: their folders, the list of the six slots' settings and the slot
// header mp.sav with the layouts of its older versions.
#include "Source/Game/net/HLK_Saves.h"

#include "Source/Game/net/HlkRecordVersions.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

#include <filesystem>
#include <system_error>

namespace
{
std::string UserFolder()
{
    std::string user = WideToUtf8String(engFileSys::Instance()->GetUserFolder());
    while (!user.empty() && (user.back() == '/' || user.back() == '\\'))
        user.pop_back();
    return user;
}

bool ReadInt(IByteStream& stream, int32_t& out)
{
    uint32_t bits = 0;
    if (!FileUtils::ReadRaw32(stream, bits))
        return false;
    out = static_cast<int32_t>(bits);
    return true;
}

bool ReadName(IByteStream& stream, std::string& out, bool wide)
{
    if (!wide)
        return FileUtils::ReadString(stream, out);
    std::u16string text;
    if (!FileUtils::ReadWString(stream, text))
        return false;
    out = WideToUtf8String(text);
    return true;
}

// The planet type whose name hashes to the key; the key's decimal text is not a name, so a key
// that names no type leaves the field as it was.
void PlanetFromKey(uint32_t key, std::string& planet)
{
    for (const PlanetType& type : PlanetTypes::Instance()->GetTypes())
        if (HashNoCaseSdbm(std::string_view(type.name.Text().c_str())) == key)
        {
            planet = type.name.Text().c_str();
            return;
        }
}
} // namespace

std::string HLK_Saves::GetSlotFolder(int32_t slot)
{
    if (slot < 0)
        return std::string();
    return UserFolder() + "/saves/MP/slot" + std::to_string(static_cast<int64_t>(slot) + 1) + "/";
}

bool HLK_Saves::MakeSlotFolder(int32_t slot)
{
    const std::string folder = GetSlotFolder(slot);
    const std::string user = UserFolder();
    // Without a user folder the slot would lie at the file system's root: nothing is made there.
    if (folder.empty() || user.empty())
        return false;
    engFileSys* files = engFileSys::Instance();
    // Each level from the user folder down; one that exists is left as it is.
    for (const std::string& level : {user + "/saves", user + "/saves/MP", folder.substr(0, folder.size() - 1)})
        if (!files->IsFileExist(level))
            FileUtils::MakeDir(Utf8ToWideString(level));
    return files->IsFileExist(folder.substr(0, folder.size() - 1));
}

void HLK_Saves::RefreshSlots()
{
    m_slots.resize(kSlotCount);
    engFileSys* files = engFileSys::Instance();
    for (int32_t k = 0; k < kSlotCount; ++k)
    {
        SlotSettings& slot = m_slots[static_cast<size_t>(k)];
        slot.empty = true;
        slot.defaultNamePending = true;
        const std::string path = GetSlotFolder(k) + kHeaderName;
        if (!files->IsFileExist(path))
            continue;
        // A header that reads only in part still marks the slot as taken.
        ReadSlotHeader(path, slot);
        slot.empty = false;
        slot.defaultNamePending = false;
    }
}

bool HLK_Saves::ReadSlotHeader(const std::string& path, SlotSettings& settings)
{
    engFile file(path, engFile::kReadAll);
    if (!file.IsOpen())
        return false;
    return ReadSlotHeader(file, settings);
}

bool HLK_Saves::ReadSlotHeader(IByteStream& stream, SlotSettings& settings)
{
    if (!stream.IsOpen())
        return false;
    int32_t version = 0;
    if (!ReadInt(stream, version))
        return false;
    // The strings' forms follow the file's version while it is read; the one before comes back on
    // every way out.
    FileUtils::LoadVersionScope scope(version);
    const bool wide = version >= SaveVersion::kSlotHeaderWideNames && version < SaveVersion::kSlotHeaderNarrowNames;
    std::string skipped;
    std::string weather;
    std::string size;
    if (!ReadName(stream, settings.worldName, wide) || !ReadName(stream, settings.password, wide) ||
        !FileUtils::ReadString(stream, skipped) || !FileUtils::ReadString(stream, weather))
        return false;
    settings.weather = weather;
    if (!FileUtils::ReadString(stream, size))
        return false;
    settings.size = size;
    if (!ReadInt(stream, settings.gameType) || !ReadInt(stream, settings.manaNerf))
        return false;
    if (version >= SaveVersion::kSlotHeaderPlanetName)
    {
        if (!FileUtils::ReadString(stream, settings.planet))
            return false;
    }
    else
    {
        uint32_t key = 0;
        if (!FileUtils::ReadRaw32(stream, key))
            return false;
        PlanetFromKey(key, settings.planet);
    }
    uint8_t unlimited = 0;
    if (!FileUtils::ReadFloat32(stream, settings.playedTime) || !ReadInt(stream, settings.maxPlayers) ||
        !ReadInt(stream, settings.maxDwarfs) || !ReadInt(stream, settings.respawnTime) ||
        !ReadInt(stream, settings.manaCount) || !ReadInt(stream, settings.personalResourceCount) ||
        !FileUtils::ReadRaw8(stream, unlimited))
        return false;
    settings.unlimitedResources = unlimited != 0;
    if (!ReadInt(stream, settings.techMode) || !ReadInt(stream, settings.difficulty))
        return false;
    if (version < SaveVersion::kSlotHeaderGuid)
    {
        settings.guid = MakeGuid();
    }
    else if (version < SaveVersion::kObjectId64)
    {
        uint32_t low = 0;
        if (!FileUtils::ReadRaw32(stream, low))
            return false;
        settings.guid = low;
    }
    else if (!FileUtils::ReadRaw64(stream, settings.guid))
    {
        return false;
    }
    if (version >= SaveVersion::kSlotHeaderWaveFrequency && !ReadInt(stream, settings.waveFrequency))
        return false;
    return true;
}

bool HLK_Saves::WriteSlotHeader(IByteStream& s, const SlotSettings& settings)
{
    using namespace FileUtils;
    return WriteRaw32(s, static_cast<uint32_t>(SaveVersion::kCurrent)) && WriteString(s, settings.worldName) &&
           WriteString(s, settings.password) && WriteString(s, std::string()) && WriteString(s, settings.weather) &&
           WriteString(s, settings.size) && WriteRaw32(s, static_cast<uint32_t>(settings.gameType)) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.manaNerf)) && WriteString(s, settings.planet) &&
           WriteFloat32(s, settings.playedTime) && WriteRaw32(s, static_cast<uint32_t>(settings.maxPlayers)) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.maxDwarfs)) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.respawnTime)) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.manaCount)) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.personalResourceCount)) &&
           WriteRaw8(s, settings.unlimitedResources ? 1 : 0) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.techMode)) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.difficulty)) && WriteRaw64(s, settings.guid) &&
           WriteRaw32(s, static_cast<uint32_t>(settings.waveFrequency));
}

bool HLK_Saves::WriteSlotHeader(const std::string& path, const SlotSettings& settings)
{
    const std::string temp = path + ".tmp";
    const engFileSys::SaveResult result = engFileSys::Instance()->SaveReplacing(path, [&](engFile& file) {
        // The header holds the server password: only its owner may read the file. The new file is
        // closed to others before its first byte; the old one (kept as ".bak") was already.
        std::error_code error;
        std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, error);
        return WriteSlotHeader(file, settings);
    });
    return result == engFileSys::SaveResult::kSaved;
}

bool HLK_Saves::UpdatePlayedTime(const std::string& path, float seconds)
{
    SlotSettings settings;
    if (!ReadSlotHeader(path, settings))
        settings = SlotSettings();
    settings.playedTime = seconds;
    return WriteSlotHeader(path, settings);
}

uint64_t HLK_Saves::MakeGuid()
{
    uint64_t hash = 5381;
    for (int i = 0; i < 64; ++i)
    {
        const int8_t byte = static_cast<int8_t>(static_cast<uint8_t>(Random::Range(1, 255)));
        hash = hash * 33 + static_cast<uint64_t>(static_cast<int64_t>(byte));
    }
    return hash;
}
