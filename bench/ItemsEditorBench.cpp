// The items editor on the shipped data (content/, held in memory): loading the game's own
// package into records with their pictures and English texts (goal under 200 ms); saving it with
// every record marked changed, so that every skin, block and item element is rewritten (goal under
// 300 ms); one steady frame of the item list, whose counter gives its allocations (goal 0); and a
// frame of the window's columns with a wall item selected, its recipe, skin and block previews
// shown (goal under 4 ms).
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/Utf8.h"
#include "framework/engBaseObject.h"
#include "framework/engImage.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
// Every file of content/ under its path and its lower-cased path (the engine asks either).
void LoadContent(PictureFileEngine& engine)
{
    const std::filesystem::path root = std::filesystem::path(QM_SOURCE_DIR) / "content";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string name = std::filesystem::relative(entry.path(), root).generic_string();
        engine.files[Utf8ToWideString(name)] = bytes;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        engine.files[Utf8ToWideString(name)] = std::move(bytes);
    }
}

// The editor's documents and records dropped, as the window's revert does.
void Empty(WorldEditor& editor)
{
    editor.RevertItems();
    editor.GetItemsWindow().reselect = false;
}

void ItemRecordsLoad(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    WorldEditor::SetOpenMod("");
    Ref<WorldEditor> editor(new WorldEditor());
    editor->LoadPropertySchemas();
    for (auto _ : state)
    {
        editor->LoadItemRecords();
        benchmark::DoNotOptimize(editor->resources.data());
        state.PauseTiming();
        state.counters["records"] = static_cast<double>(editor->resources.size());
        Empty(*editor);
        state.ResumeTiming();
    }
    editor = nullptr;
    engSetEngine(nullptr);
}
BENCHMARK(ItemRecordsLoad)->Unit(benchmark::kMillisecond);

void ItemsSave(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    WorldEditor::SetOpenMod("");
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qm_items_save_bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    Ref<WorldEditor> editor(new WorldEditor());
    editor->LoadPropertySchemas();
    editor->LoadItemRecords();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (WorldEditor::ResourceData& record : editor->resources)
            record.changed = true;
        state.ResumeTiming();
        editor->SaveItems();
    }
    state.counters["records"] = static_cast<double>(editor->resources.size());
    editor = nullptr;
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    engSetEngine(nullptr);
}
BENCHMARK(ItemsSave)->Unit(benchmark::kMillisecond);

void ItemListFrame(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    WorldEditor::SetOpenMod("");
    ImmediateGui::Setup();
    Ref<WorldEditor> editor(new WorldEditor());
    editor->LoadPropertySchemas();
    editor->LoadItemRecords();
    const auto frame = [&]() {
        ImmediateGui::NewFrame(0.016f, vec2i(5, 5), false, false, false, vec2i(1280, 800));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("list", nullptr, ImGuiWindowFlags_NoTitleBar);
        editor->DrawItemList();
        ImGui::End();
        ImmediateGui::EndFrame();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::ThreadAllocationCount();
        frame();
        allocations = benchsupport::ThreadAllocationCount() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["records"] = static_cast<double>(editor->resources.size());
    editor = nullptr;
    ImmediateGui::Shutdown();
    engSetEngine(nullptr);
}
BENCHMARK(ItemListFrame)->Unit(benchmark::kMicrosecond);

// The selected item's head and one tab, for an item of each category with its first tab shown.
void ItemPanelsFrame(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    WorldEditor::SetOpenMod("");
    ImmediateGui::Setup();
    Ref<WorldEditor> editor(new WorldEditor());
    editor->LoadPropertySchemas();
    editor->LoadItemRecords();
    editor->selectedResource = &editor->resources[static_cast<size_t>(state.range(0)) % editor->resources.size()];
    const bool block = state.range(1) != 0;
    const auto frame = [&]() {
        ImmediateGui::NewFrame(0.016f, vec2i(5, 5), false, false, false, vec2i(1600, 900));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 900));
        ImGui::Begin("panels", nullptr, ImGuiWindowFlags_NoTitleBar);
        editor->DrawItemProperties();
        if (block)
            editor->DrawBuildingBlockProperties();
        else
            editor->DrawClassProperties();
        ImGui::End();
        ImmediateGui::EndFrame();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::ThreadAllocationCount();
        frame();
        allocations = benchsupport::ThreadAllocationCount() - before;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    editor = nullptr;
    ImmediateGui::Shutdown();
    engSetEngine(nullptr);
}
BENCHMARK(ItemPanelsFrame)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({6, 0})
    ->Args({6, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMicrosecond);

// The list, the recipe with both previews, the head and the building-block tab, with the first
// wall item selected and given an equip type and skin file so that the dwarves are shown too.
void ItemsEditorWallFrame(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    WorldEditor::SetOpenMod("");
    ImmediateGui::Setup();
    Ref<WorldEditor> editor(new WorldEditor());
    editor->LoadPropertySchemas();
    editor->LoadItemRecords();
    // The first item building a block, drawn as a wall with the shipped stone wall tileset.
    const auto wall =
        std::find_if(editor->resources.begin(), editor->resources.end(),
                     [](const WorldEditor::ResourceData& r) { return r.blockPart.blockElement.IsValid(); });
    if (wall == editor->resources.end())
    {
        state.SkipWithError("no item builds a block in the shipped data");
        return;
    }
    wall->blockPart.text1 = "wall";
    wall->blockPart.flag0 = false;
    delete wall->blockPart.ownedImage;
    wall->blockPart.ownedImage = PropertySchemas::LoadEditorImage("gfx/atlas/stone_wall", "");
    editor->selectedResource = &*wall;
    wall->equipType = "body";
    wall->skinFile = "gfx/equip_skins/preview";
    const auto frame = [&]() {
        ImmediateGui::NewFrame(0.016f, vec2i(5, 5), false, false, false, vec2i(1600, 900));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1600, 900));
        ImGui::Begin("items", nullptr, ImGuiWindowFlags_NoTitleBar);
        editor->DrawItemList();
        ImGui::SameLine(0.0f, 30.0f);
        editor->DrawRecipe();
        ImGui::SameLine();
        ImGui::BeginGroup();
        editor->DrawItemProperties();
        editor->DrawBuildingBlockProperties();
        ImGui::EndGroup();
        state.counters["tileset"] = editor->selectedResource->blockPart.ownedImage ? 1.0 : 0.0;
        ImGui::End();
        ImmediateGui::EndFrame();
    };
    for (int i = 0; i < 5; ++i)
        frame();
    for (auto _ : state)
        frame();
    editor = nullptr;
    ImmediateGui::Shutdown();
    engSetEngine(nullptr);
}
BENCHMARK(ItemsEditorWallFrame)->Unit(benchmark::kMicrosecond);
} // namespace
