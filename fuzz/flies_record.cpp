// Fuzz target: the flies' record (the home centre in the files that hold it, then the creature's
// record) at the save version the first two bytes pick, read back and saved again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/Flyes.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Flyes>(); }, [](const Flyes&) {},
        [](const Flyes& read, const Flyes& again) {
            fuzzsupport::Check(again.GetHomeCentre() == read.GetHomeCentre());
        });
    return 0;
}
