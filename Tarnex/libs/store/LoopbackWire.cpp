// The loopback store's records.
#include "Tarnex/libs/store/LoopbackWire.h"

#include "Tarnex/libs/store/StoreBackend.h"

namespace Store::LoopbackWire
{
namespace
{
uint64_t ReadU64(const uint8_t* at)
{
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i)
        word = word << 8 | at[i];
    return word;
}

void PutU64(uint8_t* at, uint64_t word)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<uint8_t>(word >> (8 * i));
}

std::vector<uint8_t> Named(uint8_t kind, uint64_t user, const std::string& name)
{
    std::vector<uint8_t> out(10 + name.size());
    out[0] = kind;
    PutU64(out.data() + 1, user);
    out[9] = static_cast<uint8_t>(name.size());
    for (size_t i = 0; i < name.size(); ++i)
        out[10 + i] = static_cast<uint8_t>(name[i]);
    return out;
}
} // namespace

bool IsValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char c : name)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool Parse(const uint8_t* data, size_t size, Record& out)
{
    if (!data || size == 0)
        return false;
    Record record;
    record.kind = data[0];
    switch (record.kind)
    {
    case kWelcome:
    case kServerBye:
        if (size != 1)
            return false;
        break;
    case kRefused:
        if (size != 2)
            return false;
        record.code = data[1];
        break;
    case kHello:
    case kServerHello:
    case kPeerJoined:
    {
        if (size < 10 || size != 10u + data[9])
            return false;
        record.user = ReadU64(data + 1);
        record.name.assign(reinterpret_cast<const char*>(data + 10), data[9]);
        if (record.user == 0 || !IsValidName(record.name))
            return false;
        break;
    }
    case kTicketIssued:
    case kTicketCancelled:
        if (size < 2 || size - 1 > kMaxTicketBytes)
            return false;
        record.packet = data + 1;
        record.packetSize = static_cast<uint32_t>(size - 1);
        break;
    case kTicketCheck:
        if (size < 10 || size - 9 > kMaxTicketBytes)
            return false;
        record.user = ReadU64(data + 1);
        if (record.user == 0)
            return false;
        record.packet = data + 9;
        record.packetSize = static_cast<uint32_t>(size - 9);
        break;
    case kTicketAnswer:
    case kPeerLeft:
        if (size != 10)
            return false;
        record.user = ReadU64(data + 1);
        record.code = data[9];
        if (record.user == 0)
            return false;
        break;
    case kSend:
    case kDeliver:
    case kServerSend:
    case kServerDeliver:
        if (size < kPacketHeader || size - kPacketHeader > kMaxPacketSize)
            return false;
        record.user = ReadU64(data + 1);
        record.channel =
            static_cast<int32_t>(static_cast<uint32_t>(data[9]) | static_cast<uint32_t>(data[10]) << 8 |
                                 static_cast<uint32_t>(data[11]) << 16 | static_cast<uint32_t>(data[12]) << 24);
        if (record.user == 0)
            return false;
        record.packet = data + kPacketHeader;
        record.packetSize = static_cast<uint32_t>(size - kPacketHeader);
        break;
    default: return false;
    }
    out = std::move(record);
    return true;
}

std::vector<uint8_t> Hello(uint64_t user, const std::string& name) { return Named(kHello, user, name); }

std::vector<uint8_t> PeerJoined(uint64_t user, const std::string& name) { return Named(kPeerJoined, user, name); }

std::vector<uint8_t> PeerLeft(uint64_t user, uint8_t error)
{
    std::vector<uint8_t> out(10);
    out[0] = kPeerLeft;
    PutU64(out.data() + 1, user);
    out[9] = error;
    return out;
}

std::vector<uint8_t> ServerHello(uint64_t server, const std::string& name) { return Named(kServerHello, server, name); }

std::vector<uint8_t> ServerBye() { return {kServerBye}; }

std::vector<uint8_t> TicketRecord(uint8_t kind, const uint8_t* ticket, size_t size)
{
    std::vector<uint8_t> out{kind};
    out.insert(out.end(), ticket, ticket + size);
    return out;
}

std::vector<uint8_t> TicketCheck(uint64_t user, const uint8_t* ticket, size_t size)
{
    std::vector<uint8_t> out(9);
    out[0] = kTicketCheck;
    PutU64(out.data() + 1, user);
    out.insert(out.end(), ticket, ticket + size);
    return out;
}

std::vector<uint8_t> TicketAnswer(uint64_t user, uint8_t response)
{
    std::vector<uint8_t> out(10);
    out[0] = kTicketAnswer;
    PutU64(out.data() + 1, user);
    out[9] = response;
    return out;
}

std::vector<uint8_t> Welcome() { return {kWelcome}; }

std::vector<uint8_t> Refused(uint8_t reason) { return {kRefused, reason}; }

void WritePacketHeader(uint8_t* out, uint8_t kind, uint64_t user, int32_t channel)
{
    out[0] = kind;
    PutU64(out + 1, user);
    const auto word = static_cast<uint32_t>(channel);
    for (int i = 0; i < 4; ++i)
        out[9 + i] = static_cast<uint8_t>(word >> (8 * i));
}
} // namespace Store::LoopbackWire
