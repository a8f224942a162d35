// Fuzz target: the sheep's record (the stage above 190, the stage clock above 196, neither in this
// project's files written before the sheep had its record, then the creature's record) at the save
// version the first two bytes pick, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Sheep.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Sheep>(nullptr, String()); }, [](const Sheep&) {},
        [](const Sheep& read, const Sheep& again) {
            fuzzsupport::Check(again.GetGrowingStage() == read.GetGrowingStage());
            fuzzsupport::Check(again.GetShownStage() == read.GetShownStage());
        });
    return 0;
}
