// Fuzz target: a peer's parameter message (58) read and applied to an object with parameters. A
// message that reads names a known parameter and an owner kind of 0 or 1; one applied to the
// object it names leaves the value there unless an unsent local change keeps its own.
// fuzz-link: game
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>

namespace
{
struct Owner : BaseIdentifierItem, NetworkParamsManager
{
    explicit Owner(uint64_t id) : BaseIdentifierItem(id), NetworkParamsManager(this, 1) {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetParamMessage message;
    if (!NetParamMessage::Read(data, size, message))
        return 0;
    fuzzsupport::Check(size >= NetParamMessage::kSize && IsKnownNetParam(message.paramId));
    fuzzsupport::Check(message.ownerKind == 0 || message.ownerKind == 1);
    Owner owner(message.owner);
    fuzzsupport::Check(owner.ApplyMessage(data, size));
    NetParamValue value;
    fuzzsupport::Check(owner.PopChangedParam(message.paramId, value) && value == message.value);
    // What was read writes back to the same bytes.
    const NetMessages::Buffer again = message.Build();
    NetParamMessage reread;
    fuzzsupport::Check(NetParamMessage::Read(again.data(), again.size, reread) && reread.value == message.value);
    return 0;
}
