// Fuzz target: the records of a game object's components as a save holds them, read at any save version
// the first two bytes pick, through a stream with a read window: a Transform record, then a network
// identity, then a behaviour's enabled byte. What was read whole is written again and read back the
// same.
// fuzz-link: game
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using fuzzsupport::Check;

// Each version on either side of a gate of these records.

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    const FileUtils::LoadVersionScope version(fuzzsupport::RecordVersion(data, size));
    fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);

    Transform transform;
    BaseIdentifierItem identity(0);
    GameBehaviour behaviour;
    const bool read = transform.LoadState(in) && identity.LoadState(in) && behaviour.LoadState(in);
    Check(transform.GetRotation() == transform.GetRotation() || std::isnan(transform.GetRotation()));
    if (read)
    {
        // The writer always writes the newest form; read back at that version it gives the same.
        const FileUtils::LoadVersionScope newest(SaveVersion::kCurrent);
        testsupport::MemoryByteStream out;
        transform.SaveState(out);
        identity.SaveState(out);
        behaviour.SaveState(out);
        out.Rewind();
        Transform again;
        BaseIdentifierItem identityAgain(0);
        GameBehaviour behaviourAgain;
        Check(again.LoadState(out) && identityAgain.LoadState(out) && behaviourAgain.LoadState(out));
        Check(again.GetId() == transform.GetId());
        Check(SameFloat(again.GetLocalPosition().x, transform.GetLocalPosition().x));
        Check(SameFloat(again.GetLocalPosition().y, transform.GetLocalPosition().y));
        Check(again.GetLocalCell() == transform.GetLocalCell());
        Check(SameFloat(again.GetRotation(), transform.GetRotation()));
        Check(again.IsRelative() == transform.IsRelative());
        Check(identityAgain.GetIdentifier() == identity.GetIdentifier());
        Check(identityAgain.GetFlag() == identity.GetFlag());
        Check(behaviourAgain.IsEnabled() == behaviour.IsEnabled());
    }
    return 0;
}
