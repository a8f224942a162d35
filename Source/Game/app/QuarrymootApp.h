// The game's application object, which the engine drives through the application base: the
// start-up of the services in a fixed order, the per-frame work that belongs to no mode (store
// callbacks, debug console, network clients, the immediate-mode GUI, the wheel zoom, the frame
// time clamp), the dispatch of frames and input to the object of the application mode (the
// running game), the software cursor, the frame-rate view, the pause while the window has lost
// focus, the typed debug code and the orderly shutdown.
// The world editor is mode 0, chosen on the command line with "-editor"; the frame-animation
// editor is mode 2, chosen with "-anieditor"; the skeletal-animation viewer is mode 3, chosen
// with "-skeletons".
#pragma once

#include <functional>

#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"
#include "framework/engGameApp.h"
#include "framework/engLog.h"

#include <csignal>
#include <cstdint>
#include <string>

class AniEditor;
class engFontRef;
class Game;
class SpineAniView;
class WorldEditor;

class QuarrymootApp : public engGameApp, public IInstance<QuarrymootApp>
{
public:
    static constexpr char16_t kProductName[] = u"Quarrymoot";
    // A file of the game's data that every game reads (its tuning parameters): present when the
    // game's data are.
    static constexpr char16_t kGameDataProbe[] = u"data/world.xml";

    // The objects the application can run: the world editor, the running game, the
    // frame-animation editor or the skeletal-animation viewer.
    enum AppMode : int32_t
    {
        kWorldEditor = 0,
        kGame = 1,
        kAniEditor = 2,
        kSpineAniView = 3,
    };

    // Longest frame time handed to the per-frame updates, in seconds; a networked client gets more
    // slack so that it can catch up with its host.
    static constexpr float kMaxFrameTime = 0.06f;
    static constexpr float kMaxFrameTimeNetworkClient = 0.1f;
    // The wheel's zoom: the limits, the factor of one step and the lower limit on a biome level.
    static constexpr float kMinZoom = 0.3f;
    static constexpr float kMaxZoom = 1.8f;
    static constexpr float kMinZoomBiome = 0.41f;
    static constexpr float kZoomOutStep = 0.9f;
    static constexpr float kZoomInStep = 1.1111112f;
    // The code that toggles debug mode when typed.
    static constexpr const char* kDebugCode = "moxle";
    // The log's level mask: info, error and critical messages pass.
    static constexpr int32_t kLogLevelMask = 26;
    // Key code of F9, which switches between the hardware and the software cursor.
    static constexpr int32_t kKeyF9 = 120;
    static constexpr const char* kCursorImage = "gfx/ui/cursor";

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
    // The application while it lives (never made on demand), or null.
    static QuarrymootApp* Instance() { return IInstance<QuarrymootApp>::InstanceIfExists(); }

    void Init() override;
    void Shutdown() override;
    void Update(float dt) override;
    // The update with the network rule of the frame-time clamp given (tests).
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
    // "-editor" runs the world editor instead of the game, "-anieditor" the frame-animation
    // editor, "-skeletons" the skeletal-animation viewer; "+connect_lobby" and
    // the lobby id after it are read apart. "-loopback[:PORT]" puts the store on the loopback
    // broker, "-user:NAME" names this game's user there, and "-userdir:FOLDER" (read by the
    // program before the engine starts) is taken as known. Any other option is named as unknown,
    // on the terminal and in the log, and the game starts without it.
    void OnUnknownOption(const std::u16string& name, const std::u16string& value) override;
    static constexpr char16_t kViewerOption[] = u"-skeletons";
    static constexpr char16_t kEditorOption[] = u"-editor";
    static constexpr char16_t kAniEditorOption[] = u"-anieditor";

    // Asks the running application to quit at its next update; safe to call from a signal handler.
    static void RequestQuit() { s_quitRequested = 1; }

    AppMode GetMode() const { return m_mode; }
    Game* GetGame() const { return m_game; }
    SpineAniView* GetSpineAniView() const { return m_spineAniView.Get(); }
    AniEditor* GetAniEditor() const { return m_aniEditor.Get(); }
    WorldEditor* GetWorldEditor() const { return m_worldEditor; }
    bool IsPausedByFocusLoss() const { return m_pausedByFocusLoss; }
    bool IsDebugMode() const { return m_debugMode; }
    bool IsHardwareCursor() const { return m_hardwareCursor; }
    float GetZoomTarget() const { return m_zoomTarget; }
    int8_t GetZoomDirection() const { return m_zoomDirection; }
    // The frames drawn in the last whole second.
    int32_t GetFramesPerSecond() const { return m_framesPerSecond; }

private:
    // The zoom's move toward its target, keeping the world point under the pointer in place.
    void UpdateZoom(float dt);
    void WheelZoom(int32_t steps);
    void ToggleCursor();
    void CountFrame(float dt);
    // One frame of the editors' own file dialog, run from inside a frame of the editor: the
    // engine's update (its events reach the dialog's GUI only) and drawing, with the dialog alone
    // in a GUI context of its own. False when the application is quitting or a dialog frame runs.
    bool RunDialogFrame(const std::function<void()>& draw);

    engFontRef* m_defaultFont = nullptr;
    AppMode m_mode = kGame;
    // The running game (mode 1); it owns itself and is let go at shutdown.
    Game* m_game = nullptr;
    // The skeletal-animation viewer (mode 3).
    Ref<SpineAniView> m_spineAniView;
    // The frame-animation editor (mode 2): made at start-up, one reference held for the run.
    Ref<AniEditor> m_aniEditor;
    // The world editor (mode 0): made once, with one reference the application holds until it
    // shuts down.
    WorldEditor* m_worldEditor = nullptr;
    // While a dialog frame runs: what it draws.
    const std::function<void()>* m_dialogDraw = nullptr;
    bool m_hardwareCursor = true;
    bool m_pausedByFocusLoss = false;
    float m_zoomTarget = 0.0f;
    int8_t m_zoomDirection = 0;
    int32_t m_softwareCursorImage = -1;
    int32_t m_cursorImageData = -1;
    bool m_debugMode = false;
    // The command line's next word is the lobby id of "+connect_lobby".
    bool m_lobbyIdFollows = false;
    // "-loopback[:PORT]" and "-user:NAME": the store's loopback backend and this game's user on it
    // (port 0: the default one; an empty name: the system's user name).
    bool m_loopback = false;
    uint16_t m_loopbackPort = 0;
    std::string m_loopbackUser;
    // Starts the store on the loopback broker, or offline when no broker can be reached.
    void StartLoopbackStore();
    std::string m_typedCode;
    int32_t m_framesPerSecond = 0;
    int32_t m_framesCounted = 0;
    float m_frameSecond = 0.0f;
    LogListener m_logListener;
    static inline volatile std::sig_atomic_t s_quitRequested = 0;
};
