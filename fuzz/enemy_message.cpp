// Fuzz target: a peer's record for an attackable object (text message 49, net state 50, any other
// id). A record is used only whole: the text ends inside it and the state is 50 bytes.
// fuzz-link: game
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
class Attackable final : public GameObject, public IEnemyBase, public MsgExchange
{
public:
    Attackable() : GameObject(true, false) {}
    void Post(const String& message) override { posted = std::strlen(message.c_str()) + 1; }
    bool ReadNetState(const uint8_t* data, size_t size) override
    {
        stateSize = size;
        return data != nullptr;
    }
    size_t posted = 0;
    size_t stateSize = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    Attackable object;
    const bool handled = object.HandleNetMessage(data, size);
    if (!handled)
        Check(object.posted == 0 && object.stateSize == 0);
    if (object.posted > 0)
        Check(size >= 9 && object.posted <= size - 9);
    if (object.stateSize > 0)
        Check(object.stateSize == IEnemyBase::kNetStateBytes && size >= IEnemyBase::kNetStateMessageSize);
    return 0;
}
