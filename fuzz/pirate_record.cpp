// Fuzz target: the pirate's record (the mob's record, then the doomed byte) at any save version
// the first two bytes pick, through a stream with a read window. What was read is saved in the
// newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Pirate.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
std::vector<uint8_t> Saved(Pirate& pirate)
{
    testsupport::MemoryByteStream out;
    pirate.SaveState(out);
    return out.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto pirate = std::make_unique<Pirate>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = pirate->LoadState(in);
    }
    if (read)
    {
        const std::vector<uint8_t> first = Saved(*pirate);
        auto again = std::make_unique<Pirate>();
        testsupport::MemoryByteStream in(first);
        Check(again->LoadState(in));
        Check(again->IsDoomed() == pirate->IsDoomed());
        Check(Saved(*again) == first);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
