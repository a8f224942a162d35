// Fuzz target: one creature's saved record, at any save version the first two bytes pick, through a
// stream with a read window. What was read is saved in the newest layout; that reads back and saves
// again to the same bytes.
// fuzz-link: game
#include "Source/Game/creatures/Creature.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto creature = std::make_unique<Creature>();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = creature->LoadState(in);
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        creature->SaveState(first);
        first.Rewind();
        auto again = std::make_unique<Creature>();
        Check(again->LoadState(first));
        Check(again->GetWanderHome() == creature->GetWanderHome());
        Check(again->GetSkin() == creature->GetSkin());
        testsupport::MemoryByteStream second;
        again->SaveState(second);
        Check(second.Bytes() == first.Bytes());
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
