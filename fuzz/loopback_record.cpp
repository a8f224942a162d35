// Fuzz target: a record of the loopback store as a game or its broker receives it. A record that
// reads holds every field of its kind, a user other than 0, a name a hello may carry and a packet
// no longer than the store carries; written again it gives the same bytes.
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
    default: Check(false);
    }
    if (record.kind == Wire::kHello || record.kind == Wire::kPeerJoined)
        Check(Wire::IsValidName(record.name));
    if (record.kind != Wire::kWelcome && record.kind != Wire::kRefused)
        Check(record.user != 0);
    Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
    return 0;
}
