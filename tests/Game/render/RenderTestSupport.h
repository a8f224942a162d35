// Doubles for the draw layers' tests: a world that answers the view, light and screen questions
// from a few numbers, built-in passes and drawers that write what they do into the recording
// engine's call list, and a fixture that resets the zoom and the layers after each test.
#pragma once

#include "Source/Game/render/ILayerPasses.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "framework/engDraw.h"
#include "tests/Game/render/RecordingRenderEngine.h"

#include <string>
#include <vector>

namespace rendertest
{
// A world whose light at a point is (x, y, 7) (whole units, taken modulo 256), so that each lit
// corner tells where it was asked.
class LightGridWorld : public IRenderWorld
{
public:
    explicit LightGridWorld(std::vector<std::string>* log = nullptr) : m_log(log) {}

    View GetRenderView() const override { return view; }
    Color3i GetRenderLight(const vec2f& p) override
    {
        return Color3i(static_cast<int32_t>(p.x) & 255, static_cast<int32_t>(p.y) & 255, 7);
    }
    vec2f RenderScreenToWorld(const vec2f& s) const override
    {
        const float z = Scale::GetZoom();
        return vec2f(s.x / z - view.cameraOffset.x, s.y / z - view.cameraOffset.y);
    }
    vec2i RenderScreenToCell(const vec2f& s) const override
    {
        const vec2f p = RenderScreenToWorld(s);
        return vec2i(static_cast<int32_t>(p.x) / view.cellSize, static_cast<int32_t>(p.y) / view.cellSize);
    }
    void DrawDroppedEntities(int32_t layer) override
    {
        if (m_log)
            m_log->push_back("dropped " + std::to_string(layer));
    }

    View view{vec2f(0.0f, 0.0f), vec2i(1920, 1080), vec2f(1920.0f, 1080.0f), 60};

private:
    std::vector<std::string>* m_log;
};

// Built-in passes that write their name, layer (or mode) and camera offset into a log.
class LoggingPasses : public ILayerPasses
{
public:
    explicit LoggingPasses(std::vector<std::string>& log) : m_log(log) {}

    void DrawCreatures(int32_t layer) override { Add("creatures " + std::to_string(layer)); }
    void DrawEffects(int32_t layer, const vec2f& c) override { Add("effects " + std::to_string(layer) + At(c)); }
    void DrawBlockInstances(int32_t mode, const vec2f& c) override { Add("blocks " + std::to_string(mode) + At(c)); }
    void DrawJobMarks(int32_t layer) override { Add("job marks " + std::to_string(layer)); }
    void DrawCharacters(int32_t layer) override { Add("characters " + std::to_string(layer)); }
    void DrawWeather() override { Add("weather"); }
    void DrawTopOverlays() override { Add("top overlays"); }

private:
    void Add(const std::string& line) { m_log.push_back(line); }
    static std::string At(const vec2f& c)
    {
        return " at " + std::to_string(static_cast<int>(c.x)) + "," + std::to_string(static_cast<int>(c.y));
    }

    std::vector<std::string>& m_log;
};

// A drawer that logs its draw with the drawing colour it finds, and counts its destruction.
class LoggingDrawer : public Drawer
{
public:
    LoggingDrawer(std::vector<std::string>& log, std::string name, int* destroyed)
        : m_log(log), m_name(std::move(name)), m_destroyed(destroyed)
    {
    }
    ~LoggingDrawer() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void Draw() override
    {
        const Color4i c = engDraw::Instance()->GetColor();
        m_log.push_back(m_name + " draws in " + std::to_string(c.r) + " " + std::to_string(c.g) + " " +
                        std::to_string(c.b) + " " + std::to_string(c.a));
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    int* m_destroyed;
};

class RenderTest : public RecordingEngineTest
{
protected:
    void TearDown() override
    {
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        RecordingEngineTest::TearDown();
    }
    // Selects the live zoom entry with the value.
    static void SetZoom(float zoom)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, zoom);
        Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    }
    // The calls recorded since the last look, and forgets them.
    std::vector<std::string> TakeCalls() { return std::exchange(engine.calls, {}); }

    Render& render = *Render::Instance();
};
} // namespace rendertest
