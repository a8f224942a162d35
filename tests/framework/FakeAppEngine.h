// An engine double for the application base: records the states and callbacks set on it, serves
// queued events from a real engine event queue, and answers frame time, sizes and clock as the
// test sets them. Its files are real files (see FakeFileEngine).
#pragma once

#include "Tarnex/src/Event/EventQueue.h"
#include "tests/framework/FakeFileEngine.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeAppEngine : public FakeFileEngine
{
public:
    using FakeFileEngine::GetState;
    void SetState(EngineValueState, int) override {}
    void SetState(EngineTextState id, const char16_t* value) override { texts[id] = value ? value : u""; }
    void SetState(EngineCallbackState id, EngineCallback callback) override
    {
        callbacks[id] = callback;
        callbackOrder.push_back(id);
    }
    void SetState(EngineIntState id, int value) override { ints[id] = value; }
    void SetState(EngineBoolState id, bool value) override { bools[id] = value; }
    int GetState(EngineIntState id) override { return ints.count(id) ? ints[id] : 0; }
    bool GetState(EngineBoolState id) override { return bools.count(id) ? bools[id] : false; }

    float GetFrameTime() override { return frameTime; }
    float GetTotalTime() override { return totalTime; }
    int ConsoleLog(int level, const char16_t* text) override
    {
        consoleLines.emplace_back(level, text);
        return 0;
    }
    void SetGraphicsScale(float scale) override { graphicsScales.push_back(scale); }
    void SetVideoModeFlags(int width, int height, bool windowed) override
    {
        videoWidth = width;
        videoHeight = height;
        videoWindowed = windowed;
        ++videoModeChanges;
    }
    void GetVideoMode(int* width, int* height, int* windowed) override
    {
        if (width)
            *width = videoWidth;
        if (height)
            *height = videoHeight;
        if (windowed)
            *windowed = videoWindowed ? 1 : 0;
    }
    void GetWindowSize(int* width, int* height, int* windowed) override
    {
        if (width)
            *width = windowWidth;
        if (height)
            *height = windowHeight;
        if (windowed)
            *windowed = videoWindowed ? 1 : 0;
    }
    void GetDesktopSize(int* width, int* height) override
    {
        *width = desktopWidth;
        *height = desktopHeight;
    }
    bool IsFileExist(const char16_t* path) override
    {
        return existing.count(path) > 0 || FakeFileEngine::IsFileExist(path);
    }
    void GetProgramPath(std::u16string& out) override { out = programPath; }
    bool AddPack(const char16_t* path, const char* password) override
    {
        FakeFileEngine::AddPack(path, password);
        return packsMount;
    }

    // The queue is emptied (and its log texts released) once everything queued was read.
    bool PollEvent(Tarnex::EngineEvent* out) override
    {
        if (queue.Poll(*out))
            return true;
        queue.Clear();
        return false;
    }
    void PostEvent(const Tarnex::EngineEvent* event) override { queue.Post(*event); }

    void Init() override
    {
        ++inits;
        // A start that fails logs why and never calls the init callback, as the engine does.
        if (initFails)
        {
            queue.PostLog(3, u"[System] Init failed - Can't create Window");
            return;
        }
        queue.PostWindow(Tarnex::kWindowEngineInitialised);
        Call(ENG_CALLBACK_INIT);
    }
    // Runs framesToRun frames (update then render), then shuts down like the engine does.
    void Run() override
    {
        ++runs;
        for (int i = 0; i < framesToRun; ++i)
        {
            Call(ENG_CALLBACK_UPDATE);
            Call(ENG_CALLBACK_RENDER);
        }
        for (const Tarnex::EngineEvent& e : beforeShutdown)
            queue.Post(e);
        for (const std::u16string& line : shutdownLines)
            queue.PostLog(0, line);
        Call(ENG_CALLBACK_SHUTDOWN);
    }
    void RequestShutdown() override { ++shutdownRequests; }

    void Call(EngineCallbackState id)
    {
        auto it = callbacks.find(id);
        if (it != callbacks.end() && it->second)
            it->second();
    }
    void SetCommandLine(const std::u16string& line) { texts[ENG_COMMAND_LINE] = line; }

    std::map<int, bool> bools;
    std::map<int, int> ints;
    std::map<int, EngineCallback> callbacks;
    std::vector<int> callbackOrder;
    std::vector<std::pair<int, std::u16string>> consoleLines;
    std::vector<float> graphicsScales;
    std::set<std::u16string> existing;
    std::u16string programPath;
    // Whether AddPack mounts what it is given.
    bool packsMount = true;
    Tarnex::EventQueue queue;
    // Queued after the last frame, before the shutdown callback (as the engine logs its shutdown).
    std::vector<Tarnex::EngineEvent> beforeShutdown;
    std::vector<std::u16string> shutdownLines;
    float frameTime = 0.0f;
    float totalTime = 0.0f;
    int videoWidth = 1280, videoHeight = 720;
    bool videoWindowed = true;
    int windowWidth = 1280, windowHeight = 720;
    int desktopWidth = 1920, desktopHeight = 1080;
    int videoModeChanges = 0;
    int inits = 0;
    int runs = 0;
    bool initFails = false;
    int framesToRun = 0;
    int shutdownRequests = 0;
};
