// The host/join window's join page on its shipped layout with 200 listed games: a list answer
// (rows, sort, the row items laid out and written, the visible band), timed from a window that
// shows no row yet and as a refresh over the 200 rows shown, and a steady frame of the window while a ping round runs, with its ping
// answer, which allocates nothing. The engine is the real one, headless, with a render system
// that draws nothing; the counters say how many row items the band leaves visible.
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/HLK_SetupDialog.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/src/EngineGraphics.h"
#include "Tarnex/src/LinuxEngine.h"
#include "bench/AllocationCount.h"
#include "bench/HeadlessBenchEngine.h"
#include "bench/NullRenderSystem.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "framework/engFontManager.h"
#include "framework/engGameApp.h"
#include "framework/layout/engLayoutObject.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using benchsupport::NullRenderSystem;

constexpr size_t kRows = 200;

std::filesystem::path SourceTree()
{
    if (const char* root = std::getenv("QM_SOURCE_DIR"))
        return root;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().parent_path();
}

class BenchApp : public engGameApp
{
public:
    BenchApp() : engGameApp(u"bench", u"1", 0) {}
};

std::vector<ServerBrowserEntry> Entries()
{
    std::vector<ServerBrowserEntry> entries(kRows);
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ServerBrowserEntry& entry = entries[i];
        entry.guid = 1000 + i * 7919 % kRows;
        entry.lobbyId = 0x0186000000000000ULL + i;
        entry.serverId = 0x0190000000000000ULL + i;
        entry.serverName = "Hall number " + std::to_string(i * 37 % kRows);
        entry.tags = {i % 2 ? "creative" : "survival"};
        entry.members = static_cast<int32_t>(i % 5);
        entry.maxPlayers = 5;
        entry.ping = static_cast<int32_t>(i) - 100;
        entry.hasPassword = i % 3 == 0;
        entry.ownerName = "Owner " + std::to_string(i);
        entry.time = static_cast<int32_t>(i * 97);
        if (i % 4 == 0)
        {
            entry.mods = {"Deeper caves"};
            entry.modIds = {"1001"};
        }
    }
    return entries;
}

// The engine, the shipped layout and the fonts, and the window on its join page.
struct Window
{
    Window()
    {
        CoreServices::SetLog([](int, std::string_view) {});
        const std::filesystem::path content = SourceTree() / "content";
        engine = benchsupport::StartHeadlessEngine("setup_window_bench", [&content] {
            namespace fs = std::filesystem;
            fs::create_directories("Layouts");
            fs::create_directories("data");
            fs::copy_file(content / "Layouts/ui_hearthlink_setup.xml", "Layouts/ui_hearthlink_setup.xml");
            fs::copy_file(content / "data/templates.xml", "data/templates.xml");
            fs::copy(content / "fonts", "fonts", fs::copy_options::recursive);
        });
        render = std::make_shared<NullRenderSystem>(512);
        engine->GetGraphics()->AttachRenderSystem(render);
        app = std::make_unique<BenchApp>();
        engFontManager::Instance()->LoadFonts();
        GameXmlDataSource::Install();
        new XmlLoader();
        new PlanetTypes();
        Profile::Instance();
        dialog = Ref<HLK_SetupDialog>(new HLK_SetupDialog(HLK_SetupDialog::kModeMenu));
        dialog->Show();
        entries = Entries();
    }
    ~Window()
    {
        dialog = nullptr;
        HLK_Client::DestroyInstance();
        PlanetTypes::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        app.reset();
        engSetEngine(nullptr);
    }
    void Answer(const std::vector<ServerBrowserEntry>& list)
    {
        HLK_ServerBrowser::Instance()->GetEntries() = list;
        dialog->OnServerList();
    }
    int32_t VisibleRows() const
    {
        int32_t visible = 0;
        engLayoutObject* container = dialog->FindElement("container");
        for (int32_t i = 0; container && i < container->GetChildCount(); ++i)
            visible += container->GetChild(i)->IsVisible() ? 1 : 0;
        return visible;
    }

    std::unique_ptr<Tarnex::LinuxEngine> engine;
    std::shared_ptr<NullRenderSystem> render;
    std::unique_ptr<BenchApp> app;
    Ref<HLK_SetupDialog> dialog;
    std::vector<ServerBrowserEntry> entries;
};

void BM_SetupWindowListAnswerOf200(benchmark::State& state)
{
    Window window;
    for (auto _ : state)
    {
        // The frames between two answers take the layout's queued requests, as the game's do.
        state.PauseTiming();
        window.dialog->Update(0.016f);
        window.Answer({});
        window.dialog->Update(0.016f);
        state.ResumeTiming();
        window.Answer(window.entries);
    }
    if (window.dialog->GetRows().size() != kRows)
        state.SkipWithError("the answer did not give 200 rows");
    state.counters["rows"] = static_cast<double>(window.dialog->GetRows().size());
    state.counters["visible_rows"] = static_cast<double>(window.VisibleRows());
}
BENCHMARK(BM_SetupWindowListAnswerOf200)->Unit(benchmark::kMicrosecond);

// A refresh: 200 rows answered again over the 200 row items the window shows.
void BM_SetupWindowRefreshOf200(benchmark::State& state)
{
    Window window;
    window.Answer(window.entries);
    for (auto _ : state)
    {
        state.PauseTiming();
        window.dialog->Update(0.016f);
        state.ResumeTiming();
        window.Answer(window.entries);
    }
    state.counters["visible_rows"] = static_cast<double>(window.VisibleRows());
}
BENCHMARK(BM_SetupWindowRefreshOf200)->Unit(benchmark::kMicrosecond);

void BM_SetupWindowPingFrame(benchmark::State& state)
{
    Window window;
    window.Answer(window.entries);
    // Warm: a whole round, so that every buffer of a frame exists.
    for (int i = 0; i < 300; ++i)
        window.dialog->Update(0.016f);
    const long long before = benchsupport::ThreadAllocationCount();
    uint64_t server = 0;
    // The frames that allocate: the last ping of a round sorts the rows again and writes them all
    // (with a new row tooltip); the others allocate nothing.
    int64_t allocating = 0;
    for (auto _ : state)
    {
        const long long start = benchsupport::ThreadAllocationCount();
        if (!window.dialog->GetPingRound().IsPinging())
            window.dialog->OnFiveSecondsTick();
        window.dialog->Update(0.016f);
        window.dialog->OnPingTime(0x0190000000000000ULL + server, 0.042f);
        server = (server + 1) % kRows;
        allocating += benchsupport::ThreadAllocationCount() != start ? 1 : 0;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(benchsupport::ThreadAllocationCount() - before) / static_cast<double>(state.iterations());
    state.counters["allocating_frames"] = static_cast<double>(allocating);
}
BENCHMARK(BM_SetupWindowPingFrame)->Unit(benchmark::kMicrosecond);
} // namespace
