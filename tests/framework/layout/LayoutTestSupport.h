// Shared pieces of the layout tests: a fixture that runs in a temporary folder over a file engine
// and hears the log, and a probe object that records the hooks the layout system calls.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"
#include "framework/layout/engLayoutObject.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Records every hook call as "name:Hook args" in one list shared by all probes of a test.
class ProbeObject : public engLayoutObject
{
public:
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> s_calls;
        return s_calls;
    }
    static int Count(const std::string& entry)
    {
        int n = 0;
        for (const std::string& c : Calls())
            n += c == entry ? 1 : 0;
        return n;
    }

    void SetNoFocus(bool on) { m_noFocus = on ? 1 : 0; }
    bool TransformDirty() const { return m_transformDirty != 0; }
    std::vector<engRequest> requests;
    std::vector<engRequest> customRequests;

protected:
    void Record(const std::string& what) { Calls().push_back(std::string(GetName()) + ":" + what); }
    bool OnInit() override
    {
        Record("OnInit");
        return true;
    }
    void OnUpdate(float) override { Record("OnUpdate"); }
    void OnDraw() override { Record("OnDraw"); }
    void OnHoverChanged(bool inside) override { Record(inside ? "Hover in" : "Hover out"); }
    void OnPointerButton(int32_t button, bool pressed) override
    {
        Record("Button " + std::to_string(button) + (pressed ? " down" : " up"));
    }
    void OnFocusChanged(bool on) override { Record(on ? "Focus on" : "Focus off"); }
    void OnKeyEvent(int32_t key, int32_t) override { Record("Key " + std::to_string(key)); }
    void OnRequest(const engRequest& request) override { requests.push_back(request); }
    void OnCustomRequest(const engRequest& request) override { customRequests.push_back(request); }
};

namespace layouttest
{
// A probe made by its factory, so that it has its class name.
inline ProbeObject* Probe(const std::string& name)
{
    return static_cast<ProbeObject*>(engLayoutFactoryManager::Instance()->Find("probe")->Create(name));
}

inline engRequestParam List(std::vector<engRequestParam> values) { return engRequestParam::FromArray(values); }
} // namespace layouttest

// Runs in its own folder (also the user folder), which holds the layout files read by relative
// path, over an engine double of the given kind, with an application, so that the log passes its
// lines on; the log hears every level.
template <class Engine>
class LayoutFixtureOn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.Path());
        app = std::make_unique<RecordingApp>();
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        engLog::Instance()->AddListener(&heard);
        ProbeObject::Calls().clear();
    }
    void TearDown() override
    {
        engLog::Instance()->RemoveListener(&heard);
        app.reset();
        std::filesystem::current_path(m_previous);
        engSetEngine(nullptr);
    }
    // The lines heard at a level that contain the text.
    int Heard(int32_t level, const std::string& text) const
    {
        const std::u16string wide = Utf8ToWideString(text);
        int n = 0;
        for (const auto& [lineLevel, line] : heard.lines)
            n += lineLevel == level && line.find(wide) != std::u16string::npos ? 1 : 0;
        return n;
    }
    void WriteLayout(const std::string& name, const std::string& xml) { dir.Write("Layouts/" + name + ".xml", xml); }

    // Files are real files.
    Engine engine;
    testsupport::TempDir dir;
    LogCollector heard;
    std::unique_ptr<RecordingApp> app;

private:
    std::filesystem::path m_previous;
};

// The video mode (the screen size of an application) of this engine is 1280 x 720.
using LayoutFixture = LayoutFixtureOn<FakeAppEngine>;
