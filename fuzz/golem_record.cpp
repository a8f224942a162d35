// Fuzz target: the golem's record (its home cell from 413, then the creature's record) at the save
// version the first two bytes pick, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Golem.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Golem>(); }, [](const Golem&) {},
        [](const Golem& read, const Golem& again) { fuzzsupport::Check(again.GetHomeCell() == read.GetHomeCell()); });
    return 0;
}
