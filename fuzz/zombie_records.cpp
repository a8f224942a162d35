// Fuzz target: the zombies' "spawn" element and the night spawner's saved state, or a zombie's
// record, as the first byte modulo 2 picks (0, 1). The spawn path: the next byte picks the save
// version the state is read at (one of each layout), the text up to the next zero byte is the spawn
// element's document, the rest the state; a state that is read saves, reads back at the current
// version and saves again to the same bytes. The record path: the record at any save version the
// next two bytes pick, read, saved, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/races/ZombieSpawner.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "fuzz/support/RecordRoundTrip.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <cstdint>
#include <memory>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {87,
                             88,
                             188,
                             198,
                             240,
                             SaveVersion::kZombieRecordsMissing,
                             SaveVersion::kZombieRecords - 1,
                             SaveVersion::kZombieRecords,
                             SaveVersion::kCurrent};

void SpawnState(const uint8_t* data, size_t size)
{
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kVersions);
    ZombieSpawner::Reset();
    TiXmlDocument document;
    document.Parse(input.element.c_str());
    ZombieSpawner::LoadParams(document.RootElement());
    Check(ZombieSpawner::GetState().period >= ZombieSpawner::kMinimumPeriod || document.RootElement() == nullptr);
    bool read = false;
    {
        FileUtils::LoadVersionScope scope(input.version);
        testsupport::MemoryByteStream in(input.record);
        read = ZombieSpawner::Load(in);
    }
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(ZombieSpawner::Save(first));
        first.Rewind();
        ZombieSpawner::Reset();
        Check(ZombieSpawner::Load(first));
        testsupport::MemoryByteStream second;
        Check(ZombieSpawner::Save(second));
        Check(second.Bytes() == first.Bytes());
    }
    ZombieSpawner::Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size < 2)
        return 0;
    if (data[0] % 2 == 0)
    {
        SpawnState(data + 1, size - 1);
        return 0;
    }
    fuzzsupport::RecordRoundTrip(
        data + 1, size - 1, [] { return std::make_unique<Zombie>(); }, [](Zombie&) {},
        [](Zombie& read, Zombie& again) {
            Check(read.GetColourA() == again.GetColourA() && read.GetColourB() == again.GetColourB());
        });
    return 0;
}
