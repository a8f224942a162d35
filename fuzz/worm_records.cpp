// Fuzz target: the giant worms' "spawn" element and the spawner's saved state, or a worm's record,
// as the first byte modulo 2 picks (0, 1). The spawn path: the next byte picks the save version the
// state is read at (one of each layout), the text up to the next zero byte is the spawn element's
// document, the rest the state; a state that is read saves, reads back at the current version and
// saves again to the same bytes. The record path: the record at any save version the next two
// bytes pick, read, saved, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Worm.h"
#include "Source/Game/races/WormSpawner.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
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

constexpr int kVersions[] = {100, SaveVersion::kWormSpawnStateMissing, SaveVersion::kWormSpawnState - 1,
                             SaveVersion::kWormSpawnState, SaveVersion::kCurrent};

void SpawnState(const uint8_t* data, size_t size)
{
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kVersions);
    WormSpawner::Reset();
    TiXmlDocument document;
    document.Parse(input.element.c_str());
    WormSpawner::LoadParams(document.RootElement());
    // Reading the element clears the cooldown.
    Check(WormSpawner::GetState().cooldown == 0.0f && WormSpawner::GetState().reserved == 0);
    bool read = false;
    {
        FileUtils::LoadVersionScope scope(input.version);
        testsupport::MemoryByteStream in(input.record);
        read = WormSpawner::Load(in);
    }
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(WormSpawner::Save(first));
        first.Rewind();
        WormSpawner::Reset();
        Check(WormSpawner::Load(first));
        testsupport::MemoryByteStream second;
        Check(WormSpawner::Save(second));
        Check(second.Bytes() == first.Bytes());
    }
    WormSpawner::Reset();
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
        data + 1, size - 1, [] { return std::make_unique<Worm>(); }, [](Worm&) {},
        [](Worm& read, Worm& again) {
            Check(read.GetDirection() == again.GetDirection() && read.GetDistance() == again.GetDistance() &&
                  read.GetTravelled() == again.GetTravelled() && read.GetLastCell() == again.GetLastCell());
        });
    return 0;
}
