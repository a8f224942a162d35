// The game's application object, which the engine drives through the application base.
// Stand-in: it parses the command line, connects the core's services and data readers to the
// framework and the game's data, keeps the last log messages and the crash report's facts
// current, logs and runs the clamped per-frame update of the objects registered for it; the game's start-up (settings, language, store client, fonts, the object of
// the application mode), its drawing beyond the engine's cleared screen and its input handling are
// not here yet.
#pragma once

#include "framework/engGameApp.h"
#include "framework/engLog.h"

#include <csignal>

class QuarrymootApp : public engGameApp
{
public:
    static constexpr char16_t kProductName[] = u"Quarrymoot";
    // A file of the game's data that every game reads (its tuning parameters): present when the
    // game's data are.
    static constexpr char16_t kGameDataProbe[] = u"data/world.xml";

    // Longest frame time handed to the per-frame updates, in seconds; a networked client gets more
    // slack so that it can catch up with its host.
    static constexpr float kMaxFrameTime = 0.06f;
    static constexpr float kMaxFrameTimeNetworkClient = 0.1f;

    // Keeps every message that passes the log's level mask among the last log messages, which
    // the crash report quotes.
    class LogListener : public engLog::Listener
    {
    public:
        void OnLogMessage(const std::u16string& text, int32_t level) override;
    };

    QuarrymootApp();
    ~QuarrymootApp() override;

    // The game's data must be there: main.pak, or loose files in the working folder. Without
    // them the game has nothing to run, says so and does not start.
    bool CanStart() override;
    void Init() override;
    void Shutdown() override;
    void Update(float dt) override;
    // Runs the per-frame updates once with the frame time clamped. networkClient: the game runs as
    // a networked client (until the running game's role tests exist, the caller says so).
    void Update(float dt, bool networkClient);
    void Draw() override;
    void OnSuspend() override;
    void OnTouch(int32_t kind, int32_t x, int32_t y) override;
    void OnKey(int32_t keyCode, bool down) override;
    void OnTextInput(int32_t character) override;
    void OnResize() override;
    void OnFocusChanged(bool lost) override;
    // The text layout follows the new language's way of wrapping lines.
    void OnLanguageChanged() override;

    // Asks the running application to quit at its next update; safe to call from a signal handler.
    static void RequestQuit() { s_quitRequested = 1; }

private:
    LogListener m_logListener;
    static inline volatile std::sig_atomic_t s_quitRequested = 0;
};
