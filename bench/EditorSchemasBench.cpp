// The world editor's start-up reading of its property tables and entity templates (the shipped
// files of content/data/editor, held in memory), and copying a list of 1,000 resource records the
// way the editor's windows copy them: the counters give the allocations of one record's copy,
// which come from its lists and texts only (pictures, elements and effects are shared pointers).
#include "Source/Game/editor/WorldEditor.h"
#include "bench/AllocationCount.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/PictureFileEngine.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Until the engine object is linked in, its accessor answers null; the engine's own replaces this.
__attribute__((weak)) IEngine* GetEngine() { return nullptr; }

namespace
{
std::string ReadContent(const char* relative)
{
    std::ifstream in(std::string(QM_SOURCE_DIR) + "/content/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReadSchemas(benchmark::State& state)
{
    PictureFileEngine engine;
    engSetEngine(&engine);
    CoreServices::SetLog([](int, std::string_view) {});
    for (const char* file : {"data/editor/item_properties.csv", "data/editor/block_properties.csv",
                             "data/editor/entity_properties.csv", "data/editor/entity_behaviours.xml"})
        engine.files[Utf8ToWideString(file)] = ReadContent(file);
    WorldEditor editor;
    for (auto _ : state)
    {
        editor.LoadPropertySchemas();
        benchmark::DoNotOptimize(editor.itemSchema.data());
    }
    state.counters["entries"] =
        static_cast<double>(editor.itemSchema.size() + editor.blockSchema.size() + editor.entitySchema.size());
    state.counters["templates"] = static_cast<double>(editor.entityTemplates.size());
    engSetEngine(nullptr);
}
BENCHMARK(ReadSchemas)->Unit(benchmark::kMicrosecond);

WorldEditor::PropertyData Value(const std::string& name, const std::string& value)
{
    WorldEditor::PropertyData data;
    data.name = name;
    data.value = value;
    return data;
}

// A resource as the items editor holds one: its texts, five properties, a drop list and an entity
// with two parameters and a state.
WorldEditor::ResourceData Resource(int index)
{
    WorldEditor::ResourceData resource;
    resource.name = "resource_" + std::to_string(index);
    resource.titleKey = resource.name + "T";
    resource.descKey = resource.name + "D";
    resource.title = "A resource of the bench";
    resource.description = "What the items editor shows under the title of the resource";
    for (const char* key : {"weight", "stack", "price", "food", "armor"})
        resource.properties.push_back(Value(key, "12"));
    resource.blockPart.drops = {{"stone", 1, 3, 50.0f}, {"coal_ore", 1, 1, 25.0f}};
    resource.blockPart.entity.templateName = "door";
    resource.blockPart.entity.entityProperties.push_back(Value("door", ""));
    for (const char* key : {"open_time", "spine"})
    {
        WorldEditor::Entity_Param param;
        param.name = key;
        param.value = "0.5";
        resource.blockPart.entity.params.push_back(param);
    }
    resource.blockPart.entity.states.resize(1);
    resource.blockPart.entity.states[0].name = "closed";
    return resource;
}

void CopyResourceRecords(benchmark::State& state)
{
    std::vector<WorldEditor::ResourceData> records;
    for (int i = 0; i < 1000; ++i)
        records.push_back(Resource(i));
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = benchsupport::ThreadAllocationCount();
        std::vector<WorldEditor::ResourceData> copy = records;
        allocations = benchsupport::ThreadAllocationCount() - before;
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["allocations per record"] = static_cast<double>(allocations - 1) / 1000.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(CopyResourceRecords)->Unit(benchmark::kMicrosecond);
} // namespace
