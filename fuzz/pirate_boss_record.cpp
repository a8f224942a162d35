// Fuzz target: the pirate captain's record (the scaled byte where the file's version holds it, then
// the mob's record) at any save version the first two bytes pick, through a stream with a read
// window. What was read is saved in the newest layout, which reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/PirateBoss.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<PirateBoss>(); }, [](const PirateBoss&) {},
        [](const PirateBoss& read, const PirateBoss& again) {
            fuzzsupport::Check(again.IsScaled() == read.IsScaled());
        });
    return 0;
}
