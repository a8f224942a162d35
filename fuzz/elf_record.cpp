// Fuzz target: an elf's record (hold, slave, whip, home and guard fields, then the creature), at any
// save version the first two bytes pick, through a stream with a read window. What was read saves,
// reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Elfs.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Elfs>(); }, [](Elfs&) {},
        [](Elfs& read, Elfs& again) {
            Check(read.GetHoldCell() == again.GetHoldCell() && read.GetHomeCell() == again.GetHomeCell() &&
                  read.GetGuardPoint() == again.GetGuardPoint() && read.GetGuardRadius() == again.GetGuardRadius() &&
                  read.GetSlaveId() == again.GetSlaveId() && read.IsHeld() == again.IsHeld());
        });
    return 0;
}
