// The creature's part of its saved object record, little-endian, field by field:
//   dig object present (byte; the dig object's record follows when 1), born in portal (byte),
//   wander home (x, y), wander range (minimum, maximum), go-to cool-down (float), hold timer
//   (float), hold aligned (byte), the go-to cool-down again (float), the marker 0x7FFFFFFF,
//   species mark (byte), life time (float, files above 144), caught by farm (byte, above 191),
//   portal target (x, y, above 256), one ignored byte (files 266 to 292), skin (string, above
//   281), then the base record.
#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/creatures/Creature.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

namespace
{
bool WriteByte(IByteStream& stream, bool value) { return FileUtils::WriteRaw8(stream, value ? 1 : 0); }
bool ReadByte(IByteStream& stream, bool& value)
{
    uint8_t byte = 0;
    if (!FileUtils::ReadRaw8(stream, byte))
        return false;
    value = byte != 0;
    return true;
}
bool WriteCell(IByteStream& stream, const vec2i& cell)
{
    const bool ok = FileUtils::WriteInt(stream, cell.x);
    return FileUtils::WriteInt(stream, cell.y) && ok;
}
bool ReadCell(IByteStream& stream, vec2i& cell)
{
    return FileUtils::ReadInt(stream, cell.x) && FileUtils::ReadInt(stream, cell.y);
}
} // namespace

void Creature::SaveBaseRecord(IByteStream& stream) { Battle::SaveState(stream); }

bool Creature::LoadBaseRecord(IByteStream& stream) { return Battle::LoadState(stream); }

void Creature::SaveState(IByteStream& stream)
{
    WriteByte(stream, m_digAbility.Get() != nullptr);
    if (m_digAbility)
        m_digAbility->SaveState(stream);
    WriteByte(stream, m_bornInPortal);
    WriteCell(stream, m_wanderHome);
    WriteCell(stream, m_wanderRange);
    FileUtils::WriteFloat32(stream, m_goToCooldown);
    FileUtils::WriteFloat32(stream, m_holdTimer);
    WriteByte(stream, m_holdAligned);
    // The cool-down a second time: the record's layout has it twice.
    FileUtils::WriteFloat32(stream, m_goToCooldown);
    FileUtils::WriteInt(stream, FileUtils::kEndMarker);
    FileUtils::WriteRaw8(stream, m_speciesMark);
    FileUtils::WriteFloat32(stream, m_lifeTime);
    WriteByte(stream, m_caughtByFarm);
    WriteCell(stream, m_portalTarget);
    FileUtils::WriteString(stream, m_skin);
    SaveBaseRecord(stream);
}

bool Creature::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kCreatureDigObject)
    {
        bool hasDig = false;
        if (!ReadByte(stream, hasDig))
            return false;
        if (hasDig)
        {
            if (!m_digAbility)
                m_digAbility = new CanDigs(this);
            if (!m_digAbility->LoadState(stream))
                return false;
        }
    }
    int32_t marker = 0;
    float secondCooldown = 0.0f;
    if (!ReadByte(stream, m_bornInPortal) || !ReadCell(stream, m_wanderHome) || !ReadCell(stream, m_wanderRange) ||
        !FileUtils::ReadFloat32(stream, m_goToCooldown) || !FileUtils::ReadFloat32(stream, m_holdTimer) ||
        !ReadByte(stream, m_holdAligned) || !FileUtils::ReadFloat32(stream, secondCooldown) ||
        !FileUtils::ReadInt(stream, marker) || !FileUtils::ReadRaw8(stream, m_speciesMark))
        return false;
    m_goToCooldown = secondCooldown;
    if (version >= SaveVersion::kCreatureLifeTime && !FileUtils::ReadFloat32(stream, m_lifeTime))
        return false;
    if (version >= SaveVersion::kCreatureCaughtByFarm && !ReadByte(stream, m_caughtByFarm))
        return false;
    if (version >= SaveVersion::kCreaturePortalTarget && !ReadCell(stream, m_portalTarget))
        return false;
    if (version >= SaveVersion::kCreatureSpareByteBegin && version < SaveVersion::kCreatureSpareByteEnd)
    {
        uint8_t ignored = 0;
        if (!FileUtils::ReadRaw8(stream, ignored))
            return false;
    }
    if (version >= SaveVersion::kCreatureSkin)
    {
        std::string skin;
        if (!FileUtils::ReadString(stream, skin))
            return false;
        m_skin = String(skin);
    }
    return LoadBaseRecord(stream);
}
