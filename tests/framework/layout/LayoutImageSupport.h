// The fixture of the picture-widget tests: the image engine double (pictures by name, drawing
// calls written as text) inside a fresh working folder, with an application whose device kind a
// test chooses, and a listener that keeps the log's lines.
#pragma once

#include "framework/engLog.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "tests/Tarnex/IO/WorkingFolder.h"
#include "tests/framework/AppTestSupport.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class LayoutImageFixture : public ::testing::Test
{
protected:
    // The device kind is read by the application when it is made.
    class Engine : public FakeImageEngine
    {
    public:
        using FakeImageEngine::GetState;
        int GetState(EngineIntState id) override
        {
            return id == ENG_DEVICE_CLASS ? device : NullEngine::GetState(id);
        }
        int device = 0;
    };

    void SetUp() override
    {
        engSetEngine(&engine);
        app = std::make_unique<RecordingApp>();
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        engLog::Instance()->AddListener(&heard);
    }
    void TearDown() override
    {
        engLog::Instance()->RemoveListener(&heard);
        app.reset();
        engSetEngine(nullptr);
    }

    // A picture the engine knows under path (with its ".png"), of that size.
    void AddPicture(const std::string& path, int width, int height)
    {
        const std::u16string wide = Utf8ToWideString(path);
        engine.existing.insert(wide);
        engine.AddPicture(wide.substr(0, wide.size() - 4), width, height);
    }
    void WriteLayout(const std::string& name, const std::string& xml) { work.Dir().Write("Layouts/" + name + ".xml", xml); }
    // The application is made again, so that it reads the engine's device kind.
    void SetDevice(int device)
    {
        app.reset();
        engine.device = device;
        app = std::make_unique<RecordingApp>();
    }
    int Heard(int32_t level, const std::string& text) const
    {
        const std::u16string wide = Utf8ToWideString(text);
        int n = 0;
        for (const auto& [lineLevel, line] : heard.lines)
            n += lineLevel == level && line.find(wide) != std::u16string::npos ? 1 : 0;
        return n;
    }
    // Every queued event as "text" (ids 1) or "9:value" (ids 9), oldest first; the queue empties.
    static std::vector<std::string> Events(engLayout& layout)
    {
        std::vector<std::string> out;
        engRequest request;
        while (layout.PopRequest(request))
        {
            std::string text;
            request.value.ToString(text);
            out.push_back(request.id == 1 ? text : std::to_string(request.id) + ":" + text);
        }
        return out;
    }

    iotest::WorkingFolder work;
    Engine engine;
    LogCollector heard;
    std::unique_ptr<RecordingApp> app;
};
