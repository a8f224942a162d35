// Fuzz target: the spider's record (the level in files above 275, the skin level in files above 277, the marker, then the creature's record) at any save version the first two bytes pick, through a stream with a read
// window. What was read is saved in the newest layout, which reads back and saves again to the same
// bytes.
// fuzz-link: game
#include "Source/Game/races/Spider.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordRoundTrip.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::RecordRoundTrip(
        data, size, [] { return std::make_unique<Spider>(); }, [](const Spider&) {},
        [](const Spider& read, const Spider& again) {
            fuzzsupport::Check(read.GetLevel() >= Spider::kMinLevel && read.GetLevel() <= Spider::kMaxLevel);
            fuzzsupport::Check(again.GetLevel() == read.GetLevel());
            fuzzsupport::Check(again.GetSkinLevel() == read.GetSkinLevel());
        });
    return 0;
}
