// Fuzz target: the highland waves' behaviour record (the enabled byte, the state, the countdown and
// its length, the growth and the last wave's size) at any save version the first two bytes pick,
// through a stream with a read window. What was read is saved, read back and saved again to the
// same bytes.
// fuzz-link: game
#include "Source/Game/creatures/HighlandMonstersWaveBehaviour.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    HighlandMonstersWaveBehaviour waves;
    waves.Awake();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = waves.LoadState(in);
    }
    if (read)
    {
        Check(waves.GetState() >= HighlandMonstersWaveBehaviour::kWaiting &&
              waves.GetState() <= HighlandMonstersWaveBehaviour::kWave);
        testsupport::MemoryByteStream first;
        waves.SaveState(first);
        first.Rewind();
        HighlandMonstersWaveBehaviour again;
        again.Awake();
        Check(again.LoadState(first));
        testsupport::MemoryByteStream second;
        again.SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
