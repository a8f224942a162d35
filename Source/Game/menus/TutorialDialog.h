// The tutorials: short hint panels of "data/tutorial.xml" (a character, a text, an optional
// pointer at an element of another window, a skip box and a close mark) with their texts from
// "lang/tutorial_locale.csv" of the game and of every enabled mod. A tutorial starts by name, when
// a quest task it names completes, when the tutorial it follows closes, or through the built-in
// trigger "first_tool"; it shows once per game unless repeatable, and the done flags are saved
// with the world. One window on the layout "ui_tutorial" shows the running tutorial; further
// starts wait in a queue.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/BaseString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class IByteStream;
class SoundInstance;

// One tutorial, as read from its "tutorial" element.
struct TutorialInfo
{
    std::string name;
    std::string start;
    std::string startOnClose;
    std::string startOnTaskCompleted;
    std::string close;
    std::string sound;
    std::string closeEventLayout;
    std::string closeEvent;
    std::string panel;
    int32_t arrowType = 1;
    std::string arrowDestLayout;
    std::string arrowDest;
    std::string need;
    std::string text;
    bool done = false;
    bool catchMouse = true;
    bool repeatable = false;
    std::string group;
    std::string blockDialog;
    bool important = false;
    bool noSkip = false;
};

// The running game's side of the tutorials, set by the game (tests set their own).
struct TutorialHost
{
    // Creates, keeps and shows the window for the first tutorial started while none runs; null
    // when the game cannot show one.
    std::function<class TutorialDialog*(const TutorialInfo&)> showWindow;
    // Shows or hides the HUD's lower panel.
    std::function<void(bool)> showDownPanel;
    // How often the inventory window was shown since the level started.
    std::function<int32_t()> inventoryOpenCount;
    // The player's tutorial switches.
    std::function<bool()> ordinaryOff;
    std::function<bool()> importantOff;
    std::function<void(bool)> setOrdinaryOff;
    std::function<void(bool)> setImportantOff;
    std::function<std::vector<std::string>*()> skippedGroups;
    // Whether the resource "club" has an open recipe whose ingredients are all in stock.
    std::function<bool()> firstToolReady;
    // Plays the voice file; the playing sound, or null.
    std::function<SoundInstance*(const std::string&)> playVoice;
};

// Starts the first not-done tutorial of the name; false when there is none or it may not start.
bool ShowTutorial(const std::string& name);

class TutorialDialog : public Dialog
{
public:
    static constexpr const char* kLayoutName = "ui_tutorial";
    static constexpr const char* kDataFile = "data/tutorial.xml";
    static constexpr const char* kTextFile = "lang/tutorial_locale.csv";
    static constexpr float kCloseDelay = 2.0f;
    static constexpr float kPresentDelay = 0.5f;
    // Pointer elements by arrow type.
    static constexpr std::array<const char*, 8> kPointers{"hand_left_up",    "hand_right_up",   "hand_left_down",
                                                          "hand_right_down", "arrow_left_up",   "arrow_right_up",
                                                          "arrow_left_down", "arrow_right_down"};
    // Character panels, in the order they are hidden.
    static constexpr std::array<const char*, 7> kPanels{"warrior",          "scientist", "goblin", "goblin_boss_right",
                                                        "goblin_boss_left", "sphinx",    "pirate"};

    explicit TutorialDialog(const TutorialInfo& current);
    ~TutorialDialog() override;

    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    int32_t Hide() override;
    bool CanBeShown() const override { return true; }

    // Shows the current tutorial's panel, text, pointer and voice; with another tutorial up, its
    // panel hides first and the presentation comes again after half a second.
    void Present();
    // Marks the current tutorial done (unless repeatable), starts its followers, and closes the
    // window when none starts.
    void CloseAndAdvance();

    const TutorialInfo& GetCurrent() const { return m_current; }
    const TutorialInfo& GetShownTutorial() const { return m_shown; }
    void SetCurrent(const TutorialInfo& info) { m_current = info; }
    float GetCloseDelay() const { return m_closeDelay; }
    void SetCloseDelay(float seconds) { m_closeDelay = seconds; }

    // ---- The module ----
    static void SetHost(TutorialHost host) { s_host = std::move(host); }
    static TutorialHost& GetHost() { return s_host; }

    static bool StartByName(const std::string& name) { return ShowTutorial(name); }
    static bool StartOnTaskCompleted(const std::string& taskName);
    static void OnCloseEvent(const std::string& eventName);
    static int32_t FindTutorial(const std::string& name);
    // Marks the first not-done tutorial of the name done.
    static void MarkDone(const std::string& name);
    static bool IsDone(const std::string& name);
    static bool StartByIndex(int32_t index);
    // Called by the running game every frame of play with 0.
    static void UpdateTriggers(int32_t force);
    static int GetTriggerChecks() { return s_triggerChecks; }
    // Empties the start queue and clears every done flag (a game starts or loads).
    static void ResetAll();
    static int GetResetCount() { return s_resets; }
    static void ReloadTexts();

    // The layout name of the window the running tutorial blocks from closing; empty while no
    // tutorial runs. The inventory refuses to close over its own.
    static const String& GetBoundLayout();
    // Overrides the blocked layout (tests of the windows that check it); empty clears.
    static void SetBoundLayout(const String& layout) { s_boundLayout = layout; }

    // The done flags: int32 count, then per tutorial its name and its done byte. False when a
    // write failed.
    static bool SaveState(IByteStream& stream);
    // Reads what SaveState wrote, by the load version; false when a read fails.
    static bool LoadState(IByteStream& stream);

    // Loading: the list from kDataFile, the texts from kTextFile.
    static void LoadTutorials();
    // Reads the list from an XML document's text (replacing it); the texts are taken from the
    // text table. Exposed for tests and the fuzz target.
    static void ReadTutorials(std::string_view xml);
    static void LoadTexts();
    // One CSV file's lines into the text table, for the language.
    static void ReadTexts(std::string_view csv, const std::string& language);
    // The arrow type of a name (exact); 1 when unknown.
    static int32_t ArrowTypeOf(std::string_view name);
    // The voice file of a sound value, or empty when the value would leave the sound folder.
    static std::string VoicePath(const std::string& value);

    static std::vector<TutorialInfo>& List() { return s_tutorials; }
    static std::unordered_map<std::string, std::string>& Texts() { return s_texts; }
    static std::vector<std::string>& Queue() { return s_queue; }
    static TutorialDialog* Running() { return s_running; }
    // Forgets the list, texts, queue and running window (tests).
    static void Clear();

private:
    void MarkCurrentDone();
    void StopVoice();
    void HidePanelsAndPointers();
    bool Closes(const engRequest& request) const;
    friend class TutorialLayoutListener;

    TutorialInfo m_current;
    TutorialInfo m_shown;
    float m_closeDelay = kCloseDelay;
    Ref<SoundInstance> m_voice;

    static inline std::vector<TutorialInfo> s_tutorials;
    static inline std::unordered_map<std::string, std::string> s_texts;
    static inline std::vector<std::string> s_queue;
    static inline TutorialDialog* s_running = nullptr;
    static inline TutorialHost s_host;
    static inline int s_triggerChecks = 0;
    static inline int s_resets = 0;
    static inline String s_boundLayout;
};
