// The world editor's start on the shipped data (content/, held in memory): its world, the item
// data of the game, the water, the property schemas, the equipment skins and the technology
// titles; re-dressing the three dwarves of the items editor's skin preview; reading and writing a
// technology tree of 200 columns; and a drop list's parse and format round trip, whose counter
// gives its allocations per round, which come from its strings only.
#include "Source/Game/editor/EditorTechTrees.h"
#include "Source/Game/editor/WorldEditor.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/World.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "core/Utf8.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
// Finds files whatever the letter case of the path, as the engine's disk provider does.
class ContentEngine : public PictureFileEngine
{
public:
    int OpenFile(const char16_t* path, int mode) override
    {
        return PictureFileEngine::OpenFile(Lower(path).c_str(), mode);
    }
    bool IsFileExist(const char16_t* path) override { return PictureFileEngine::IsFileExist(Lower(path).c_str()); }
    int CreateImage(const char16_t* path, int flags) override
    {
        return PictureFileEngine::CreateImage(Lower(path).c_str(), flags);
    }
    using PictureFileEngine::CreateImage;

private:
    static std::u16string Lower(const char16_t* path)
    {
        std::u16string text = path ? path : u"";
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        return text;
    }
};

// Every file of content/ under its path and its lower-cased path (the engine asks either).
void LoadContent(ContentEngine& engine)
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

void EditorStart(benchmark::State& state)
{
    ContentEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    size_t resources = 0;
    for (auto _ : state)
    {
        Ref<WorldEditor> editor(new WorldEditor());
        editor->Start();
        resources = editor->brushResources.size();
        benchmark::DoNotOptimize(editor->world.Get());
        state.PauseTiming();
        editor = nullptr;
        Render::Instance()->ResetLayerFlags();
        state.ResumeTiming();
    }
    state.counters["resources"] = static_cast<double>(resources);
    engSetEngine(nullptr);
}
BENCHMARK(EditorStart)->Unit(benchmark::kMillisecond);

void SkinPreviewRedress(benchmark::State& state)
{
    ContentEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    LoadContent(engine);
    Ref<WorldEditor> editor(new WorldEditor());
    editor->LoadEquipSkins();
    editor->resources.resize(1);
    editor->selectedResource = &editor->resources[0];
    editor->resources[0].equipType = "torso";
    editor->BuildSkinPreview();
    bool male = true;
    for (auto _ : state)
    {
        editor->showMale = male = !male;
        editor->BuildSkinPreview();
        benchmark::DoNotOptimize(editor->previewSkins.data());
    }
    state.counters["dwarves"] = static_cast<double>(editor->previewAnimations.size());
    editor = nullptr;
    engSetEngine(nullptr);
}
BENCHMARK(SkinPreviewRedress)->Unit(benchmark::kMicrosecond);

// A tree of 200 columns of four technologies, each opening two resources.
std::string WideTreeText()
{
    std::string text;
    for (int column = 0; column < 200; ++column)
    {
        for (int row = 0; row < 4; ++row)
            text += (row ? ";" : "") + std::string(row == 1 ? "<" : "") + std::string(column % 7 == 0 ? "!" : "") +
                    "level:" + std::to_string(column % 5) + "|tech_" + std::to_string(column) + "_" +
                    std::to_string(row) + ",iron,coal";
        text += "\r\n";
    }
    return text;
}

void TechTreeReadAndWrite(benchmark::State& state)
{
    const std::string text = WideTreeText();
    Editor::SimpleResourceData iron, coal;
    iron.name = "iron";
    coal.name = "coal";
    const EditorTechTrees::ResourceLookup lookup = [&](const std::string& name) -> const Editor::SimpleResourceData* {
        return name == "iron" ? &iron : (name == "coal" ? &coal : nullptr);
    };
    size_t cells = 0;
    for (auto _ : state)
    {
        EditorTechTreeFile tree;
        EditorTechTrees::ReadTree(text, tree, lookup);
        const std::string written = EditorTechTrees::FormatTree(tree);
        cells = tree.cells.size();
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()) * 2);
}
BENCHMARK(TechTreeReadAndWrite)->Unit(benchmark::kMicrosecond);

void DropListRoundTrip(benchmark::State& state)
{
    const std::string text = "stone-2|5-50,coal-1-25,iron,gold_ore-3,clay-1|4";
    WorldEditor::ResourceBlock block;
    block.drops.reserve(8);
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::ThreadAllocationCount();
        WorldEditor::ParseDropList(block, text, true);
        const std::string written = WorldEditor::FormatDropList(block);
        allocations = benchsupport::ThreadAllocationCount() - before;
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["entries"] = static_cast<double>(block.drops.size());
}
BENCHMARK(DropListRoundTrip)->Unit(benchmark::kMicrosecond);
} // namespace
