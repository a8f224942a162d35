// The server's files in its save slot: server.sav with the ban list and every slot's record, and
// the slot header's played time. Every file is replaced through NAME.tmp (the old one kept as
// NAME.bak); every count read is checked against the bytes the file has left.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Saves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HlkRecordVersions.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

namespace
{
// Smallest stored sizes, which bound what a count may promise.
constexpr int64_t kMinText = 4;
constexpr int64_t kMinBan = 8 + kMinText;
constexpr int64_t kMinSlotRecord = 8 + 1 + 4;
constexpr int64_t kMinResourceEntry = 4 + 4 + 1 + 1;
constexpr int32_t kMaxCount = 999;

bool Int(IByteStream& s, int32_t& out)
{
    uint32_t bits = 0;
    if (!FileUtils::ReadRaw32(s, bits))
        return false;
    out = static_cast<int32_t>(bits);
    return true;
}

bool PutInt(IByteStream& s, int32_t value) { return FileUtils::WriteRaw32(s, static_cast<uint32_t>(value)); }

// A count that is not negative and whose entries of at least `entry` bytes fit in what is left.
bool CountFits(IByteStream& s, int64_t left, int32_t count, int64_t entry)
{
    (void)s;
    return count >= 0 && static_cast<int64_t>(count) * entry <= left;
}

int64_t Left(IByteStream& s, int64_t size)
{
    const int at = s.Tell();
    return at < 0 ? 0 : size - at;
}

int32_t ResourceIdByName(const std::string& name)
{
    if (name.empty())
        return -1;
    const VoduvResource* r = VoduvResource::FindByName(HashString(name));
    return r ? r->index : -1;
}

int32_t ResourceIdByKey(uint32_t key)
{
    const VoduvResource* r = VoduvResource::FindBySaveHash(key);
    return r ? r->index : -1;
}
} // namespace

std::string HLK_Server::GetSaveFolder() const { return HLK_Saves::GetSlotFolder(m_settings.saveSlot); }

bool HLK_Server::WriteServerState(IByteStream& s)
{
    bool ok = PutInt(s, SaveVersion::kCurrent) && PutInt(s, static_cast<int32_t>(m_bans.size()));
    for (const HLK_BanEntry& ban : m_bans)
        ok = ok && FileUtils::WriteRaw64(s, ban.storeId) && FileUtils::WriteString(s, WideToUtf8String(ban.name));
    ok = ok && PutInt(s, kSlots);
    const uint32_t now = IHLK_ServerHost::Get().GetDateStamp();
    for (int32_t i = 0; i < kSlots && ok; ++i)
    {
        HLK_PlayerSlot& slot = SlotAt(i);
        if (slot.active)
            slot.timestamp = now;
        const HLK_PlayerData& data = m_data[static_cast<size_t>(i)];
        ok = FileUtils::WriteRaw64(s, slot.storeId) && FileUtils::WriteRaw8(s, slot.host ? 1 : 0) &&
             FileUtils::WriteRaw32(s, slot.timestamp) && FileUtils::WriteString(s, slot.name) &&
             PutInt(s, slot.level) && PutInt(s, static_cast<int32_t>(data.personalResources.size()));
        for (const HLK_PersonalResource& entry : data.personalResources)
        {
            const VoduvResource* r = VoduvResource::Get(entry.resourceId);
            ok = ok && FileUtils::WriteString(s, r ? std::string(r->name.Text().c_str()) : std::string()) &&
                 PutInt(s, entry.count) && FileUtils::WriteRaw8(s, entry.flagA) && FileUtils::WriteRaw8(s, entry.flagB);
        }
        ok = ok && PutInt(s, HLK_PlayerData::kStatistics);
        for (float value : data.statistics)
            ok = ok && FileUtils::WriteFloat32(s, value);
    }
    return ok && FileUtils::WriteRaw8(s, m_endGame ? 1 : 0);
}

void HLK_Server::SaveServerState()
{
    if (!HLK_Saves::MakeSlotFolder(m_settings.saveSlot))
    {
        CoreServices::Log(CoreServices::kError, "The server's save folder cannot be made");
        return;
    }
    const std::string folder = GetSaveFolder();
    HLK_Saves::UpdatePlayedTime(folder + HLK_Saves::kHeaderName, IHLK_ServerHost::Get().GetPlayTime());
    const engFileSys::SaveResult result = engFileSys::Instance()->SaveReplacing(
        folder + kServerFileName, [&](engFile& file) { return WriteServerState(file); });
    if (result != engFileSys::SaveResult::kSaved)
        CoreServices::Log(CoreServices::kError, "server.sav was not saved; the file before it stays");
}

bool HLK_Server::ReadServerState(IByteStream& s, int64_t size)
{
    int32_t version = 0;
    if (!Int(s, version))
        return false;
    FileUtils::LoadVersionScope scope(version);
    int32_t banCount = 0;
    if (!Int(s, banCount) || banCount > kMaxCount || !CountFits(s, Left(s, size), banCount, kMinBan))
        return false;
    m_bans.clear();
    for (int32_t i = 0; i < banCount; ++i)
    {
        HLK_BanEntry ban;
        std::string name;
        if (!FileUtils::ReadRaw64(s, ban.storeId) || !FileUtils::ReadString(s, name))
            return false;
        ban.name = Utf8ToWideString(name);
        if (m_bans.size() < kMaxBans)
            m_bans.push_back(std::move(ban));
    }
    int32_t slotCount = 0;
    if (!Int(s, slotCount) || slotCount > kMaxCount || !CountFits(s, Left(s, size), slotCount, kMinSlotRecord))
        return false;
    for (int32_t i = 0; i < slotCount; ++i)
    {
        HLK_PlayerSlot record;
        uint8_t host = 0;
        if (!FileUtils::ReadRaw64(s, record.storeId) || !FileUtils::ReadRaw8(s, host) ||
            !FileUtils::ReadRaw32(s, record.timestamp))
            return false;
        record.host = host != 0;
        if (version >= SaveVersion::kServerSlotNames &&
            (!FileUtils::ReadString(s, record.name) || !Int(s, record.level)))
            return false;
        std::vector<HLK_PersonalResource> resources;
        if (version >= SaveVersion::kServerSlotResources)
        {
            int32_t count = 0;
            if (!Int(s, count) || !CountFits(s, Left(s, size), count, kMinResourceEntry))
                return false;
            for (int32_t r = 0; r < count; ++r)
            {
                HLK_PersonalResource entry;
                if (version >= SaveVersion::kNamesNotHashes)
                {
                    std::string name;
                    if (!FileUtils::ReadString(s, name))
                        return false;
                    entry.resourceId = ResourceIdByName(name);
                }
                else
                {
                    uint32_t key = 0;
                    if (!FileUtils::ReadRaw32(s, key))
                        return false;
                    entry.resourceId = ResourceIdByKey(key);
                }
                if (!Int(s, entry.count) || !FileUtils::ReadRaw8(s, entry.flagA) ||
                    !FileUtils::ReadRaw8(s, entry.flagB))
                    return false;
                resources.push_back(entry);
            }
        }
        std::array<float, HLK_PlayerData::kStatistics> statistics{};
        if (version >= SaveVersion::kServerSlotStatistics)
        {
            int32_t count = 0;
            if (!Int(s, count) || !CountFits(s, Left(s, size), count, 4))
                return false;
            for (int32_t v = 0; v < count; ++v)
            {
                float value = 0.0f;
                if (!FileUtils::ReadFloat32(s, value))
                    return false;
                if (v < HLK_PlayerData::kStatistics)
                    statistics[static_cast<size_t>(v)] = value;
            }
        }
        if (!IsValidSlot(i))
            continue;
        HLK_PlayerSlot& slot = SlotAt(i);
        HLK_PlayerData& data = m_data[static_cast<size_t>(i)];
        data.personalResources = std::move(resources);
        slot.storeId = record.storeId;
        slot.host = record.host;
        slot.timestamp = record.timestamp;
        slot.name = std::move(record.name);
        slot.level = record.level;
        data.statistics = statistics;
    }
    if (version >= SaveVersion::kServerEndGameByte)
    {
        uint8_t endGame = 0;
        if (!FileUtils::ReadRaw8(s, endGame))
            return false;
        m_endGame = endGame != 0;
    }
    m_loaded = true;
    return true;
}

bool HLK_Server::LoadServerState()
{
    engFile file(GetSaveFolder() + kServerFileName, engFile::kReadAll);
    if (!file.IsOpen())
        return false;
    if (!ReadServerState(file, file.GetSize()))
    {
        CoreServices::Log(CoreServices::kError, "server.sav could not be read in full");
        return false;
    }
    return true;
}
