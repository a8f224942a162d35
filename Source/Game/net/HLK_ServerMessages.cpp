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
void ServerPutI32(uint8_t* at, int32_t value) { PutU32(at, static_cast<uint32_t>(value)); }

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
    default: return NetMessages::MinLength(id, NetMessages::Layer::Current);
    }
}

NetMessages::Buffer ServerInfo(uint64_t serverId, bool secure, const uint8_t* nonce, uint32_t nonceSize)
{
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

NetMessages::Buffer TechnologyOpened(int32_t technologyId) { return TechnologyState(technologyId, 2, 1.0f); }

NetMessages::Buffer TechnologyState(int32_t technologyId, uint8_t state, float progress)
{
    NetMessages::Buffer message = MakeMessage(87, 10);
    ServerPutI32(message.bytes.get() + 1, technologyId);
    message.bytes[5] = state;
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
    for (size_t i = 0; i < statistics.size(); ++i)
        PutF32(at + 8 + 4 * i, statistics[i]);
    return message;
}

NetMessages::Buffer PresenceCount(uint64_t objectId, uint8_t kind, int32_t keyA, int32_t keyB, int32_t count)
{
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
    if (!data || size < kConnectRequestSize || data[0] != HLK_MessageId::kConnectRequest)
        return false;
    const uint32_t length = NetMessages::GetU32(data + kTicketLengthOffset);
    if (length > kTicketField)
        return false;
    ConnectRequestMsg msg;
    msg.name = FixedText(data + kNameOffset, kNameField);
    msg.ticketLength = length;
    msg.ticket = data + kTicketOffset;
    msg.requestByte = data[kTicketOffset + kTicketField];
    msg.proof = FixedText(data + kPasswordOffset, kPasswordField);
    msg.exempt = data[kSkipPasswordOffset] != 0;
    out = std::move(msg);
    return true;
}
} // namespace HLK_ServerMessages
