// Fuzz target: the combat record of a creature (the given-up and flee lists, the target's id, the
// candidate count, the attackable record, then the creature record), at any save version the first
// two bytes pick, through a stream with a read window. What was read is saved in the newest
// layout; that reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzzsupport::Check;
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    {
        auto creature = std::make_unique<Battle>();
        bool read;
        {
            FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
            fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
            read = creature->LoadState(in);
        }
        if (read)
        {
            // A target id that names nothing is dropped by the first cycle.
            creature->ResetBattle();
            Check(creature->GetAttackTarget() == nullptr);
            testsupport::MemoryByteStream first;
            creature->SaveState(first);
            first.Rewind();
            auto again = std::make_unique<Battle>();
            Check(again->LoadState(first));
            Check(again->GetFleeList().size() == creature->GetFleeList().size());
            Check(again->GetCandidateCount() == creature->GetCandidateCount());
            testsupport::MemoryByteStream second;
            again->SaveState(second);
            Check(second.Bytes() == first.Bytes());
        }
    }
    EnemyManager::ReleaseInstance();
    CoreServices::SetLog(nullptr);
    return 0;
}
