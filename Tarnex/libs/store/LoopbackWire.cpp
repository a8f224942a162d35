// The loopback store's records.
#include "Tarnex/libs/store/LoopbackWire.h"

#include "Tarnex/libs/store/OfflineStoreBackend.h"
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
// A key (u8 length) and its value (u16 length) at the place, which moves past them; false when
// either does not fit the record or is not what lobby data carries.
bool ReadKeyValue(const uint8_t* data, size_t size, size_t& at, std::string& key, std::string& value)
{
    if (at + 1 > size)
        return false;
    const size_t keyLength = data[at];
    if (at + 1 + keyLength + 2 > size)
        return false;
    key.assign(reinterpret_cast<const char*>(data + at + 1), keyLength);
    at += 1 + keyLength;
    const size_t valueLength = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    if (valueLength > size - at || valueLength > kMaxLobbyValueLength || !LobbyTable::IsValidKey(key))
        return false;
    value.assign(reinterpret_cast<const char*>(data + at), valueLength);
    at += valueLength;
    return true;
}

void PutKeyValue(std::vector<uint8_t>& out, const std::string& key, const std::string& value)
{
    out.push_back(static_cast<uint8_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    out.push_back(static_cast<uint8_t>(value.size()));
    out.push_back(static_cast<uint8_t>(value.size() >> 8));
    out.insert(out.end(), value.begin(), value.end());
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
    case kLobbyCreate:
        if (size != 11)
            return false;
        record.lobby = ReadU64(data + 1);
        record.code = data[9];
        record.channel = data[10];
        break;
    case kLobbyJoin:
    case kLobbyLeave:
    case kLobbyGone:
        if (size != 9)
            return false;
        record.lobby = ReadU64(data + 1);
        break;
    case kLobbyJoinable:
    case kLobbyEnterAnswer:
        if (size != 10)
            return false;
        record.lobby = ReadU64(data + 1);
        record.code = data[9];
        break;
    case kLobbyInvite:
    case kLobbyInvited:
        if (size != 17)
            return false;
        record.lobby = ReadU64(data + 1);
        record.user = ReadU64(data + 9);
        if (record.user == 0)
            return false;
        break;
    case kLobbyGameServer:
        if (size != 17)
            return false;
        record.lobby = ReadU64(data + 1);
        record.user = ReadU64(data + 9);
        break;
    case kLobbyMemberChange:
        if (size != 18)
            return false;
        record.lobby = ReadU64(data + 1);
        record.user = ReadU64(data + 9);
        record.code = data[17];
        if (record.user == 0)
            return false;
        break;
    case kLobbySetData:
    {
        size_t at = 9;
        if (size < 12)
            return false;
        record.lobby = ReadU64(data + 1);
        if (!ReadKeyValue(data, size, at, record.key, record.value) || at != size)
            return false;
        break;
    }
    case kLobbyChat:
        if (size < 10 || size - 9 > static_cast<size_t>(kMaxLobbyChatSize))
            return false;
        record.lobby = ReadU64(data + 1);
        record.packet = data + 9;
        record.packetSize = static_cast<uint32_t>(size - 9);
        break;
    case kLobbyChatDeliver:
        if (size < 18 || size - 17 > static_cast<size_t>(kMaxLobbyChatSize))
            return false;
        record.lobby = ReadU64(data + 1);
        record.user = ReadU64(data + 9);
        if (record.user == 0)
            return false;
        record.packet = data + 17;
        record.packetSize = static_cast<uint32_t>(size - 17);
        break;
    case kLobbySnapshot:
    {
        LobbyRecord snapshot;
        if (!ParseLobbySnapshot(data, size, record.lobby, snapshot))
            return false;
        record.user = snapshot.owner;
        record.packet = data;
        record.packetSize = static_cast<uint32_t>(size);
        break;
    }
    default: return false;
    }
    // Every lobby record names a lobby.
    if (record.kind >= kLobbyCreate && record.lobby == 0)
        return false;
    out = std::move(record);
    return true;
}

bool ParseLobbySnapshot(const uint8_t* data, size_t size, uint64_t& lobby, LobbyRecord& out)
{
    if (!data || size < 38 || data[0] != kLobbySnapshot)
        return false;
    LobbyRecord record;
    lobby = ReadU64(data + 1);
    record.owner = ReadU64(data + 9);
    record.type = data[17];
    record.maxMembers = data[18];
    if (data[19] > 1)
        return false;
    record.joinable = data[19] == 1;
    const size_t members = data[20];
    if (lobby == 0 || members == 0 || record.owner == 0 || record.type > kLobbyInvisible || record.maxMembers < 1 ||
        record.maxMembers > kMaxLobbyMembers || static_cast<int32_t>(members) > record.maxMembers ||
        size < 22 + members * 8)
        return false;
    size_t at = 21;
    for (size_t i = 0; i < members; ++i, at += 8)
    {
        const uint64_t member = ReadU64(data + at);
        if (member == 0)
            return false;
        record.members.push_back(member);
    }
    const size_t keys = data[at++];
    if (keys > kMaxLobbyKeys)
        return false;
    for (size_t i = 0; i < keys; ++i)
    {
        std::string key;
        std::string value;
        if (!ReadKeyValue(data, size, at, key, value) || record.data.count(key))
            return false;
        record.data.emplace(std::move(key), std::move(value));
    }
    if (at + 8 != size)
        return false;
    record.gameServer = ReadU64(data + at);
    out = std::move(record);
    return true;
}

std::vector<uint8_t> LobbySnapshot(uint64_t lobby, const LobbyRecord& record)
{
    std::vector<uint8_t> out(21);
    out[0] = kLobbySnapshot;
    PutU64(out.data() + 1, lobby);
    PutU64(out.data() + 9, record.owner);
    out[17] = static_cast<uint8_t>(record.type);
    out[18] = static_cast<uint8_t>(record.maxMembers);
    out[19] = record.joinable ? 1 : 0;
    out[20] = static_cast<uint8_t>(record.members.size());
    for (const uint64_t member : record.members)
    {
        const size_t at = out.size();
        out.resize(at + 8);
        PutU64(out.data() + at, member);
    }
    out.push_back(static_cast<uint8_t>(record.data.size()));
    for (const auto& [key, value] : record.data)
        PutKeyValue(out, key, value);
    const size_t at = out.size();
    out.resize(at + 8);
    PutU64(out.data() + at, record.gameServer);
    return out;
}

std::vector<uint8_t> LobbyGameServer(uint64_t lobby, uint64_t server)
{
    std::vector<uint8_t> out = LobbyOnly(kLobbyGameServer, lobby);
    const size_t at = out.size();
    out.resize(at + 8);
    PutU64(out.data() + at, server);
    return out;
}

uint64_t LobbyIdFor(uint64_t user, uint32_t counter)
{
    return kLobbyIdBase | (user & 0xFFFFFFFFULL) << 16 | (counter & 0xFFFFu);
}

bool IsLobbyIdOf(uint64_t lobby, uint64_t user)
{
    return (lobby & 0xFFFF000000000000ULL) == kLobbyIdBase && (lobby >> 16 & 0xFFFFFFFFULL) == (user & 0xFFFFFFFFULL);
}

std::vector<uint8_t> LobbyCreate(uint64_t lobby, uint8_t type, uint8_t limit)
{
    std::vector<uint8_t> out = LobbyOnly(kLobbyCreate, lobby);
    out.push_back(type);
    out.push_back(limit);
    return out;
}

std::vector<uint8_t> LobbyOnly(uint8_t kind, uint64_t lobby)
{
    std::vector<uint8_t> out(9);
    out[0] = kind;
    PutU64(out.data() + 1, lobby);
    return out;
}

std::vector<uint8_t> LobbySetData(uint64_t lobby, const std::string& key, const std::string& value)
{
    std::vector<uint8_t> out = LobbyOnly(kLobbySetData, lobby);
    PutKeyValue(out, key, value);
    return out;
}

std::vector<uint8_t> LobbyChat(uint8_t kind, uint64_t lobby, uint64_t sender, const uint8_t* message, size_t size)
{
    std::vector<uint8_t> out = LobbyOnly(kind, lobby);
    if (kind == kLobbyChatDeliver)
    {
        out.resize(17);
        PutU64(out.data() + 9, sender);
    }
    out.insert(out.end(), message, message + size);
    return out;
}

std::vector<uint8_t> LobbyByte(uint8_t kind, uint64_t lobby, uint8_t value)
{
    std::vector<uint8_t> out = LobbyOnly(kind, lobby);
    out.push_back(value);
    return out;
}

std::vector<uint8_t> LobbyUser(uint8_t kind, uint64_t lobby, uint64_t user)
{
    std::vector<uint8_t> out = LobbyOnly(kind, lobby);
    out.resize(17);
    PutU64(out.data() + 9, user);
    return out;
}

std::vector<uint8_t> LobbyMemberChange(uint64_t lobby, uint64_t member, uint8_t change)
{
    std::vector<uint8_t> out = LobbyUser(kLobbyMemberChange, lobby, member);
    out.push_back(change);
    return out;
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
