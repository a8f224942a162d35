// Fuzz target: the ghosts' "ghost" spawn element and their saved spawner state. The first byte
// picks the save version the state is read at (one of each layout), the text up to the next zero
// byte is the element's document, the rest the state. A state that is read saves, reads back at
// the current version and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/Ghost.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {84, SaveVersion::kGhostSpawnStateMissing, SaveVersion::kGhostSpawnState - 1,
                             SaveVersion::kGhostSpawnState, SaveVersion::kCurrent};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size == 0)
        return 0;
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kVersions);

    Ghost::ResetSpawner();
    TiXmlDocument document;
    document.Parse(input.element.c_str());
    Ghost::LoadSpawnParams(document.RootElement());
    // Reading the element disarms the spawner.
    Check(!Ghost::IsSpawnerActive() && Ghost::GetSpawnTimer() == 0.0f);

    bool read = false;
    {
        FileUtils::LoadVersionScope scope(input.version);
        testsupport::MemoryByteStream in(input.record);
        read = Ghost::LoadSpawnState(in);
    }
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(Ghost::SaveSpawnState(first));
        first.Rewind();
        Ghost::ResetSpawner();
        Check(Ghost::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(Ghost::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    Ghost::ResetSpawner();
    return 0;
}
