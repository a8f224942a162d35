// A frame of the world editor's rooms view: a world of 200 by 200 cells with 50 areas, Shift held
// (every area drawn with its strips and labels, one of them hovered with the segment buttons), on
// an engine that draws nothing. The counter gives the allocations of a steady frame, which come
// from the label texts only.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engInput.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
void RoomsViewFrame(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    Ref<WorldEditor> editor(new WorldEditor());
    editor->world = new World();
    World& world = *editor->world;
    world.SetEditorWorld(true);
    CurrentWorld = &world;
    world.Resize(200, 200);
    world.SetScreenSize(1280, 720);
    for (int32_t i = 0; i < 50; ++i)
    {
        RegionMark area;
        area.x = (i % 10) * 18 + 1;
        area.y = (i / 10) * 30 + 2;
        area.width = 12;
        area.height = 8;
        area.repeatMin = 1;
        area.repeatMax = 3;
        area.group = i % 4 - 1;
        area.colour = Color3i(40 + i * 4, 200 - i * 3, 90);
        world.GetRegionMarks().push_back(area);
    }
    editor->screen = WorldEditor::kRoomsScreen;
    editor->hoveredArea = 7;
    engInput::Instance()->shift = 1;
    editor->DrawPreview();
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::ThreadAllocationCount();
        editor->DrawPreview();
        allocations = benchsupport::ThreadAllocationCount() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    engInput::Instance()->shift = 0;
    editor = nullptr;
    engSetEngine(nullptr);
}
BENCHMARK(RoomsViewFrame)->Unit(benchmark::kMicrosecond);
} // namespace
