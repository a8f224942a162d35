// Fuzz target: the saved list of timed world tasks (count, then per task its type name and its own
// record) at any save version the first two bytes pick, through a stream with a read window. A list
// that reads is saved, read back into a fresh manager and saved again to the same bytes; a refused
// list keeps only whole tasks. The tasks read into a small world name only cells of its grid.
// fuzz-link: game
#include "Source/Game/ai/BurnLightTask.h"
#include "Source/Game/ai/TaskManager.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "fuzz/support/CellMessageFuzz.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/RecordInput.h"
#include "tests/support/MemoryByteStream.h"

#include <cstdint>
#include <vector>

namespace
{

using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < fuzzsupport::kVersionBytes)
        return 0;
    World* world = &cellmessagefuzz::SmallWorld();
    CurrentWorld = world;
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    // The manager is the program's one instance; a new one replaces the one before.
    TaskManager& tasks = *new TaskManager();
    bool read;
    {
        FileUtils::LoadVersionScope scope(fuzzsupport::RecordVersion(data, size));
        fuzzsupport::WindowStream in(data + fuzzsupport::kVersionBytes, size - fuzzsupport::kVersionBytes);
        read = tasks.Load(in);
        // Every task read needs its type name and at least one byte of its own record.
        Check(tasks.GetTasks().size() * 6 <= size);
        for (const auto& task : tasks.GetTasks())
            if (const auto* burn = dynamic_cast<const BurnLightTask*>(task.Get()))
                Check(world->IsInside(burn->cell.x, burn->cell.y));
    }
    if (read)
    {
        testsupport::MemoryByteStream first;
        Check(tasks.Save(first));
        first.Rewind();
        const size_t count = tasks.GetTasks().size();
        TaskManager& again = *new TaskManager();
        Check(again.Load(first));
        Check(again.GetTasks().size() == count);
        testsupport::MemoryByteStream second;
        Check(again.Save(second));
        Check(second.Bytes() == first.Bytes());
    }
    TaskManager::ReleaseInstance();
    CurrentWorld = nullptr;
    CoreServices::SetLog(nullptr);
    return 0;
}
