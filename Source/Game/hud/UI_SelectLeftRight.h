// A small dialog control that steps through a fixed list of choices with a "left" and a "right"
// button, one choice shown at a time: a press steps once on release, a held button repeats after
// 0.8 s every 0.1 s. A change raises a named global event with the new choice; another global
// event sets the choice from outside, and "ui_enable" locks or unlocks every selector.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class engLayoutObject;

// One choice: its value (a number, an index or a hashed name), its text and a tag carried along.
struct UIItem
{
    uint32_t value = 0;
    std::string text;
    std::string tag;
};

class UI_SelectLeftRight : public IUIElement
{
public:
    // The wait before a held button repeats, and the time between repeated steps.
    static constexpr float kHoldDelay = 0.8f;
    static constexpr float kRepeatPeriod = 0.1f;

    // The choices given: "select" is emptied and filled with one copy of "template_item" per
    // choice, showing its text. An index outside the list selects the first choice. A null
    // control keeps only the event names and stays inert.
    UI_SelectLeftRight(engLayoutObject* control, const std::vector<UIItem>& items, int32_t index,
                       std::string changeEvent, std::string selectEvent);
    // The choices are the children of "select": a text object's text, hashed (case-insensitive)
    // for its value. The index is taken as given.
    UI_SelectLeftRight(engLayoutObject* control, int32_t index, std::string changeEvent, std::string selectEvent);
    // Removes its global listeners.
    ~UI_SelectLeftRight() override;
    UI_SelectLeftRight(const UI_SelectLeftRight&) = delete;
    UI_SelectLeftRight& operator=(const UI_SelectLeftRight&) = delete;

    // Presses and releases of its own "left" and "right" buttons.
    bool OnRequest(const engRequest& request) override;
    // The control's name, exactly (case-sensitive).
    bool HasName(std::string_view name) const override;
    // Raises the change event again with the current choice; answers the index.
    int32_t GetValue() const override;
    // Enables (non-zero) or disables the control.
    void SetValue(int32_t value) override;
    // The hold-to-repeat timing.
    void Update(float dt) override;

    void StepLeft();
    void StepRight();
    // A choice set from outside: for this control's name, the item at the index, else the first
    // item of the value; nothing when neither exists. Raises no change event.
    void OnSelectEvent(const std::string& name, int32_t index, uint32_t value);
    void Refresh();

    int32_t GetIndex() const { return m_index; }
    // The current choice; before the first step of a control built on its layout's choices, the
    // item at its index.
    UIItem GetCurrent() const;
    const std::vector<UIItem>& GetItems() const { return m_items; }
    const std::string& GetName() const { return m_name; }
    bool IsEnabled() const { return m_enabled; }
    float GetHoldTime() const { return m_holdTime; }

private:
    void RegisterListeners();
    void OnEnable(bool enabled) { SetValue(enabled ? 1 : 0); }
    void MakeCurrent(int32_t index);
    void RaiseChange() const;
    engLayoutObject* FindUnder(const char* name) const;

    int32_t m_index = 0;
    UIItem m_current;
    bool m_currentSet = false;
    std::string m_changeEvent;
    std::string m_selectEvent;
    std::string m_name;
    bool m_enabled = true;
    engLayoutObject* m_control = nullptr;
    engLayoutObject* m_select = nullptr;
    std::vector<UIItem> m_items;
    bool m_stepLeft = false;
    float m_holdTime = -1.0f;
    float m_repeatTime = 0.0f;
};
