// Fuzz target: a blackboard's saved record (count, then per entry its name, the 17-byte value and
// its text). What was read is saved, read back into a fresh blackboard and saved again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/ai/Blackboard.h"
#include "core/CoreServices.h"
#include "fuzz/support/FuzzCheck.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    Blackboard board;
    testsupport::MemoryByteStream in(std::vector<uint8_t>(data, data + size));
    if (board.LoadState(in))
    {
        // An entry needs at least its name's length word and the 17 value bytes.
        Check(board.GetEntries().size() * 21 <= size);
        testsupport::MemoryByteStream first;
        board.SaveState(first);
        first.Rewind();
        Blackboard again;
        Check(again.LoadState(first));
        testsupport::MemoryByteStream second;
        again.SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
