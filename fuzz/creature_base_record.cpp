// Fuzz target: the base part of a creature record (the movement fields, the path, the appearance
// groups, the idle bytes, the visited cells and the object's record) at any save version the first
// two bytes pick, through a stream with a read window. Every count is checked against what remains;
// what was read is saved in the newest layout, which reads back and saves again to the same bytes.
// fuzz-link: game
#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/CreatureRecordVersions.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

std::unique_ptr<AI> Make()
{
    auto creature = std::make_unique<AI>(String("goblin"));
    for (auto* list : {&creature->GetAttachGroups(), &creature->GetColourGroups(), &creature->GetShowHideGroups()})
    {
        Ref<AI::SkinGroup> group(new AI::SkinGroup());
        group->name = "hat";
        list->push_back(group);
    }
    return creature;
}

std::vector<uint8_t> Saved(AI& creature)
{
    testsupport::MemoryByteStream out;
    creature.SaveState(out);
    return out.Bytes();
}

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    std::unique_ptr<AI> creature = Make();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = creature->LoadState(in);
        // Each visited cell takes 8 bytes of the input; a loaded creature has no path.
        Check(creature->GetVisitedCells().size() * 8 <= size);
        Check(creature->GetPath()->GetPoints().empty());
    }
    if (read)
    {
        const std::vector<uint8_t> first = Saved(*creature);
        std::unique_ptr<AI> again = Make();
        testsupport::MemoryByteStream in(first);
        Check(again->LoadState(in));
        Check(Saved(*again) == first);
    }
    CoreServices::SetLog(nullptr);
    return 0;
}
