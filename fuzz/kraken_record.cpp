// Fuzz target: the kraken's record (the creature object's record with the kind, the object's record
// and the health, then the awake byte) at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout, which reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Kraken.h"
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
std::vector<uint8_t> Saved(Kraken& kraken)
{
    testsupport::MemoryByteStream out;
    kraken.SaveState(out);
    return out.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto kraken = std::make_unique<Kraken>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = kraken->LoadState(in);
    }
    if (read)
    {
        const std::vector<uint8_t> first = Saved(*kraken);
        auto again = std::make_unique<Kraken>();
        testsupport::MemoryByteStream in(first);
        Check(again->LoadState(in));
        Check(again->IsAwake() == kraken->IsAwake());
        Check(Saved(*again) == first);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
