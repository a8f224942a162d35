// One frame of the collection editor's "Animations" tab on the shipped data (content/, held in
// memory): the lantern skeleton playing in the preview with the grid, the belt, a marked bone and
// ten event names rising, the draw lists rendered so the skeleton is drawn by its callback (goal
// under 4 ms).
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/editor/WorldEditorCollectionHost.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/tools/ImmediateGui.h"
#include "core/CoreServices.h"
#include "core/Utf8.h"
#include "framework/engBaseObject.h"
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

void AnimationsTabFrame(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    // The stored-path opener resolves against the working folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(QM_SOURCE_DIR) / "content");
    WorldEditor::SetOpenMod("");
    ImmediateGui::Setup();
    Ref<WorldEditor> editor(new WorldEditor());
    EditorAnimationSpine lantern;
    lantern.name = "lantern";
    lantern.path = "gfx/spine/lantern";
    lantern.json = "lantern.json";
    editor->modAnimations = {lantern};
    WorldEditorCollectionHost host(*editor);
    CollectionEditor collection(nullptr);
    collection.SelectedAnimation = 0;
    collection.SelectedBone = "chain";
    collection.ShowBelt = true;
    const auto frame = [&]() {
        ImmediateGui::NewFrame(0.016f, vec2i(5, 5), false, false, false, vec2i(1300, 800));
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1300, 800));
        ImGui::Begin("collection", nullptr, ImGuiWindowFlags_NoTitleBar);
        host.DrawAnimationsTab(collection);
        ImGui::End();
        ImmediateGui::EndFrame();
        ImmediateGui::Render();
    };
    frame();
    const int64_t now = CollectionEditor::EventClock()();
    bool playing = collection.PreviewEntity && collection.PreviewEntity->HasAnimation();
    for (auto _ : state)
    {
        state.PauseTiming();
        collection.EventLog.clear();
        for (int i = 0; i < 10; ++i)
            collection.EventLog.emplace_back(now + 100 * i, "creak");
        state.ResumeTiming();
        frame();
    }
    state.counters["playing"] = playing ? 1.0 : 0.0;
    collection.PreviewEntity = nullptr;
    editor = nullptr;
    ImmediateGui::Shutdown();
    std::filesystem::current_path(previous);
    engSetEngine(nullptr);
}
BENCHMARK(AnimationsTabFrame)->Unit(benchmark::kMicrosecond);
} // namespace
