// The fixture of the picture-widget tests: the layout fixture over the image engine double
// (pictures by name, drawing calls written as text), whose device kind a test chooses.
#pragma once

#include "framework/layout/engLayout.h"
#include "tests/framework/FakeImageEngine.h"
#include "tests/framework/layout/LayoutTestSupport.h"

#include <memory>
#include <string>
#include <vector>

// The device kind is read by the application when it is made.
class DeviceImageEngine : public FakeImageEngine
{
public:
    using FakeImageEngine::GetState;
    int GetState(EngineIntState id) override { return id == ENG_DEVICE_CLASS ? device : NullEngine::GetState(id); }
    int device = 0;
};

class LayoutImageFixture : public LayoutFixtureOn<DeviceImageEngine>
{
protected:
    // A picture the engine knows under path (with its ".png"), of that size.
    void AddPicture(const std::string& path, int width, int height)
    {
        const std::u16string wide = Utf8ToWideString(path);
        engine.existing.insert(wide);
        engine.AddPicture(wide.substr(0, wide.size() - 4), width, height);
    }
    // The application is made again, so that it reads the engine's device kind.
    void SetDevice(int device)
    {
        app.reset();
        engine.device = device;
        app = std::make_unique<RecordingApp>();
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
};
