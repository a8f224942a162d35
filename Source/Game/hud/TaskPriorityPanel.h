// The job-priority equaliser of the HUD: a button opening a panel of named presets (which kinds of
// work the dwarves prefer), an optional equaliser of nine sliders, one per job category, and beside
// each slider up to eight icons of the dwarves busy in that category. It works on elements of the
// HUD's layout; the presets, the working preset and their file are the job system's.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

class engLayout;
class engLayoutObject;
class engRequest;
class TaskPresets;

class TaskPriorityPanel
{
public:
    // The timer that rebuilds the dwarf icons once a second.
    static constexpr const char* kTimerName = "update_dwarfs";
    static constexpr float kTimerPeriod = 1.0f;
    // Icons per category at most, and the step between them in layout units.
    static constexpr int32_t kMaxIcons = 8;
    static constexpr float kIconStep = 16.0f;
    // The number of sliders: eight categories and the reach weight.
    static constexpr int32_t kSliderCount = 9;
    // The layout of the question asked before unsaved changes are lost.
    static constexpr const char* kQuestionLayout = "mess_preset_modified";

    // Asks the player the question and calls the answer with true for yes, false for no.
    using Answer = std::function<void(bool)>;
    using Question = std::function<void(Answer)>;

    // Closed, the equaliser hidden; starts the icon timer.
    explicit TaskPriorityPanel(engLayout* layout);
    // Removes the timer and drops the callback.
    ~TaskPriorityPanel();
    TaskPriorityPanel(const TaskPriorityPanel&) = delete;
    TaskPriorityPanel& operator=(const TaskPriorityPanel&) = delete;

    // Shows the main button, the presets and the sliders of the working preset; called when the
    // HUD is shown.
    void Init();
    // The panel's buttons, check box and sliders; never consumes the request (false).
    bool OnRequest(const engRequest& request);
    // A press outside "eq_hitbox" closes the panel while the equaliser is hidden; never consumes
    // the event (false).
    bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // Opens or closes the preset panel; the callback hears whether the equaliser is visible.
    void SetOpen(bool open);
    bool IsOpen() const { return m_open; }
    bool IsEqualizerShown() const { return m_equalizerShown; }
    // The equaliser is on the screen: the panel open with the equaliser shown.
    bool IsEqualizerOpen() const { return m_open && m_equalizerShown; }

    // Told whether the equaliser is visible, each time that may have changed.
    void SetOpenCallback(std::function<void(bool)> callback) { m_onEqualizerShown = std::move(callback); }
    const std::function<void(bool)>& GetOpenCallback() const { return m_onEqualizerShown; }
    // How the question before losing unsaved changes is asked; without one the answer is no, so
    // nothing is lost.
    void SetQuestion(Question question) { m_question = std::move(question); }
    // How many dwarves are busy in a category; the job system's count unless set.
    using DwarfCounter = std::function<int32_t(int32_t category)>;
    void SetDwarfCounter(DwarfCounter counter) { m_dwarfCounter = std::move(counter); }

    // The refreshes, each quiet: the requests its own changes queue are dropped.
    void UpdateMainButtons();
    void UpdatePresets();
    void UpdateSliders();
    // "eq_restore" enabled while the working preset differs from its default, "eq_save" while it
    // has unsaved changes; only while the equaliser is visible.
    void UpdateButtons();
    // The icons of the dwarves busy in each category, at most eight; only while the equaliser is
    // visible.
    void UpdateDwarfList();

    engLayout* GetLayout() const { return m_layout; }
    // The HUD's layout when the HUD replaces it; the panel's state stays.
    void SetLayout(engLayout* layout) { m_layout = layout; }

private:
    engLayoutObject* Find(const char* name) const;
    void SetVisible(const char* name, bool visible);
    void SetEnabled(const char* name, bool enabled);
    // The slider's track picture for the weight: "red_full_bar" at 0, else "red_bar" for the
    // reach slider and "bar" for the others.
    static void SetBarImage(engLayoutObject* slider, int32_t index, float weight);
    void TellEqualizer();
    void ChoosePreset(int32_t index);
    void Ask(Answer answer);

    engLayout* m_layout = nullptr;
    bool m_open = false;
    bool m_equalizerShown = false;
    std::function<void(bool)> m_onEqualizerShown;
    Question m_question;
    DwarfCounter m_dwarfCounter;
};
