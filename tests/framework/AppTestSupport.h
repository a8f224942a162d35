// Shared pieces of the application-base tests: an application that records its handler calls, a
// log listener that keeps what it hears, event builders and a fixture over the engine double.
#pragma once

#include "framework/engGameApp.h"
#include "framework/engLog.h"
#include "tests/framework/FakeAppEngine.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// Turns what happens to an application into plain data that a test can compare. RecordingApp
// overrides the handlers without calling the base versions and appends one text per call to a
// single list, so both arguments and order show. LogCollector keeps log messages in the same
// spirit. AppFixture installs its engine double and listener before the test body and takes them
// out afterwards, and an event built with Event goes through Post into the double's queue, where
// it waits to be polled.
class RecordingApp : public engGameApp
{
public:
    explicit RecordingApp(int32_t engineOption = 0) : engGameApp(u"Test App", u"1.2", engineOption) {}

    void Init() override { calls.push_back("Init"); }
    void Shutdown() override { calls.push_back("Shutdown"); }
    void Update(float dt) override
    {
        calls.push_back("Update");
        lastDt = dt;
    }
    void FixedUpdate() override
    {
        calls.push_back("FixedUpdate");
        ++fixedSteps;
    }
    void Draw() override { calls.push_back("Draw"); }
    void OnSuspend() override { calls.push_back("OnSuspend"); }
    void OnTouch(int32_t kind, int32_t x, int32_t y) override
    {
        calls.push_back("OnTouch " + std::to_string(kind) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void OnKey(int32_t key, bool down) override
    {
        calls.push_back("OnKey " + std::to_string(key) + (down ? " down" : " up"));
    }
    void OnTextInput(int32_t c) override { calls.push_back("OnTextInput " + std::to_string(c)); }
    // Reads four values without a check, so t must point to at least four integers.
    void OnMultiTouch(const int32_t* t) override
    {
        calls.push_back("OnMultiTouch " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
                        std::to_string(t[2]) + " " + std::to_string(t[3]));
    }
    void OnGamepadConnected(int32_t d, bool c) override
    {
        calls.push_back("OnGamepadConnected " + std::to_string(d) + (c ? " 1" : " 0"));
    }
    void OnGamepadButton(int32_t d, int32_t b, bool down) override
    {
        calls.push_back("OnGamepadButton " + std::to_string(d) + " " + std::to_string(b) + (down ? " 1" : " 0"));
    }
    void OnGamepadAxis(int32_t d, int32_t a, int32_t v) override
    {
        calls.push_back("OnGamepadAxis " + std::to_string(d) + " " + std::to_string(a) + " " + std::to_string(v));
    }
    void OnResize() override { calls.push_back("OnResize"); }
    void OnFocusChanged(bool lost) override { calls.push_back(lost ? "OnFocusChanged lost" : "OnFocusChanged gained"); }
    void OnLowMemory() override { calls.push_back("OnLowMemory"); }
    void OnEngineReady() override { calls.push_back("OnEngineReady"); }
    // Kept apart from calls, so an unrecognised option does not disturb a comparison of the
    // handler sequence.
    void OnUnknownOption(const std::u16string& name, const std::u16string& value) override
    {
        unknown.emplace_back(name, value);
    }

    std::vector<std::string> calls;
    std::vector<std::pair<std::u16string, std::u16string>> unknown;
    int fixedSteps = 0;
    // Negative until the first Update, which tells "not called yet" from a step of 0.
    float lastDt = -1.0f;
};

class LogCollector : public engLog::Listener
{
public:
    void OnLogMessage(const std::u16string& text, int32_t level) override { lines.emplace_back(level, text); }
    // Matches the whole text at any level; a fragment of a message is not found.
    bool Heard(const std::u16string& text) const
    {
        for (const auto& l : lines)
            if (l.second == text)
                return true;
        return false;
    }
    std::vector<std::pair<int32_t, std::u16string>> lines;
};

namespace apptest
{
inline Tarnex::EngineEvent Event(uint32_t type, std::initializer_list<uint32_t> payload)
{
    Tarnex::EngineEvent e;
    e.words[0] = type;
    // The payload starts at word 2 and word 1 keeps its default: Event(5, {7, 9}) sets words[0]=5,
    // words[2]=7 and words[3]=9. The payload has to fit in the words that remain.
    int i = 2;
    for (uint32_t w : payload)
        e.words[i++] = w;
    return e;
}
} // namespace apptest

// The engine double is the framework's engine, its user folder a fresh temporary folder, and the
// process's log hears everything (its mask is restored after each test).
class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engSetEngine(&engine);
        // The trailing slash lets a file name be appended directly and still land inside the
        // folder.
        engine.texts[ENG_USER_FOLDER] = Utf8ToWideString(dir.Path() + "/");
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        engLog::Instance()->AddListener(&heard);
    }
    void TearDown() override
    {
        // The log outlives the fixture and was given a pointer to heard, so the listener must go
        // before the members are destroyed.
        engLog::Instance()->RemoveListener(&heard);
        engLog::Instance()->SetLevelMask(engLog::kAllLevels);
        // The engine double is a member too; clearing the pointer keeps the framework from holding
        // a destroyed engine.
        engSetEngine(nullptr);
    }
    // Only queues the event; it is handed over when FakeAppEngine::PollEvent is next called.
    void Post(const Tarnex::EngineEvent& e) { engine.queue.Post(e); }

    FakeAppEngine engine;
    testsupport::TempDir dir;
    LogCollector heard;
};
