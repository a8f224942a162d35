// A frame of the frame-animation editor on the real engine with a render system that draws
// nothing: the largest animation of the shipped content/data/animations.xml (the most layers,
// then the most frames), brought to 40 layers by template layers bound to its first layer, with
// 10 of them selected, drawn on the sky picture with the shipped fonts, the help, the list of 40
// rows (and its end mark) and two group columns.
#include "Source/Game/render/Animator.h"
#include "Source/Game/tools/AniEditor.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/FrameLoop.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "core/CoreServices.h"
#include "framework/engFontManager.h"
#include "framework/engGameApp.h"
#include "framework/engInput.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{
using benchsupport::NullRenderSystem;

constexpr int kLayers = 40;
constexpr int kSelected = 10;

// The source tree: QM_SOURCE_DIR, else four folders above the program (build/<kind>/bench/).
std::filesystem::path SourceTree()
{
    if (const char* root = std::getenv("QM_SOURCE_DIR"))
        return root;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path();
}

// The application base, for the screen size the editor reads.
class BenchApp : public engGameApp
{
public:
    BenchApp() : engGameApp(u"bench", u"1", 0) {}
};

void EditorFrame(benchmark::State& state)
{
    CoreServices::SetLog([](int, std::string_view) {});
    const std::filesystem::path content = SourceTree() / "content";
    auto engine = benchsupport::StartHeadlessEngine("anieditor_bench", [&content] {
        namespace fs = std::filesystem;
        fs::create_directories("data/AniEditor");
        fs::create_directories("gfx/level_tiles/BG");
        fs::copy_file(content / "data/animations.xml", "data/animations.xml");
        fs::copy(content / "gfx/animations", "gfx/animations", fs::copy_options::recursive);
        fs::copy_file(content / "gfx/level_tiles/BG/sky_day.png", "gfx/level_tiles/BG/sky_day.png");
        fs::copy(content / "fonts", "fonts", fs::copy_options::recursive);
    });
    auto render = std::make_shared<NullRenderSystem>(512);
    engine->GetGraphics()->AttachRenderSystem(render);
    benchsupport::UseFrameDrawing(*engine);
    BenchApp app;
    engFontManager::Instance()->LoadFonts();

    // The largest animation, found in the catalogue as the editor reads it.
    Ref<AniEditor> editor(new AniEditor());
    size_t largest = 0;
    const auto& players = editor->GetPlayers();
    for (size_t i = 1; i < players.size(); ++i)
    {
        const Animation* a = players[i]->GetAnimation();
        const Animation* b = players[largest]->GetAnimation();
        if (a->layers.size() > b->layers.size() || (a->layers.size() == b->layers.size() && a->frames > b->frames))
            largest = i;
    }
    for (size_t i = 0; i < largest; ++i)
        editor->OnKey(AniEditor::kKeyPageUp, 1);
    const Animation* animation = players[largest]->GetAnimation();
    {
        std::ofstream file("data/AniEditor/template.xml");
        file << "<root>";
        const std::string first = animation->layers.empty() ? std::string() : animation->layers[0].name.c_str();
        for (size_t i = animation->layers.size(); i < static_cast<size_t>(kLayers); ++i)
            file << "<layer name=\"extra" << i << "\" details=\"" << first
                 << "\" file=\"gfx/animations/torch_sparks\"/>";
        file << "</root>";
    }
    engInput::Instance()->ctrl = 1;
    editor->OnKey(AniEditor::kKeyT, 1);
    engInput::Instance()->ctrl = 0;
    for (int32_t i = 0; i < kSelected; ++i)
        editor->GetSelection().push_back(i * 3);
    // Two groups for the columns beside the list.
    engInput::Instance()->alt = 1;
    editor->OnKey('1', 1);
    editor->GetSelection().push_back(1);
    editor->OnKey('2', 1);
    engInput::Instance()->alt = 0;
    editor->GetSelection().pop_back();
    if (players[largest]->GetLayers().size() != static_cast<size_t>(kLayers))
        state.SkipWithError("the animation did not reach 40 layers");

    const std::function<void()> draw = [&editor] { editor->Draw(); };
    const int64_t frames = benchsupport::RenderTimedFrames(state, *engine, *render, 10, draw);
    state.counters["listed_rows"] = static_cast<double>(editor->GetRowBoxes().size());
    state.counters["frames"] = static_cast<double>(frames);
    editor = nullptr;
    Animator::ReleaseInstance();
    engSetEngine(nullptr);
}
BENCHMARK(EditorFrame)->Unit(benchmark::kMicrosecond);
} // namespace
