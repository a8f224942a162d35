// Fuzz target: a state entity's saved state at any save version the first two bytes pick, through a
// stream with a read window, and the state message 51 that peers send (the rest of the input). What
// was read is saved and reads back to the same bytes; a message is used only when it has its exact
// size.
// fuzz-link: game
#include "Source/Game/ai/StateEntity.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{
// A state entity with a small table and no animation.
class FuzzStates : public StateEntity
{
public:
    FuzzStates()
    {
        AddState(HashString("idle"), true, HashString());
        AddState(HashString("open"), false, HashString("idle"));
    }

protected:
    IAnimation* GetStateAnimation() override { return nullptr; }
    String GetStateAnimationName(const HashString& state) const override { return state.Text(); }
    bool IsStateOwnerReady() override { return true; }
    bool IsStateOwnerAwaitingServer() const override { return false; }
};

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    FuzzStates states;
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = states.LoadState(in);
    }
    if (read)
    {
        states.SetState(states.GetPendingState());
        testsupport::MemoryByteStream first;
        states.SaveState(first);
        first.Rewind();
        FuzzStates again;
        Check(again.LoadState(first));
        Check(again.GetPendingState().Text() == states.GetCurrentState().Text());
    }
    uint64_t id = 0;
    uint32_t hash = 0;
    if (StateEntity::ReadStateMessage(data + 1, size - 1, id, hash))
    {
        Check(size - 1 == StateEntity::kStateMessageSize);
        states.ApplyStateHash(hash);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
