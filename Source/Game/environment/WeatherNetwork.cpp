// The weather's records between a networked host and its players: the showers' states, the cells
// the downfall changed and a player's rain spell. Every received message is checked for its
// length and values before use.
#include "Source/Game/environment/Weather.h"

#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/Rain.h"
#include "Source/Game/environment/Snow.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/CoreServices.h"

#include <bit>
#include <cmath>
#include <string>

namespace
{
// Assembles the value lowest byte first and one byte at a time, so the result depends neither on
// the machine's byte order nor on the pointer's alignment: 2C 01 00 00 gives 300. The caller must
// have made sure that four bytes can be read.
uint32_t WeatherReadU32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; a plain byte would become a signed int,
    // and one of 0x80 or more shifted by 24 would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
// The mirror of WeatherReadU32: the cast keeps the low eight bits of each shift, so 300 is written
// as 2C 01 00 00.
void WeatherWriteU32(uint32_t value, uint8_t* p)
{
    for (int32_t i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}
// Takes over the bit pattern as it is, so NaN and infinity come through too; the reader of a
// record has to test for them.
float WeatherReadFloat(const uint8_t* p) { return std::bit_cast<float>(WeatherReadU32(p)); }
void WeatherWriteFloat(float value, uint8_t* p) { WeatherWriteU32(std::bit_cast<uint32_t>(value), p); }

void WeatherDropMessage(const std::string& why)
{
    CoreServices::Log(CoreServices::kWarning, "Weather: dropped a message: " + why);
}
} // namespace

// ---- The host ----

void Weather::RecordPrecipitation(const Precipitation& shower, bool removed)
{
    // Only a host has players to tell; alone the records would only pile up.
    if (!GameSession::IsNetworkPeerWithLobby())
        return;
    // A shower has at most one waiting record: a second call before the next send overwrites it,
    // so the players get the latest state only.
    PrecipitationRecord* record = nullptr;
    for (PrecipitationRecord& listed : m_outRecords)
        if (listed.id == shower.GetId())
            record = &listed;
    if (!record)
    {
        m_outRecords.push_back(PrecipitationRecord{});
        // Taken after the push, because growing the vector may move its elements.
        record = &m_outRecords.back();
        record->id = shower.GetId();
    }
    record->left = shower.leftEdge;
    // The width travels instead of the right edge, and the receiver adds it to the left one: edges
    // 320 and 560 are sent as 320 and 240.
    record->width = shower.rightEdge - shower.leftEdge;
    record->intensity = shower.GetIntensity();
    record->kind = static_cast<uint8_t>(shower.GetKind());
    record->removed = removed ? 1 : 0;
}

void Weather::SendNetworkRecords()
{
    if (GameSession::IsNetworkPeerWithoutLobby())
    {
        // The zero point means that no spell waits; setting it back after the send lets a spell go
        // out once.
        if (m_clientSpellPoint.x != 0 || m_clientSpellPoint.y != 0)
        {
            uint8_t bytes[kSpellMessageSize];
            WriteSpellMessage(m_clientSpellPoint, bytes);
            NetworkHelper::SendMessage(bytes, sizeof(bytes), true);
            m_clientSpellPoint = vec2i(0, 0);
        }
        return;
    }
    for (const PrecipitationRecord& record : m_outRecords)
    {
        uint8_t bytes[kRecordMessageSize];
        WriteRecordMessage(record, bytes);
        NetworkHelper::SendMessage(bytes, sizeof(bytes), true);
    }
    for (const WeatherCellChange& change : m_outChanges)
    {
        uint8_t bytes[kCellMessageSize];
        WriteCellMessage(change, bytes);
        NetworkHelper::SendMessage(bytes, sizeof(bytes), true);
    }
    // Cleared once everything is handed over, otherwise the next call would send the same records
    // again.
    m_outRecords.clear();
    m_outChanges.clear();
}

// Layout: 1 byte of message number, 8 of id with the low half first, three floats, kind, removed
// and 2 zero bytes, 25 in all. The buffer must hold kRecordMessageSize bytes, and
// ReadRecordMessage relies on the same offsets.
void Weather::WriteRecordMessage(const PrecipitationRecord& record, uint8_t* out)
{
    out[0] = kRecordMessage;
    WeatherWriteU32(static_cast<uint32_t>(record.id), out + 1);
    WeatherWriteU32(static_cast<uint32_t>(record.id >> 32), out + 5);
    WeatherWriteFloat(record.width, out + 9);
    WeatherWriteFloat(record.intensity, out + 13);
    WeatherWriteFloat(record.left, out + 17);
    out[21] = record.kind;
    out[22] = record.removed;
    // The sender's buffer is not initialised, so the unused tail is set here to keep arbitrary
    // bytes out of the message.
    out[23] = out[24] = 0;
}

// Layout: 1 + 4 + 4 + 1 bytes and 3 zero bytes, 13 in all. The signed numbers travel as their
// unsigned bit patterns, and the cast in ReadCellMessage restores the sign.
void Weather::WriteCellMessage(const WeatherCellChange& change, uint8_t* out)
{
    out[0] = kCellMessage;
    WeatherWriteU32(static_cast<uint32_t>(change.column), out + 1);
    WeatherWriteU32(static_cast<uint32_t>(change.row), out + 5);
    out[9] = change.snow;
    out[10] = out[11] = out[12] = 0;
}

void Weather::WriteSpellMessage(const vec2i& point, uint8_t* out)
{
    out[0] = kSpellMessage;
    WeatherWriteU32(static_cast<uint32_t>(point.x), out + 1);
    WeatherWriteU32(static_cast<uint32_t>(point.y), out + 5);
}

// ---- Reading ----

bool Weather::ReadRecordMessage(const uint8_t* data, size_t size, PrecipitationRecord& out)
{
    // The order matters: pointer and length are tested before the first byte is read, and the
    // exact length covers every offset below.
    if (!data || size != kRecordMessageSize || data[0] != kRecordMessage)
        return false;
    // Filled locally and copied at the end, so a refused message leaves the caller's record
    // untouched.
    PrecipitationRecord record;
    record.id =
        static_cast<uint64_t>(WeatherReadU32(data + 1)) | (static_cast<uint64_t>(WeatherReadU32(data + 5)) << 32);
    record.width = WeatherReadFloat(data + 9);
    record.intensity = WeatherReadFloat(data + 13);
    record.left = WeatherReadFloat(data + 17);
    record.kind = data[21];
    record.removed = data[22];
    // The sum is tested as well, because two finite floats can add up to infinity: 3e38 + 3e38
    // exceeds the float range, and the right edge is computed from that sum.
    if (!std::isfinite(record.width) || !std::isfinite(record.intensity) || !std::isfinite(record.left) ||
        !std::isfinite(record.left + record.width))
        return false;
    // Comparisons with NaN are false, so this test works only after the one for finite values. A
    // width of 0 and an intensity of exactly kMaxIntensity pass.
    if (record.width < 0.0f || record.intensity < 0.0f || record.intensity > kMaxIntensity)
        return false;
    out = record;
    return true;
}

// Checks the form only; whether the cell lies in the grid needs the world and is left to
// ApplyCellMessage.
bool Weather::ReadCellMessage(const uint8_t* data, size_t size, WeatherCellChange& out)
{
    if (!data || size != kCellMessageSize || data[0] != kCellMessage)
        return false;
    out.column = static_cast<int32_t>(WeatherReadU32(data + 1));
    out.row = static_cast<int32_t>(WeatherReadU32(data + 5));
    out.snow = data[9];
    return true;
}

bool Weather::ReadSpellMessage(const uint8_t* data, size_t size, vec2i& out)
{
    if (!data || size != kSpellMessageSize || data[0] != kSpellMessage)
        return false;
    out = vec2i(static_cast<int32_t>(WeatherReadU32(data + 1)), static_cast<int32_t>(WeatherReadU32(data + 5)));
    return true;
}

bool Weather::ApplyRecordMessage(const uint8_t* data, size_t size)
{
    PrecipitationRecord record;
    if (!ReadRecordMessage(data, size, record))
    {
        WeatherDropMessage("a shower record of " + std::to_string(size) + " bytes or with values out of range");
        return false;
    }
    // A record of an unknown kind is ignored in there, yet the message still counts as accepted.
    ApplyPrecipitationRecord(record);
    return true;
}

bool Weather::ApplyCellMessage(const uint8_t* data, size_t size)
{
    WeatherCellChange change;
    if (!ReadCellMessage(data, size, change))
    {
        WeatherDropMessage("a cell change of " + std::to_string(size) + " bytes");
        return false;
    }
    // Without a world every cell counts as outside. With 300 rows, snow is accepted in rows 0 to
    // 299 and water in 0 to 1499; the product is formed in 64 bits so that it cannot overflow.
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // A water change's row counts fifths from the bottom of the world.
    const bool inside = world && change.column >= 0 && change.column < world->GetWidth() && change.row >= 0 &&
                        (change.snow ? change.row < world->GetHeight()
                                     : static_cast<int64_t>(change.row) < static_cast<int64_t>(world->GetHeight()) * 5);
    if (!inside)
    {
        WeatherDropMessage("a cell outside the grid (" + std::to_string(change.column) + ", " +
                           std::to_string(change.row) + ")");
        return false;
    }
    ApplyCellChange(change);
    return true;
}

bool Weather::ApplySpellMessage(const uint8_t* data, size_t size)
{
    vec2i point;
    if (!ReadSpellMessage(data, size, point))
    {
        WeatherDropMessage("a rain spell of " + std::to_string(size) + " bytes");
        return false;
    }
    // The point is in world units. The cell size is tested before it divides, and negative values
    // are tested on their own because division rounds toward zero: -5 / 16 would pass as column 0.
    // With 100 columns of 16, x = 1599 is accepted and 1600 refused.
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // The spell is the host's to cast; a point outside the world is refused.
    if (!world || GameSession::IsNetworkPeerWithoutLobby() || world->GetCellSize() <= 0 || point.x < 0 || point.y < 0 ||
        point.x / world->GetCellSize() >= world->GetWidth() || point.y / world->GetCellSize() >= world->GetHeight())
    {
        WeatherDropMessage("a rain spell outside the grid (" + std::to_string(point.x) + ", " +
                           std::to_string(point.y) + ")");
        return false;
    }
    // The result is dropped: true below means a valid message, not that a rain will start.
    SummonRain(vec2f(static_cast<float>(point.x), static_cast<float>(point.y)));
    return true;
}

// ---- A joined player ----

void Weather::ApplyPrecipitationRecord(const PrecipitationRecord& record)
{
    for (const Ref<Precipitation>& shower : m_precipitations)
        if (shower->GetId() == record.id)
        {
            if (record.removed)
                shower->Stop();
            else
            {
                // Only the edges follow the host; intensity and kind stay as they were when the
                // shower was created.
                shower->leftEdge = record.left;
                shower->rightEdge = record.left + record.width;
            }
            return;
        }
    // The end of a shower this player never had must not create one.
    if (record.removed)
        return;
    Ref<Precipitation> shower;
    if (record.kind == Precipitation::kKindRain)
        shower = Ref<Precipitation>(new Rain(record.intensity));
    else if (record.kind == Precipitation::kKindSnow)
        shower = Ref<Precipitation>(new Snow(record.intensity));
    else
        return;
    // The host's id replaces the shower's own, since later records find the shower by it.
    shower->SetId(record.id);
    shower->leftEdge = record.left;
    shower->rightEdge = record.left + record.width;
    m_precipitations.push_back(shower);
}

void Weather::ApplyCellChange(const WeatherCellChange& change)
{
    // Water reaches a player through the water's own messages.
    World* world = CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    IWeatherHost* host = IWeatherHost::Get();
    if (!change.snow || !cells || !host || !cells->IsInside(change.column, change.row))
        return;
    // Looked up before the cell is touched, so without a snow block the cell keeps its water.
    const int32_t snow = host->FindSnowBlock(*world);
    if (snow < 0)
        return;
    // The water goes first, so that block and water do not share the cell.
    Water::SetCellWater(*world, CellPos{change.column, change.row}, 0);
    host->PutFrontBlock(*world, CellPos{change.column, change.row}, snow);
}
