// The server's messages of the second network layer.
#include "Source/Game/net/HLK_ServerMessages.h"

#include "Source/Game/net/HLK_ClientMessages.h"

#include <cstring>

namespace HLK_ServerMessages
{
using NetMessages::MakeMessage;
using NetMessages::PutF32;
using NetMessages::PutU32;
using NetMessages::PutU64;

namespace
{
// The cast keeps the bit pattern, so negative values survive the trip: -1 is written as four bytes
// of 255.
void ServerPutI32(uint8_t* at, int32_t value) { PutU32(at, static_cast<uint32_t>(value)); }

// Copies at most 249 bytes and writes no NUL itself. The terminator and the rest of the field are
// the zeros of the fresh buffer, so this must not be used on a field that already holds data.
void ServerPutName(uint8_t* at, const std::string& name)
{
    const std::string cut = HLK_ClientMessages::CutUtf8(name, kNameField - 1);
    std::memcpy(at, cut.data(), cut.size());
}
} // namespace

uint32_t MinLength(uint8_t id)
{
    switch (id)
    {
    // The entity placed: id, network id, template hash, x, y, variant.
    case 83: return 23;
    // The creature asked for by its id.
    case 99: return 9;
    // Ids without a case of their own keep the length from the shared table, so a new case is
    // needed only where the server reads further than the table promises.
    default: return NetMessages::MinLength(id, NetMessages::Layer::Current);
    }
}

NetMessages::Buffer ServerInfo(uint64_t serverId, bool secure, const uint8_t* nonce, uint32_t nonceSize)
{
    // The id byte, eight bytes of server id and the flag make 10, and the nonce follows. A 16-byte
    // nonce would give 26 bytes; a null nonce gives 10 whatever nonceSize says.
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kServerInfo, 10 + (nonce ? nonceSize : 0));
    PutU64(message.bytes.get() + 1, serverId);
    message.bytes[9] = secure ? 1 : 0;
    if (nonce && nonceSize > 0)
        std::memcpy(message.bytes.get() + 10, nonce, nonceSize);
    return message;
}

NetMessages::Buffer Refused(int32_t reason)
{
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kRefused, 5);
    ServerPutI32(message.bytes.get() + 1, reason);
    return message;
}

NetMessages::Buffer Granted(int32_t slot)
{
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kGranted, 5);
    ServerPutI32(message.bytes.get() + 1, slot);
    return message;
}

NetMessages::Buffer PlayerEvent(uint64_t storeId, const std::string& name, int32_t event)
{
    // The length is 1 + 8 + 250 + 4 = 263: the name field covers bytes 9 to 258, which puts the
    // event at 259. A change to kNameField must move these offsets too.
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kPlayerEvent, 263);
    PutU64(message.bytes.get() + 1, storeId);
    ServerPutName(message.bytes.get() + 9, name);
    ServerPutI32(message.bytes.get() + 259, event);
    return message;
}

NetMessages::Buffer PlayerRecord(const HLK_PlayerSlot& slot, int32_t index)
{
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kPlayerRecord, 270);
    uint8_t* at = message.bytes.get();
    ServerPutName(at + 1, slot.name);
    // This byte marks slot 0 by its index alone; the slot's own host flag is sent separately at
    // 264.
    at[251] = index == 0 ? 1 : 0;
    PutU64(at + 252, slot.storeId);
    ServerPutI32(at + 260, index);
    at[264] = slot.host ? 1 : 0;
    at[265] = slot.active ? 1 : 0;
    ServerPutI32(at + 266, slot.level);
    return message;
}

NetMessages::Buffer ResourceCount(int32_t index, int32_t stock, int32_t delta, int32_t wordA, int32_t wordB)
{
    // The id byte and five 32-bit values: 1 + 5 * 4 = 21.
    NetMessages::Buffer message = MakeMessage(74, 21);
    uint8_t* at = message.bytes.get();
    ServerPutI32(at + 1, index);
    ServerPutI32(at + 5, stock);
    ServerPutI32(at + 9, delta);
    ServerPutI32(at + 13, wordA);
    ServerPutI32(at + 17, wordB);
    return message;
}

NetMessages::Buffer TakeOneAnswer(int32_t a, int32_t b, int32_t resourceId, int32_t d)
{
    NetMessages::Buffer message = MakeMessage(81, 17);
    uint8_t* at = message.bytes.get();
    ServerPutI32(at + 1, a);
    ServerPutI32(at + 5, b);
    ServerPutI32(at + 9, resourceId);
    ServerPutI32(at + 13, d);
    return message;
}

NetMessages::Buffer ExperienceShare(int32_t amount)
{
    NetMessages::Buffer message = MakeMessage(86, 5);
    ServerPutI32(message.bytes.get() + 1, amount);
    return message;
}

// Goes through TechnologyState so that message 87 has its layout in one place.
NetMessages::Buffer TechnologyOpened(int32_t technologyId) { return TechnologyState(technologyId, 2, 1.0f); }

NetMessages::Buffer TechnologyState(int32_t technologyId, uint8_t state, float progress)
{
    NetMessages::Buffer message = MakeMessage(87, 10);
    ServerPutI32(message.bytes.get() + 1, technologyId);
    message.bytes[5] = state;
    // The one-byte state puts the float at offset 6, which is not a multiple of four; the Put
    // helpers take a byte address, so fields can follow each other without padding.
    PutF32(message.bytes.get() + 6, progress);
    return message;
}

NetMessages::Buffer PlayerLeft(int32_t slot)
{
    NetMessages::Buffer message = MakeMessage(47, 5);
    ServerPutI32(message.bytes.get() + 1, slot);
    return message;
}

NetMessages::Buffer FastPanel(const std::vector<int32_t>& values)
{
    NetMessages::Buffer message = MakeMessage(84, 1 + 4 * HLK_PlayerData::kFastPanel);
    // The message has a fixed length, so the loop is bounded both by the values given and by the
    // panel's size. Three values fill bytes 1 to 12 and leave the rest zero.
    for (size_t i = 0; i < values.size() && i < static_cast<size_t>(HLK_PlayerData::kFastPanel); ++i)
        ServerPutI32(message.bytes.get() + 1 + 4 * i, values[i]);
    return message;
}

NetMessages::Buffer LevelExperience(int32_t level, int32_t experience)
{
    NetMessages::Buffer message = MakeMessage(85, 9);
    ServerPutI32(message.bytes.get() + 1, level);
    ServerPutI32(message.bytes.get() + 5, experience);
    return message;
}

namespace
{
void PutI16(uint8_t* at, int16_t value)
{
    // The value is made unsigned before the shift, so no sign bits come into the high byte. The
    // low byte goes first: -2 becomes 254, 255.
    const uint16_t bits = static_cast<uint16_t>(value);
    at[0] = static_cast<uint8_t>(bits & 255);
    at[1] = static_cast<uint8_t>(bits >> 8);
}

// The 28 bytes of one cell, field by field, as the client's reader takes them.
void PutCell(uint8_t* at, const WorldCell& cell)
{
    PutI16(at, cell.front);
    PutI16(at + 2, cell.back);
    PutI16(at + 4, cell.third);
    at[6] = static_cast<uint8_t>(cell.flags & 255);
    at[7] = static_cast<uint8_t>(cell.flags >> 8);
    at[8] = cell.water;
    at[9] = cell.extraFlags;
    at[10] = cell.neighbourMask;
    at[11] = cell.variants;
    at[12] = cell.owner;
    // The owner ends at byte 12 and this float starts at 16. Bytes 13 to 15 are not written, but
    // they count towards the 28 of a cell.
    PutF32(at + 16, cell.visitTime);
    PutI16(at + 20, cell.instanceStateA);
    PutI16(at + 22, cell.instanceStateB);
    PutF32(at + 24, cell.burnLeft);
}

// Keeps a chunk's count between 0 and 20, so 25 becomes 20 and -3 becomes 0. The builders below
// both loop on the result and send it, so the count on the wire matches the elements written.
int32_t Clamp(int32_t count) { return count < 0 ? 0 : count > kChunk ? kChunk : count; }
} // namespace

// Twenty values of four bytes after the id end at 81, where start and count follow, for 89 bytes
// in all. Only count is limited: the caller must see that start + count stays within the array.
NetMessages::Buffer BlockTypes(const uint32_t* values, int32_t start, int32_t count)
{
    count = Clamp(count);
    NetMessages::Buffer message = MakeMessage(8, 89);
    for (int32_t i = 0; i < count; ++i)
        PutU32(message.bytes.get() + 1 + 4 * i, values[start + i]);
    ServerPutI32(message.bytes.get() + 81, start);
    ServerPutI32(message.bytes.get() + 85, count);
    return message;
}

NetMessages::Buffer WorldCells(int32_t width, int32_t height, const WorldCell* cells, int32_t start, int32_t count)
{
    count = Clamp(count);
    NetMessages::Buffer message = MakeMessage(7, 577);
    ServerPutI32(message.bytes.get() + 1, width);
    ServerPutI32(message.bytes.get() + 5, height);
    // An empty place is not all zeros, so a model cell is prepared here. The fields not set below
    // keep the defaults of WorldCell.
    WorldCell empty;
    empty.front = empty.back = empty.third = -1;
    empty.flags = 0;
    empty.neighbourMask = 0;
    empty.burnLeft = 1.0f;
    // All 20 places are written, but cells is read only below count, so a short last chunk does
    // not read past the array. Twenty cells of 28 bytes from offset 9 end at 569, where start and
    // count stand.
    for (int32_t i = 0; i < kChunk; ++i)
        PutCell(message.bytes.get() + 9 + 28 * i, i < count ? cells[start + i] : empty);
    ServerPutI32(message.bytes.get() + 569, start);
    ServerPutI32(message.bytes.get() + 573, count);
    return message;
}

NetMessages::Buffer BackgroundCells(int32_t width, int32_t height, const BackgroundCell* cells, int32_t start,
                                    int32_t count)
{
    count = Clamp(count);
    NetMessages::Buffer message = MakeMessage(9, 257);
    ServerPutI32(message.bytes.get() + 1, width);
    ServerPutI32(message.bytes.get() + 5, height);
    for (int32_t i = 0; i < kChunk; ++i)
    {
        // Each element takes 12 bytes: the id at 0, the colour at 4 and the open flag at 8, with
        // the bytes between left unwritten. Twenty of them from offset 9 end at 249.
        uint8_t* at = message.bytes.get() + 9 + 12 * i;
        if (i < count)
        {
            const BackgroundCell& cell = cells[start + i];
            PutI16(at, cell.backgroundId);
            PutU32(at + 4, cell.colour);
            at[8] = cell.open;
        }
        else
        {
            // Zero could be read as a real background id, so an unused place gets -1 and is marked
            // open; its colour stays unwritten.
            PutI16(at, -1);
            at[8] = 1;
        }
    }
    ServerPutI32(message.bytes.get() + 249, start);
    ServerPutI32(message.bytes.get() + 253, count);
    return message;
}

NetMessages::Buffer Regions(const HLK_WorldRegion* regions, int32_t start, int32_t count)
{
    count = Clamp(count);
    NetMessages::Buffer message = MakeMessage(10, 409);
    for (int32_t i = 0; i < count; ++i)
    {
        // A record is four floats and one integer, 20 bytes, so the third starts at 1 + 20 * 2 =
        // 41 and the twentieth ends just before start at 401.
        uint8_t* at = message.bytes.get() + 1 + 20 * i;
        const HLK_WorldRegion& r = regions[start + i];
        PutF32(at, r.left);
        PutF32(at + 4, r.top);
        PutF32(at + 8, r.right);
        PutF32(at + 12, r.bottom);
        ServerPutI32(at + 16, r.background);
    }
    ServerPutI32(message.bytes.get() + 401, start);
    ServerPutI32(message.bytes.get() + 405, count);
    return message;
}

// The id is the caller's choice and is not checked; the messages sent through here share one
// layout of two 32-bit values.
NetMessages::Buffer WorldPair(uint8_t id, int32_t a, int32_t b)
{
    NetMessages::Buffer message = MakeMessage(id, 9);
    ServerPutI32(message.bytes.get() + 1, a);
    ServerPutI32(message.bytes.get() + 5, b);
    return message;
}

NetMessages::Buffer WorldState(const HLK_WorldSnapshot& world)
{
    NetMessages::Buffer message = MakeMessage(14, 47);
    // The day phase takes a single byte here, while Clock sends it as four; a reader must not mix
    // the two forms.
    message.bytes[1] = static_cast<uint8_t>(world.dayPhase);
    PutF32(message.bytes.get() + 2, world.phaseTime);
    message.bytes[6] = world.landTop;
    ServerPutI32(message.bytes.get() + 7, world.secondX);
    ServerPutI32(message.bytes.get() + 11, world.secondY);
    ServerPutI32(message.bytes.get() + 15, world.homeX);
    // This last field ends at byte 22. The message is still 47 bytes long, and the remainder is
    // left as MakeMessage made it.
    ServerPutI32(message.bytes.get() + 19, world.homeY);
    return message;
}

// The leading :: is needed because the function ServerInfo of this namespace hides the settings
// type of the same name.
NetMessages::Buffer Settings(const ::ServerInfo& params, bool playerFileFound)
{
    NetMessages::Buffer message = MakeMessage(13, 66);
    // The settings have bytes 1 to 64 to themselves, so Write must not produce more than 64 bytes,
    // or it would run into the flag at 65.
    params.Write(message.bytes.get() + 1);
    message.bytes[65] = playerFileFound ? 1 : 0;
    return message;
}

NetMessages::Buffer PlayerStock(int32_t resourceId, int32_t count, uint8_t flagA, uint8_t flagB, int32_t globalStock)
{
    NetMessages::Buffer message = MakeMessage(77, 15);
    ServerPutI32(message.bytes.get() + 1, resourceId);
    ServerPutI32(message.bytes.get() + 5, count);
    message.bytes[9] = flagA;
    message.bytes[10] = flagB;
    ServerPutI32(message.bytes.get() + 11, globalStock);
    return message;
}

// The id byte is the whole message; its arrival is the signal.
NetMessages::Buffer WorldComplete() { return MakeMessage(79, 1); }

NetMessages::Buffer Value94(int32_t value)
{
    NetMessages::Buffer message = MakeMessage(94, 5);
    ServerPutI32(message.bytes.get() + 1, value);
    return message;
}

NetMessages::Buffer WaveCountdown(float timeLeft, float length)
{
    NetMessages::Buffer message = MakeMessage(89, 9);
    PutF32(message.bytes.get() + 1, timeLeft);
    PutF32(message.bytes.get() + 5, length);
    return message;
}

NetMessages::Buffer EndStatistics(bool first, bool last, int32_t slot, bool result,
                                  const std::array<float, HLK_PlayerData::kStatistics>& statistics)
{
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kEndStatistics, 36);
    uint8_t* at = message.bytes.get();
    at[1] = first ? 1 : 0;
    at[2] = last ? 1 : 0;
    ServerPutI32(at + 3, slot);
    at[7] = result ? 1 : 0;
    // The statistics start at 8 and the message has 36 bytes, which leaves room for (36 - 8) / 4 =
    // 7 floats. The loop follows the array's size, so a change of kStatistics needs a new length
    // here.
    for (size_t i = 0; i < statistics.size(); ++i)
        PutF32(at + 8 + 4 * i, statistics[i]);
    return message;
}

NetMessages::Buffer PresenceCount(uint64_t objectId, uint8_t kind, int32_t keyA, int32_t keyB, int32_t count)
{
    // The one-byte kind after the 64-bit id puts the keys and the count at 10, 14 and 18, for 22
    // bytes in all.
    NetMessages::Buffer message = MakeMessage(102, 22);
    uint8_t* at = message.bytes.get();
    PutU64(at + 1, objectId);
    at[9] = kind;
    ServerPutI32(at + 10, keyA);
    ServerPutI32(at + 14, keyB);
    ServerPutI32(at + 18, count);
    return message;
}

NetMessages::Buffer CreatureReleased(uint64_t creatureId)
{
    NetMessages::Buffer message = MakeMessage(43, 54);
    PutU64(message.bytes.get() + 1, creatureId);
    // Besides the creature's id this is the only field set; the message keeps its full 54 bytes so
    // that it has the length of message 43.
    message.bytes[40] = 1;
    return message;
}

NetMessages::Buffer PingAnswer(float time)
{
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kPingTime, 5);
    PutF32(message.bytes.get() + 1, time);
    return message;
}

NetMessages::Buffer Clock(float clock, float phaseTime, int32_t dayPhase)
{
    NetMessages::Buffer message = MakeMessage(HLK_MessageId::kClock, 13);
    PutF32(message.bytes.get() + 1, clock);
    PutF32(message.bytes.get() + 5, phaseTime);
    ServerPutI32(message.bytes.get() + 9, dayPhase);
    return message;
}

NetMessages::Buffer GameSpeed(float speed)
{
    NetMessages::Buffer message = MakeMessage(39, 5);
    PutF32(message.bytes.get() + 1, speed);
    return message;
}

bool ReadConnectRequest(const uint8_t* data, uint32_t size, ConnectRequestMsg& out)
{
    using namespace HLK_ClientMessages;
    // The size is tested before any field is read, so the fixed offsets used below lie within the
    // packet. A longer packet is accepted and its extra bytes are ignored.
    if (!data || size < kConnectRequestSize || data[0] != HLK_MessageId::kConnectRequest)
        return false;
    const uint32_t length = NetMessages::GetU32(data + kTicketLengthOffset);
    // The length comes from the sender, so it is held to the ticket field before it is stored;
    // otherwise a reader of the ticket could run on into the fields behind it. A length of 0
    // passes.
    if (length > kTicketField)
        return false;
    ConnectRequestMsg msg;
    msg.name = FixedText(data + kNameOffset, kNameField);
    msg.ticketLength = length;
    // The ticket is not copied: the pointer leads into the packet, so the result may be used only
    // while data is still alive.
    msg.ticket = data + kTicketOffset;
    // This byte stands behind the full ticket field, so its place does not depend on the length of
    // the ticket.
    msg.requestByte = data[kTicketOffset + kTicketField];
    msg.proof = FixedText(data + kPasswordOffset, kPasswordField);
    msg.exempt = data[kSkipPasswordOffset] != 0;
    // The caller's record is replaced only once all checks have passed; after a false return it
    // still holds what it held before.
    out = std::move(msg);
    return true;
}
} // namespace HLK_ServerMessages
