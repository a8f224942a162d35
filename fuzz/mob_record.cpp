// Fuzz target: a behaviour-based mob's record (health, maximum health, the kind, then the creature
// object's record with the kind, the object's record and the health) at any save version the first
// two bytes pick, through a stream with a read window. What was read is saved in the newest layout,
// which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/MobGameObject.h"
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
std::vector<uint8_t> Saved(MobGameObject& mob)
{
    testsupport::MemoryByteStream out;
    mob.SaveState(out);
    return out.Bytes();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto mob = std::make_unique<MobGameObject>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = mob->LoadState(in);
    }
    if (read)
    {
        const std::vector<uint8_t> first = Saved(*mob);
        auto again = std::make_unique<MobGameObject>();
        testsupport::MemoryByteStream in(first);
        Check(again->LoadState(in));
        Check(again->GetCreatureName() == mob->GetCreatureName());
        Check(Saved(*again) == first);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
