// Fuzz target: the skeletons' "spawn" element and their saved spawn state, a skeleton's record, or
// the scorpion sphinx's record, as the first byte modulo 3 picks (0, 1, 2). The spawn path: the next
// byte picks the save version the state is read at (one of each layout), the text up to the next
// zero byte is the spawn element's document, the rest the state; a state that is read saves, reads
// back at the current version and saves again to the same bytes. The record paths: the record at any
// save version the next two bytes pick, read, saved, read back and saved again to the same bytes.
// fuzz-link: game
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/ScorpioSphinx.h"
#include "Source/Game/races/SkeletonCreature.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "fuzz/support/RecordRoundTrip.h"
#include "tests/support/MemoryByteStream.h"

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;

constexpr int kVersions[] = {27,
                             28,
                             413,
                             SaveVersion::kSkeletonRecordsMissing,
                             SaveVersion::kSkeletonRecords - 1,
                             SaveVersion::kSkeletonRecords,
                             SaveVersion::kCurrent};

void SpawnState(const uint8_t* data, size_t size)
{
    const fuzzsupport::SpawnStateInput input = fuzzsupport::SplitSpawnStateInput(data, size, kVersions);
    SkeletonCreature::ResetSpecies();
    TiXmlDocument document;
    document.Parse(input.element.c_str());
    SkeletonCreature::LoadSpawnParams(document.RootElement());
    bool read = false;
    {
        FileUtils::LoadVersionScope scope(input.version);
        testsupport::MemoryByteStream in(input.record);
        read = SkeletonCreature::LoadSpawnState(in);
    }
    if (read)
    {
        FileUtils::LoadVersionScope scope(SaveVersion::kCurrent);
        testsupport::MemoryByteStream first;
        Check(SkeletonCreature::SaveSpawnState(first));
        first.Rewind();
        SkeletonCreature::ResetSpecies();
        Check(SkeletonCreature::LoadSpawnState(first));
        testsupport::MemoryByteStream second;
        Check(SkeletonCreature::SaveSpawnState(second));
        Check(second.Bytes() == first.Bytes());
    }
    SkeletonCreature::ResetSpecies();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_quiet = (CoreServices::SetLog(&fuzzsupport::QuietLog), true);
    (void)s_quiet;
    if (size < 2)
        return 0;
    if (data[0] % 3 == 0)
    {
        SpawnState(data + 1, size - 1);
        return 0;
    }
    if (data[0] % 3 == 2)
    {
        fuzzsupport::RecordRoundTrip(
            data + 1, size - 1, [] { return std::make_unique<ScorpioSphinx>(); }, [](ScorpioSphinx&) {},
            [](ScorpioSphinx& read, ScorpioSphinx& again) {
                Check(read.IsStarted() == again.IsStarted() && read.GetHits() == again.GetHits());
            });
        return 0;
    }
    fuzzsupport::RecordRoundTrip(
        data + 1, size - 1, [] { return std::make_unique<SkeletonCreature>(); }, [](SkeletonCreature&) {},
        [](SkeletonCreature& read, SkeletonCreature& again) {
            Check(read.IsStatic() == again.IsStatic() && read.GetHomeCell() == again.GetHomeCell() &&
                  read.GetTargetPoint() == again.GetTargetPoint() &&
                  read.GetMoveAnimation() == again.GetMoveAnimation() && read.GetBonesBuilt() == again.GetBonesBuilt());
        });
    return 0;
}
