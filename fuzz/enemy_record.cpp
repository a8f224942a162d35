// Fuzz target: the attackable record (the identity record, the owner player and the removed byte)
// read at any save version the first two bytes pick. What was read is saved; that reads back and
// saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameObject.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

namespace
{
class Attackable final : public GameObject, public IEnemyBase
{
public:
    Attackable() : GameObject(true, false) { SetIdentity(new BaseIdentifierItem(0)); }
    bool LoadState(IByteStream& stream) override { return LoadEnemyState(stream); }
    void SaveState(IByteStream& stream) override { SaveEnemyState(stream); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Attackable>(); }, [](const Attackable&) {},
        [](const Attackable& read, const Attackable& again) {
            Check(again.GetNetworkId() == read.GetNetworkId());
            Check(again.GetOwnerPlayerIndex() == read.GetOwnerPlayerIndex());
            Check(again.IsOutOfPlay() == read.IsOutOfPlay());
        });
    return 0;
}
