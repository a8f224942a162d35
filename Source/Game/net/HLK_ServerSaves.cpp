// The server's files in its save slot: server.sav with the ban list and every slot's record, one
// player file per player (its dwarves, level, fast panel and research), and the slot header's
// played time. Every file is replaced through NAME.tmp (the old one kept as
// NAME.bak); every count read is checked against the bytes the file has left.
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Saves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Source/Game/net/HlkRecordVersions.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "Tarnex/portable/Portable.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"

namespace
{
// Smallest stored sizes, which bound what a count may promise.
constexpr int64_t kMinText = 4;
// Store id and name: 12 bytes at least.
constexpr int64_t kMinBan = 8 + kMinText;
// Store id, host byte and timestamp, 13 bytes: the fields read whatever the file's version. Later
// versions add more, so the bound still holds for them.
constexpr int64_t kMinSlotRecord = 8 + 1 + 4;
// Id, key or name, then the count and two flag bytes: 10 bytes at least. An empty name takes the
// same 4 bytes as a key.
constexpr int64_t kMinResourceEntry = 4 + 4 + 1 + 1;
// Upper limit for the ban and slot counts, on top of the check against the bytes left.
constexpr int32_t kMaxCount = 999;

// Signed values travel as their raw 32 bits; on a failed read the output is left as it was.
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
    // The product is taken in 64 bits, so a huge count cannot wrap round to a small one. With 100
    // bytes left and entries of 10, a count of 10 passes and 11 fails.
    return count >= 0 && static_cast<int64_t>(count) * entry <= left;
}

int64_t Left(IByteStream& s, int64_t size)
{
    // When the position is unknown nothing counts as left, so only a count of zero still fits.
    const int at = s.Tell();
    return at < 0 ? 0 : size - at;
}

// Answers -1 for an empty or unknown name. WriteServerState stores an empty name for a resource it
// cannot find, so such an entry comes back as -1.
int32_t ResourceIdByName(const std::string& name)
{
    if (name.empty())
        return -1;
    const VoduvResource* r = VoduvResource::FindByName(HashString(name));
    return r ? r->index : -1;
}

// Used for files older than kNamesNotHashes, which hold a 32-bit key in place of the name.
int32_t ResourceIdByKey(uint32_t key)
{
    const VoduvResource* r = VoduvResource::FindBySaveHash(key);
    return r ? r->index : -1;
}
} // namespace

std::string HLK_Server::GetSaveFolder() const { return HLK_Saves::GetSlotFolder(m_settings.saveSlot); }

// The order of the fields is the file format and must match ReadServerState; a new field needs a
// version constant there so that older files still load. Once a write fails, the chained ok skips
// the writes that follow.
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
        // Saving also changes the live slot: an active player's stamp moves to now, while an empty
        // slot keeps the stamp it had.
        if (slot.active)
            slot.timestamp = now;
        const HLK_PlayerData& data = m_data[static_cast<size_t>(i)];
        ok = FileUtils::WriteRaw64(s, slot.storeId) && FileUtils::WriteRaw8(s, slot.host ? 1 : 0) &&
             FileUtils::WriteRaw32(s, slot.timestamp) && FileUtils::WriteString(s, slot.name) &&
             PutInt(s, slot.level) && PutInt(s, static_cast<int32_t>(data.personalResources.size()));
        for (const HLK_PersonalResource& entry : data.personalResources)
        {
            // The resource is stored by name and not by its index, so the file does not depend on
            // the order of the resource table.
            const VoduvResource* r = VoduvResource::Get(entry.resourceId);
            ok = ok && FileUtils::WriteString(s, r ? std::string(r->name.Text().c_str()) : std::string()) &&
                 PutInt(s, entry.count) && FileUtils::WriteRaw8(s, entry.flagA) && FileUtils::WriteRaw8(s, entry.flagB);
        }
        // The count goes ahead of the values, which lets the reader cope with a file holding more
        // or fewer of them.
        ok = ok && PutInt(s, HLK_PlayerData::kStatistics);
        for (float value : data.statistics)
            ok = ok && FileUtils::WriteFloat32(s, value);
    }
    return ok && FileUtils::WriteRaw8(s, m_endGame ? 1 : 0);
}

void HLK_Server::SaveServerState()
{
    // The folder has to exist before either the header or server.sav can be written into it.
    if (!HLK_Saves::MakeSlotFolder(m_settings.saveSlot))
    {
        CoreServices::Log(CoreServices::kError, "The server's save folder cannot be made");
        return;
    }
    const std::string folder = GetSaveFolder();
    HLK_Saves::UpdatePlayedTime(folder + HLK_Saves::kHeaderName, IHLK_ServerHost::Get().GetPlayTime());
    // The lambda writes into the file that SaveReplacing hands it, and its result tells whether
    // the content is complete.
    const engFileSys::SaveResult result = engFileSys::Instance()->SaveReplacing(
        folder + kServerFileName, [&](engFile& file) { return WriteServerState(file); });
    if (result != engFileSys::SaveResult::kSaved)
        CoreServices::Log(CoreServices::kError, "server.sav was not saved; the file before it stays");
}

// Reads what WriteServerState wrote, with version tests for the fields older files lack. The bans
// and each finished slot go straight into the server, so after a false answer part of the file may
// already be applied; m_loaded is set only at the end.
bool HLK_Server::ReadServerState(IByteStream& s, int64_t size)
{
    int32_t version = 0;
    if (!Int(s, version))
        return false;
    // Must stay alive for the whole function, as the reads below run under the file's version.
    FileUtils::LoadVersionScope scope(version);
    int32_t banCount = 0;
    // Checked before the loop, so a damaged count is refused at once: 100 bans need at least 1200
    // bytes left.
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
        // Bans past kMaxBans are still read, because the slot count follows them in the stream.
        if (m_bans.size() < kMaxBans)
            m_bans.push_back(std::move(ban));
    }
    int32_t slotCount = 0;
    if (!Int(s, slotCount) || slotCount > kMaxCount || !CountFits(s, Left(s, size), slotCount, kMinSlotRecord))
        return false;
    for (int32_t i = 0; i < slotCount; ++i)
    {
        // The record is gathered in locals and copied to the slot only once it has been read
        // whole.
        HLK_PlayerSlot record;
        uint8_t host = 0;
        if (!FileUtils::ReadRaw64(s, record.storeId) || !FileUtils::ReadRaw8(s, host) ||
            !FileUtils::ReadRaw32(s, record.timestamp))
            return false;
        record.host = host != 0;
        // In older files the name stays empty and the level 0.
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
                // Either way an unknown resource gives -1, and the entry is kept with its count
                // and flags.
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
        // Starts at zero, so an older file or a short list leaves zeros. A count of 5 fills the
        // first five of seven; with 9, the last two are read and dropped.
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
        // A file with more slots than the server has is read through, since the end-game byte
        // comes after the last record; the surplus records are dropped here.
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
    // For an older file m_endGame keeps the value it had.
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
    // A missing file answers false without a log line; a file that fails to read is logged as an
    // error.
    if (!file.IsOpen())
        return false;
    if (!ReadServerState(file, file.GetSize()))
    {
        CoreServices::Log(CoreServices::kError, "server.sav could not be read in full");
        return false;
    }
    return true;
}

std::string HLK_Server::GetPlayerFilePath(int32_t slot) const
{
    // File names count from 1: slot 0 is player1.sav. The sum is made in 64 bits so that the
    // largest slot number cannot overflow.
    return GetSaveFolder() + "player" + std::to_string(static_cast<int64_t>(slot) + 1) + ".sav";
}

// Empty slots are passed over, so the file of a player who has left is not rewritten here.
void HLK_Server::SavePlayers()
{
    for (int32_t i = 0; i < kSlots; ++i)
        if (m_slots[static_cast<size_t>(i)].active)
            SavePlayerState(GetPlayerFilePath(i), i);
}

// ReadPlayerState reads the same order back. The number of dwarves is known only after the host
// has written them, so its place is reserved with 0 and filled in later.
bool HLK_Server::WritePlayerState(engFile& file, int32_t slot)
{
    const HLK_PlayerData& data = m_data[static_cast<size_t>(slot)];
    // The dwarf block follows its own offset field: version, id, offset.
    constexpr int32_t kDwarfBlock = 4 + 8 + 4;
    // The version takes bytes 0 to 3, the store id 4 to 11 and the offset 12 to 15, so the count
    // lies at byte 16, which is the value stored as the offset.
    if (!PutInt(file, SaveVersion::kCurrent) || !FileUtils::WriteRaw64(file, SlotAt(slot).storeId) ||
        !PutInt(file, kDwarfBlock) || !PutInt(file, 0))
        return false;
    const int32_t dwarves = IHLK_ServerHost::Get().WritePlayerDwarves(slot, file);
    // A negative answer is the host's failure; zero dwarves is a valid count.
    if (dwarves < 0)
        return false;
    // The count was written as 0; it is put in place once the dwarves are written.
    const int end = file.Tell();
    // After the count is patched the position must return to the end, or the level and all after
    // it would overwrite the dwarves. Comparing with the earlier end also shows that the patch did
    // not change the file's length.
    if (end < 0 || file.Seek(kDwarfBlock, 0) != kDwarfBlock || !PutInt(file, dwarves) || file.Seek(0, 2) != end)
        return false;
    bool ok = PutInt(file, data.level) && PutInt(file, data.experience) && PutInt(file, data.value94) &&
              PutInt(file, static_cast<int32_t>(data.fastPanel.size()));
    for (int32_t value : data.fastPanel)
        ok = ok && PutInt(file, value);
    // Each technology takes 9 bytes: id, state byte and progress. The reader's count check uses
    // the same sum.
    ok = ok && PutInt(file, static_cast<int32_t>(data.technologies.size()));
    for (const HLK_TechnologyState& t : data.technologies)
        ok = ok && PutInt(file, t.technologyId) && FileUtils::WriteRaw8(file, t.state) &&
             FileUtils::WriteFloat32(file, t.progress);
    return ok;
}

void HLK_Server::SavePlayerState(const std::string& path, int32_t slot)
{
    // Tested first because the slot indexes both the slot table and m_data below.
    if (!IsValidSlot(slot))
        return;
    CoreServices::Log(CoreServices::kInfo,
                      "Save state for player: " + IHLK_ServerHost::Get().GetPersonaName(SlotAt(slot).storeId));
    if (!HLK_Saves::MakeSlotFolder(m_settings.saveSlot))
        return;
    const engFileSys::SaveResult result =
        engFileSys::Instance()->SaveReplacing(path, [&](engFile& file) { return WritePlayerState(file, slot); });
    if (result != engFileSys::SaveResult::kSaved)
    {
        CoreServices::Log(CoreServices::kError, "The player file was not saved; the file before it stays");
        return;
    }
    CoreServices::Log(CoreServices::kInfo, "   done.");
}

// Restores the player's records and sends them to the player as they are read: dwarves, value 94,
// level and experience, fast panel, technologies. Messages sent before a failed read are not taken
// back.
bool HLK_Server::ReadPlayerState(IByteStream& s, int64_t size, int32_t slot)
{
    if (!IsValidSlot(slot))
        return false;
    HLK_PlayerSlot& player = SlotAt(slot);
    HLK_PlayerData& data = m_data[static_cast<size_t>(slot)];
    const uint64_t peer = player.storeId;
    int32_t version = 0;
    if (!Int(s, version))
        return false;
    // The file's version holds for the rest of this read; the one before comes back on every way.
    FileUtils::LoadVersionScope scope(version);
    uint64_t storeId = 0;
    // The path depends on the slot alone, so the stored id decides whether the file belongs to the
    // player now in it. A mismatch ends the read before any of the player's data is changed.
    if (!FileUtils::ReadRaw64(s, storeId) || storeId != player.storeId)
        return false;
    // The meaning of this number depends on the version: the dwarf block's offset in newer files,
    // the count of personal resources in older ones.
    int32_t next = 0;
    if (!Int(s, next))
        return false;
    if (version >= SaveVersion::kPlayerFileDwarfOffset)
    {
        // The offset must lie at or after the field it follows and leave room for the count.
        const int at = s.Tell();
        // With the usual offset of 16 the file needs at least 20 bytes. The sum is made in 64
        // bits, so an offset near the 32-bit limit cannot wrap past the test.
        if (at < 0 || next < at || static_cast<int64_t>(next) + 4 > size || s.Seek(next, 0) != next)
            return false;
    }
    else
    {
        if (!CountFits(s, Left(s, size), next, kMinResourceEntry))
            return false;
        // In newer files this list is not in the player file; ReadServerState fills it from the
        // slot's record.
        data.personalResources.clear();
        for (int32_t i = 0; i < next; ++i)
        {
            HLK_PersonalResource entry;
            if (!Int(s, entry.resourceId) || !Int(s, entry.count) || !FileUtils::ReadRaw8(s, entry.flagA) ||
                !FileUtils::ReadRaw8(s, entry.flagB))
                return false;
            // These older files hold the index itself; one that no longer names a resource becomes
            // -1, and the entry stays.
            if (!VoduvResource::Get(entry.resourceId))
                entry.resourceId = -1;
            data.personalResources.push_back(entry);
        }
    }
    int32_t dwarves = 0;
    // Every dwarf begins with the text of its kind, so 4 bytes each is the least the count may
    // claim.
    if (!Int(s, dwarves) || !CountFits(s, Left(s, size), dwarves, kMinText))
        return false;
    for (int32_t i = 0; i < dwarves; ++i)
    {
        std::string kind;
        NetMessages::Buffer message;
        // The host reads the dwarf's own fields from the same stream, and must stop exactly at its
        // end for the next kind to be read correctly.
        if (!FileUtils::ReadString(s, kind) || !IHLK_ServerHost::Get().ReadPlayerDwarf(kind, s, slot, message))
            return false;
        // An empty message means there is nothing to tell the player about this dwarf.
        if (message.size > 0)
            Send(peer, message, Store::kSendReliable);
    }
    if (!Int(s, data.level) || !Int(s, data.experience))
        return false;
    // The slot holds a copy of the level, and that copy is what WriteServerState puts into
    // server.sav.
    player.level = data.level;
    // An older file leaves value94 as it was and sends no message for it.
    if (version >= SaveVersion::kPlayerFileValue94)
    {
        if (!Int(s, data.value94))
            return false;
        Send(peer, HLK_ServerMessages::Value94(data.value94), Store::kSendReliable);
    }
    Send(peer, HLK_ServerMessages::LevelExperience(data.level, data.experience), Store::kSendReliable);
    data.fastPanel.clear();
    int32_t panel = 0;
    if (!Int(s, panel) || !CountFits(s, Left(s, size), panel, 4))
        return false;
    for (int32_t i = 0; i < panel; ++i)
    {
        int32_t value = 0;
        if (!Int(s, value))
            return false;
        // The panel has room for its 18 places; values past them are read and dropped.
        if (data.fastPanel.size() < static_cast<size_t>(HLK_PlayerData::kFastPanel))
            data.fastPanel.push_back(value);
    }
    // Sent once, after the whole panel is read, whereas the technologies below go out one message
    // each.
    Send(peer, HLK_ServerMessages::FastPanel(data.fastPanel), Store::kSendReliable);
    data.technologies.clear();
    int32_t technologies = 0;
    if (!Int(s, technologies) || !CountFits(s, Left(s, size), technologies, 4 + 1 + 4))
        return false;
    for (int32_t i = 0; i < technologies; ++i)
    {
        HLK_TechnologyState t;
        if (!Int(s, t.technologyId) || !FileUtils::ReadRaw8(s, t.state) || !FileUtils::ReadFloat32(s, t.progress))
            return false;
        data.technologies.push_back(t);
        Send(peer, HLK_ServerMessages::TechnologyState(t.technologyId, t.state, t.progress), Store::kSendReliable);
    }
    return true;
}

bool HLK_Server::LoadPlayerState(const std::string& path, int32_t slot)
{
    if (!IsValidSlot(slot))
        return false;
    CoreServices::Log(CoreServices::kInfo,
                      "Load state for player: " + IHLK_ServerHost::Get().GetPersonaName(SlotAt(slot).storeId));
    engFile file(path, engFile::kReadAll);
    // A player without a file is an ordinary case, logged as information and not as an error. The
    // answer is still false, as nothing was loaded.
    if (!file.IsOpen())
    {
        RecountTechnologyVotes();
        CoreServices::Log(CoreServices::kInfo, "   no file.");
        return false;
    }
    if (!ReadPlayerState(file, file.GetSize(), slot))
    {
        CoreServices::Log(CoreServices::kError, "The player file could not be read in full");
        return false;
    }
    CoreServices::Log(CoreServices::kInfo, "   done.");
    RecountTechnologyVotes();
    return true;
}
