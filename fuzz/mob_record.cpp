// Fuzz target: a behaviour-based mob's record (health, maximum health, the kind, then the creature
// object's record with the kind, the object's record and the health) at one of the save versions
// that gate it or the object record beneath it (picked by the first byte). What was read is saved
// in the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/MobGameObject.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/ObjectRecordVersions.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
int MobRecordVersion(uint8_t selector)
{
    const int own[] = {SaveVersion::kCreatureObjectHealth - 1, SaveVersion::kCreatureObjectHealth,
                       SaveVersion::kMobMaxHealth - 1, SaveVersion::kMobMaxHealth};
    const size_t ownCount = sizeof own / sizeof own[0];
    if (selector % 2 == 0)
        return own[(selector / 2) % ownCount];
    return fuzzsupport::ObjectRecordVersion(static_cast<uint8_t>(selector / 2));
}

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
    if (size < 1)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto mob = std::make_unique<MobGameObject>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(MobRecordVersion(data[0]));
        testsupport::MemoryByteStream in(std::vector<uint8_t>(data + 1, data + size));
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
