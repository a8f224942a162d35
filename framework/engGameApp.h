// Base class of the application object: connects it to the engine's callbacks, reads the command
// line, turns the variable frame time into a clamped update plus a fixed-rate step, and
// dispatches the engine's queued events to virtual handlers.
#pragma once

#include "Tarnex/src/Event/EngineEvent.h"
#include "Tarnex/src/IEngine.h"
#include "core/Vec2.h"
#include "framework/engBaseObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engImageManager;

class engGameApp : public engBaseObject
{
public:
    // Device kinds.
    enum Device : int32_t
    {
        kDesktop = 0,
        kPhone = 1,
        kHandheld = 2,
    };

    // Longest frame time handed to an update, seconds.
    static constexpr float kMaxFrameTime = 0.2f;
    static constexpr float kFixedStepPeriod = 1.0f / 60.0f;
    // Fixed steps run in one frame at most; further due steps are dropped.
    static constexpr int kMaxFixedSteps = 5;

    // The one application object, or null.
    static engGameApp* Instance() { return s_app; }

    // engineOption: when not 0, the engine's integer state 23 is set to it.
    engGameApp(const std::u16string& appName, const std::u16string& versionText, int32_t engineOption);
    virtual ~engGameApp();
    engGameApp(const engGameApp&) = delete;
    engGameApp& operator=(const engGameApp&) = delete;

    virtual void Init() {}
    virtual void Shutdown() {}
    // dt is already clamped.
    virtual void Update(float dt) { (void)dt; }
    virtual void FixedUpdate() {}
    virtual void Draw() {}
    virtual void OnSuspend() {}
    // Offers the event to the extension listeners; true drops it.
    virtual bool OnEvent(const Tarnex::EngineEvent& event);
    virtual void OnTouch(int32_t kind, int32_t x, int32_t y) { (void)kind, (void)x, (void)y; }
    virtual void OnKey(int32_t keyCode, bool down) { (void)keyCode, (void)down; }
    // The low 16 bits are one UTF-16 unit.
    virtual void OnTextInput(int32_t character) { (void)character; }
    // words: phase, finger, x, y.
    virtual void OnMultiTouch(const int32_t* touch) { (void)touch; }
    virtual void OnGamepadConnected(int32_t device, bool connected) { (void)device, (void)connected; }
    virtual void OnGamepadButton(int32_t device, int32_t button, bool down) { (void)device, (void)button, (void)down; }
    virtual void OnGamepadAxis(int32_t device, int32_t axis, int32_t value) { (void)device, (void)axis, (void)value; }
    virtual void OnResize() {}
    virtual void OnFocusChanged(bool lost) { (void)lost; }
    virtual void OnLowMemory() {}
    virtual void OnLanguageChanged() {}
    virtual void OnEngineReady() {}
    // True without an engine.
    virtual bool IsInactive();
    virtual float GetTotalTime();
    virtual void GetDate(EngineDate& out);
    virtual void GetTime(EngineTime& out);
    virtual void OnUnknownOption(const std::u16string& name, const std::u16string& value) { (void)name, (void)value; }
    // Asked by Run once the command line is applied and before the engine opens its window:
    // false when the application cannot run (it has logged why), and Run then ends with false.
    virtual bool CanStart() { return true; }

    // One option of the command line: the text before its first colon and the text after it.
    struct CommandLineOption
    {
        std::u16string name;
        std::u16string value;
    };
    // The options of a whole command line: split at blanks without regard to quotes, empty
    // pieces dropped, the first piece (the program path) left out.
    static std::vector<CommandLineOption> ParseCommandLine(std::u16string_view line);

    // Setup, the events queued so far, then the engine's init and run loop; returns when the
    // engine has shut down. When the application cannot start (CanStart) or the engine does not
    // start (its init callback never comes), the loop is not entered: the reason and the
    // application's line go to the log file and false comes back, so that the program can end
    // with a failure. False without an engine. Warnings and errors of the start (the command
    // line, the packs, the engine's reason for not starting) are also told on the terminal.
    bool Run();
    // Registers the engine callbacks and applies the command line.
    void Setup();
    void DispatchEvents();

    bool IsWindowed();
    void SetResolution(const vec2i& size);
    bool IsMobile() const { return m_device != kDesktop; }
    int32_t GetDevice() const { return m_device; }
    int32_t GetAppFlag();
    vec2i GetScreenSize() const { return vec2i(m_screenWidth, m_screenHeight); }
    vec2i GetWindowSize() const { return vec2i(m_windowWidth, m_windowHeight); }
    bool IsDebug() const { return m_debug != 0; }
    // Whether the command line named the language ("-lang:CODE"); it then holds for the run.
    bool HasLanguageOption() const { return m_languageOption; }
    engImageManager* GetImageManager() const { return m_imageManager.get(); }
    float GetFixedStepAccumulator() const { return m_accumulator; }

    // The engine callbacks; each does nothing without an application.
    static void OnEngineInit();
    static void OnEngineUpdate();
    static void OnEngineRender();
    static void OnEngineShutdown();
    static void OnEngineEvent44();

private:
    void RefreshSizes();
    void ApplyOption(const std::u16string& name, const std::u16string& value);
    // "-pak": mounts the pack; a pack that is missing or cannot be mounted is logged by name.
    void AddCommandLinePack(const std::u16string& path);
    // Ends a start that failed: the engine's last lines and the application's into the file.
    bool EndFailedStart(const char16_t* why);
    void InitFrame();
    void UpdateFrame();
    void HandleWindowEvent(const Tarnex::EngineEvent& event);
    // Writes an engine log line into the log whatever its level mask.
    void WriteLogEvent(const Tarnex::EngineEvent& event);
    // Takes the engine's queued log lines into the log and drops the other queued events.
    void DrainLogLines();
    // False when the key was taken by the application base itself.
    bool HandleKeyEvent(const Tarnex::EngineEvent& event);

    static inline engGameApp* s_app = nullptr;

    std::unique_ptr<engImageManager> m_imageManager;
    int32_t m_debug = 0;
    bool m_languageOption = false;
    int32_t m_screenWidth = 0, m_screenHeight = 0;
    int32_t m_windowWidth = 0, m_windowHeight = 0;
    int32_t m_device = kDesktop;
    float m_fixedStepPeriod = 0.0f;
    float m_accumulator = 0.0f;
    // Set by the engine's init callback, which comes only at the end of a successful start.
    bool m_engineStarted = false;
};
