// Fuzz target: the message receive loop with arbitrary packets from the expected peer and from a
// stranger, read a few per frame. Each input packet is one byte naming the sender (even: the
// peer), a little-endian 16-bit length and that many bytes (fewer at the input's end). Every
// packet handed to the dispatcher comes from the peer and holds at least its id's record.
// fuzz-link: game
#include "Source/Game/net/NetMessages.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Store::Init();
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId peer = Store::Offline()->CreateUser("peer");
    const Store::UserId stranger = Store::Offline()->CreateUser("stranger");
    const NetMessages::Layer layer =
        size > 0 && (data[0] & 1) ? NetMessages::Layer::Older : NetMessages::Layer::Current;
    size_t pos = size > 0 ? 1 : 0;
    int packets = 0;
    while (pos + 3 <= size)
    {
        const Store::UserId from = data[pos] % 2 == 0 ? peer : stranger;
        size_t length = data[pos + 1] | (data[pos + 2] << 8);
        pos += 3;
        if (length > size - pos)
            length = size - pos;
        Store::Backend()->SendP2PPacket(from, self, data + pos, static_cast<uint32_t>(length), Store::kSendReliable, 0);
        pos += length;
        ++packets;
    }
    int dispatched = 0;
    int read = 0;
    for (int frame = 0; frame < packets + 1; ++frame)
    {
        const NetMessages::ReceiveResult result = NetMessages::ReceiveLoop(
            layer, [peer](uint64_t sender) { return sender == peer; },
            [&](uint8_t id, const uint8_t* packet, uint32_t length, uint64_t sender) {
                Check(sender == peer);
                Check(length >= 1 && packet[0] == id);
                Check(NetMessages::MinLength(id, layer) > 0 && length >= NetMessages::MinLength(id, layer));
                // A handler may read every byte of its record.
                volatile uint8_t last = packet[length - 1];
                (void)last;
                ++dispatched;
            },
            3);
        Check(!result.readFailed);
        read += result.read;
        if (!result.budgetSpent)
            break;
    }
    Check(read == packets);
    Check(dispatched <= packets);
    Store::Shutdown();
    CoreServices::SetLog(nullptr);
    return 0;
}
