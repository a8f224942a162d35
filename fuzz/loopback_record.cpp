// Fuzz target: a record of the loopback store as a game or its broker receives it. A record that
// reads holds every field of its kind, a user other than 0, a name a hello may carry and a packet
// no longer than the store carries, and a lobby record a lobby other than 0 with keys, values
// and members within their caps; written again it gives the same bytes (a lobby snapshot the same
// lobby).
#include "Tarnex/libs/store/LoopbackWire.h"
#include "Tarnex/libs/store/StoreBackend.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstring>
#include <vector>

using fuzzsupport::Check;
namespace Wire = Store::LoopbackWire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Wire::Record record;
    if (!Wire::Parse(data, size, record))
        return 0;
    std::vector<uint8_t> again;
    switch (record.kind)
    {
    case Wire::kHello: again = Wire::Hello(record.user, record.name); break;
    case Wire::kPeerJoined: again = Wire::PeerJoined(record.user, record.name); break;
    case Wire::kPeerLeft: again = Wire::PeerLeft(record.user, record.code); break;
    case Wire::kWelcome: again = Wire::Welcome(); break;
    case Wire::kRefused: again = Wire::Refused(record.code); break;
    case Wire::kSend:
    case Wire::kDeliver:
        Check(record.packet == data + Wire::kPacketHeader && record.packetSize == size - Wire::kPacketHeader);
        Check(record.packetSize <= Store::kMaxPacketSize);
        again.resize(Wire::kPacketHeader);
        Wire::WritePacketHeader(again.data(), record.kind, record.user, record.channel);
        again.insert(again.end(), record.packet, record.packet + record.packetSize);
        break;
    case Wire::kLobbyCreate:
        again = Wire::LobbyCreate(record.lobby, record.code, static_cast<uint8_t>(record.channel));
        break;
    case Wire::kLobbyJoin:
    case Wire::kLobbyLeave:
    case Wire::kLobbyGone: again = Wire::LobbyOnly(record.kind, record.lobby); break;
    case Wire::kLobbyJoinable:
    case Wire::kLobbyEnterAnswer: again = Wire::LobbyByte(record.kind, record.lobby, record.code); break;
    case Wire::kLobbyInvite:
    case Wire::kLobbyInvited: again = Wire::LobbyUser(record.kind, record.lobby, record.user); break;
    case Wire::kLobbyMemberChange: again = Wire::LobbyMemberChange(record.lobby, record.user, record.code); break;
    case Wire::kLobbyGameServer: again = Wire::LobbyGameServer(record.lobby, record.user); break;
    case Wire::kLobbySetData:
        Check(Store::LobbyTable::IsValidKey(record.key) && record.value.size() <= Store::kMaxLobbyValueLength);
        again = Wire::LobbySetData(record.lobby, record.key, record.value);
        break;
    case Wire::kLobbyChat:
    case Wire::kLobbyChatDeliver:
        Check(record.packetSize >= 1 && record.packetSize <= static_cast<uint32_t>(Store::kMaxLobbyChatSize));
        again = Wire::LobbyChat(record.kind, record.lobby, record.user, record.packet, record.packetSize);
        break;
    case Wire::kLobbySnapshot:
    {
        // The keys are kept in their order, so the record written again reads as the same lobby.
        uint64_t lobby = 0;
        Store::LobbyRecord read;
        Check(Wire::ParseLobbySnapshot(data, size, lobby, read) && lobby == record.lobby);
        Check(!read.members.empty() && static_cast<int32_t>(read.members.size()) <= read.maxMembers);
        uint64_t lobbyAgain = 0;
        Store::LobbyRecord readAgain;
        const std::vector<uint8_t> written = Wire::LobbySnapshot(lobby, read);
        Check(Wire::ParseLobbySnapshot(written.data(), written.size(), lobbyAgain, readAgain));
        Check(lobbyAgain == lobby && readAgain.owner == read.owner && readAgain.members == read.members &&
              readAgain.data == read.data && readAgain.type == read.type && readAgain.maxMembers == read.maxMembers &&
              readAgain.joinable == read.joinable && readAgain.gameServer == read.gameServer && written.size() == size);
        return 0;
    }
    default: return 0;
    }
    if (record.kind == Wire::kHello || record.kind == Wire::kPeerJoined)
        Check(Wire::IsValidName(record.name));
    if (record.kind >= Wire::kLobbyCreate)
        Check(record.lobby != 0);
    const bool carriesUser = record.kind < Wire::kLobbyCreate || record.kind == Wire::kLobbyInvite ||
                             record.kind == Wire::kLobbyInvited || record.kind == Wire::kLobbyMemberChange ||
                             record.kind == Wire::kLobbyChatDeliver;
    if (record.kind != Wire::kWelcome && record.kind != Wire::kRefused && carriesUser)
        Check(record.user != 0);
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
    return 0;
}
