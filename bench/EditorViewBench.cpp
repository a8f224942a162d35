// The world editor's rooms view on an engine that draws nothing: a frame of a world of 200 by 200
// cells with 50 areas and Shift held (the counter gives the allocations of a steady frame, from
// the label texts only); the editor's whole frame (its update with the menu bar, the view and the
// GUI rendered) with a world of 500 by 500 cells; and a stroke of 2,000 cells among 500 placed
// entities, recorded and undone.
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "Tarnex/src/Event/EngineEvent.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "framework/engInput.h"
#include "framework/engXml.h"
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

void EditorFrame(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    ImmediateGui::Setup();
    Ref<WorldEditor> editor(new WorldEditor());
    editor->world = new World();
    World& world = *editor->world;
    world.SetEditorWorld(true);
    CurrentWorld = &world;
    world.Resize(500, 500);
    world.SetScreenSize(1280, 720);
    editor->screen = WorldEditor::kRoomsScreen;
    const auto frame = [&]() {
        ImmediateGui::NewFrame(1.0f / 60.0f, vec2i(400, 300), false, false, false, vec2i(1280, 720));
        editor->Frame(1.0f / 60.0f);
        ImmediateGui::EndFrame();
        editor->DrawPreview();
        ImmediateGui::Render();
    };
    for (int i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
    editor = nullptr;
    ImmediateGui::Shutdown();
    engSetEngine(nullptr);
}
BENCHMARK(EditorFrame)->Unit(benchmark::kMicrosecond);

void StrokeRecordedAndUndone(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    Ref<WorldEditor> editor(new WorldEditor());
    editor->world = new World();
    World& world = *editor->world;
    world.SetEditorWorld(true);
    CurrentWorld = &world;
    engine.files[u"data/voduv_resources.xml"] = "<resources/>";
    engine.files[u"data/items.xml"] = R"(<items><item name="crate"/></items>)";
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.LoadItems(String("data/items.xml"));
    world.Resize(200, 200);
    Item* crate = world.GetItems().empty() ? nullptr : world.GetItems().front().Get();
    for (int32_t i = 0; i < 500; ++i)
        world.CreateItemEntity(crate, CellPos{i % 200, i / 200 * 4}, nullptr, -1);
    engXml document;
    document.Parse(R"(<block name="dirt"/>)");
    BlockType brush;
    brush.LoadFromXml(document.GetRoot(), &world, nullptr);
    editor->brushBlock = &brush;
    editor->screen = WorldEditor::kRoomsScreen;
    const int32_t cell = world.GetCellSize();
    for (auto _ : state)
    {
        // 2,000 cells: ten rows of 200, painted by one stroke.
        editor->OnPointer(Tarnex::kPointerLeftDown, cell / 2, cell / 2);
        for (int32_t i = 1; i < 2000; ++i)
        {
            const int32_t x = i % 200, y = i / 200;
            editor->OnPointer(Tarnex::kPointerDrag, x * cell + cell / 2, y * cell + cell / 2);
        }
        editor->OnPointer(Tarnex::kPointerLeftUp, cell / 2, cell / 2);
        editor->Undo();
    }
    state.counters["entities"] = static_cast<double>(world.GetItemEntities().size());
    editor->brushBlock = nullptr;
    editor = nullptr;
    engSetEngine(nullptr);
}
BENCHMARK(StrokeRecordedAndUndone)->Unit(benchmark::kMillisecond);
} // namespace
