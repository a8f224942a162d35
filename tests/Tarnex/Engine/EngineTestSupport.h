// Test doubles for the engine tests: a clock the test moves, a platform and window without SDL,
// and an engine whose render system is a stand-in.
#pragma once

#include "Tarnex/src/LinuxEngine.h"
#include "Tarnex/src/Platform/IPlatform.h"
#include "Tarnex/src/Platform/ITimer.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tarnex::Test
{
class FakeTimer : public AbstractTimer
{
public:
    int64_t GetTime() override { return now; }
    void AdvanceMs(int64_t ms) { now += ms * 1000000; }
    int64_t now = 0;
};

class FakeWindow : public AbstractWindow
{
public:
    using AbstractWindow::SetSize;
    void* GetHandle() override { return nullptr; }
    uint16_t GetWidth() override { return width; }
    uint16_t GetHeight() override { return height; }
    void SetSize(uint16_t w, uint16_t h) override
    {
        width = w;
        height = h;
    }
    void SetTitle(const std::u32string& t) override
    {
        title = t;
        ++titleSets;
    }
    const std::u32string& GetTitle() override { return title; }
    void SetFlags(uint32_t mask) override { flags = mask; }
    uint32_t GetFlags() override { return flags & 31u; }
    void SetFlag(uint32_t flag, bool on) override { flags = on ? (flags | flag) : (flags & ~flag); }
    bool GetFlag(uint32_t flag) override { return (flags & flag) != 0; }
    int GetRefreshRate() override { return refreshRate; }
    bool ReachesDisplay() override { return reachesDisplay; }

    uint16_t width = 0, height = 0;
    int refreshRate = 0;
    bool reachesDisplay = true;
    uint32_t flags = 0;
    std::u32string title;
    int titleSets = 0;
};

class FakePlatform : public AbstractPlatform
{
public:
    DisplaySize GetPrimaryDisplay() override { return desktop; }
    void GetDisplayModes(std::vector<DisplayMode>& modes) override
    {
        modes.insert(modes.end(), offered.begin(), offered.end());
    }
    std::optional<PowerInfo> GetPowerInfo() override { return power; }
    std::shared_ptr<IWindow> NewWindow(const std::u32string& title, WindowSize size, uint32_t flags) override
    {
        if (!windowsWork)
            return {};
        window = std::make_shared<FakeWindow>();
        window->title = title;
        window->width = size.width;
        window->height = size.height;
        window->flags = flags;
        createFlags = flags;
        return window;
    }
    void SetCursor(const std::shared_ptr<ICursor>& c) override { cursor = c; }
    bool HasCursor() override { return cursor != nullptr; }
    std::shared_ptr<ICursor> CreateCursor(const CursorPixels&, int, int) override { return {}; }
    std::shared_ptr<ICursor> CreateSystemCursor(int) override { return {}; }

    DisplaySize desktop{1920, 1080};
    std::vector<DisplayMode> offered;
    std::optional<PowerInfo> power;
    bool windowsWork = true;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<ICursor> cursor;
    uint32_t createFlags = 0;
};

// The Linux engine with a test clock and, unless told otherwise, a stand-in render system.
class TestEngine : public LinuxEngine
{
public:
    TestEngine() : LinuxEngine(2, kArgs)
    {
        timer = std::make_shared<FakeTimer>();
        m_timer = timer;
        // The loop's waits move the test clock instead of the test.
        m_pacer = FramePacer([this] { return timer->now; },
                             [this](int64_t nanoseconds) {
                                 waits.push_back(nanoseconds);
                                 timer->now += nanoseconds;
                             });
    }
    ~TestEngine() override { ReleaseRender(); }

    // Replaces the SDL platform before Init, so the window is a FakeWindow.
    std::shared_ptr<FakePlatform> UseFakePlatform()
    {
        auto platform = std::make_shared<FakePlatform>();
        m_platform = platform;
        return platform;
    }

    void DropPlatform() { m_platform.reset(); }

    // The audio system starts only when a test asks for it, so the tests can see it fail.
    void CreateAudioSystem() override
    {
        if (audioStarts)
            LinuxEngine::CreateAudioSystem();
    }

    bool CreateRender() override
    {
        m_render = withRender;
        return m_render;
    }
    bool HasRenderSystem() const override { return m_render; }
    // As the graphics do: a minimised window's frame is refused.
    bool BeginRenderFrame() override { return renderBegins && !(m_window && m_window->GetFlag(kWindowMinimized)); }
    void EndRenderFrame() override
    {
        ++framesEnded;
        timer->now += frameTakesNs;
    }
    void ApplyRenderDebugMask(uint32_t mask) override { debugMask = mask; }
    void ReleaseRender() override { m_render = false; }

    using LinuxEngine::UpdateRenderMatrix;
    uint32_t OverlayMask() const { return m_overlayMask; }

    static constexpr const char* kArgs[] = {"quarrymoot", "--mode 1"};

    std::shared_ptr<FakeTimer> timer;
    // Every wait of the frame loop, in nanoseconds.
    std::vector<int64_t> waits;
    bool withRender = true;
    bool audioStarts = false;
    bool renderBegins = true;
    int framesEnded = 0;
    // How long drawing a frame takes on the test clock.
    int64_t frameTakesNs = 0;
    uint32_t debugMask = 0xFFFF;

private:
    bool m_render = false;
};

struct LogLine
{
    int level = 0;
    std::u16string text;
};

// Reads every queued event; the log lines are returned, the rest dropped.
inline std::vector<LogLine> DrainLog(IEngine& engine)
{
    std::vector<LogLine> lines;
    EngineEvent e;
    while (engine.PollEvent(&e))
        if (e.Type() == kEventLog)
            lines.push_back({int(e.words[6]), e.LogText() ? std::u16string(e.LogText()) : std::u16string()});
    return lines;
}

inline int CountContaining(const std::vector<LogLine>& lines, std::u16string_view part)
{
    int n = 0;
    for (const LogLine& line : lines)
        if (line.text.find(part) != std::u16string::npos)
            ++n;
    return n;
}
} // namespace Tarnex::Test
