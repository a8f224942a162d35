// The tooltip controller of one layout: it watches the pointer over registered objects and, after
// a delay or on a press, shows a hint panel of the same layout ("Hint", with its text object
// "HintText" and an optional anchor "HintTarget", each name after a prefix) holding the object's
// hint text, placed at the object or at the pointer and kept inside the screen's width.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class engLayout;
class engLayoutObject;

class engLayoutHint
{
public:
    // Show modes.
    enum ShowMode : int32_t
    {
        // Every pointer event over the object hides the hint and restarts the delay.
        kShowWhileResting = 0,
        kShowPlain = 1,
        // Leaving the object keeps the hint while the pointer is over the panel.
        kShowKeepOverPanel = 2,
        // The hint stays when the pointer leaves, moves on a press and hides after the delay.
        kShowSticky = 3,
    };
    // Position modes.
    enum PositionMode : int32_t
    {
        kAtObjectCentre = 0,
        kAtPointer = 1,
    };
    // Trigger modes.
    enum TriggerMode : int32_t
    {
        // Only a press shows the hint.
        kTriggerPress = 1,
        // A press shows it at the next update.
        kTriggerPressSoon = 2,
    };

    struct Entry
    {
        std::u16string text;
        std::map<uint8_t, std::u16string> arguments;
    };

    engLayoutHint(engLayout* layout, const std::string& prefix, float delay, int32_t showMode, int32_t positionMode,
                  int32_t triggerMode);
    virtual ~engLayoutHint();
    engLayoutHint(const engLayoutHint&) = delete;
    engLayoutHint& operator=(const engLayoutHint&) = delete;

    // Registers every object of the layout that has a hint text.
    virtual void RegisterAll();
    virtual void Show(engLayoutObject* object);
    virtual void ShowAt(const vec2f& point, const std::u16string& text);
    virtual void Hide();
    virtual bool IsShown() const { return m_shown != 0; }
    virtual void Update(float dt);
    // Every pointer event of the owner: kind as engLayoutObject::Pointer, screen pixels.
    virtual void HandleInput(int32_t kind, int32_t x, int32_t y);
    // A text replaces the object's own hint text; an empty one removes the object's entry.
    virtual void SetText(engLayoutObject* object, const std::u16string& text);
    virtual void SetText(std::string_view var, const std::u16string& text);
    // The text of "%n" in the object's hint; an empty one removes it.
    virtual void SetArgument(engLayoutObject* object, uint8_t n, const std::u16string& text);
    virtual void SetArgument(std::string_view var, uint8_t n, const std::u16string& text);
    virtual void SetDisabled(bool on);
    virtual bool IsDisabled() const { return m_disabled != 0; }
    virtual engLayoutObject* GetHintObject() const { return m_hintObject; }
    virtual engLayoutObject* GetHintTextObject() const { return m_hintTextObject; }
    virtual engLayoutObject* GetHintTargetObject() const { return m_hintTargetObject; }
    virtual engLayoutObject* GetCurrentObject() const { return m_current; }

    const std::map<engLayoutObject*, Entry>& GetRegistry() const { return m_registry; }
    float GetTimer() const { return m_timer; }

protected:
    // Called before the hint is placed; nothing here.
    virtual void OnShow(engLayoutObject*) {}

    uint8_t m_disabled = 0;
    uint8_t m_shown = 0;
    engLayout* m_layout = nullptr;
    engLayoutObject* m_hintObject = nullptr;
    engLayoutObject* m_hintTextObject = nullptr;
    engLayoutObject* m_hintTargetObject = nullptr;
    int32_t m_showMode = kShowPlain;
    int32_t m_positionMode = kAtPointer;
    int32_t m_triggerMode = kTriggerPressSoon;
    std::map<engLayoutObject*, Entry> m_registry;
    engLayoutObject* m_current = nullptr;
    float m_timer = 0;
    float m_delay = 0;
};
