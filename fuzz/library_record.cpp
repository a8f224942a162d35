// Fuzz target: a library's record (the behaviour's record, a count n and n technology counts, of
// which the library keeps four), read at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout; that reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/buildings/LibraryBehaviour.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<LibraryBehaviour>(); }, [](const LibraryBehaviour&) {},
        [](const LibraryBehaviour& library, const LibraryBehaviour& again) {
            Check(again.GetCounts() == library.GetCounts());
        });
    return 0;
}
