// The clickable picture of dialogs (type name "button"): four state pictures (normal, hovered,
// pressed or checked, disabled), a hover and a click sound, and a state machine that turns
// pointer events into the events "click" and "unclick" in the layout's queue. A checkable button
// toggles a checked state instead, reports it to its parent and queues it as event 9.
#pragma once

#include "framework/layout/engLayoutImageHolder.h"

#include <string>

class engLayoutButton : public engLayoutImageHolder
{
public:
    // Picture and sound slots.
    enum Slot : int32_t
    {
        kImageNormal = 0,
        kImageHovered = 1,
        kImagePressed = 2,
        kImageDisabled = 3,
        kSoundHover = 0,
        kSoundClick = 1,
    };
    // Button states; another value draws nothing.
    enum State : int32_t
    {
        kStateNormal = 0,
        kStateHovered = 1,
        kStatePressed = 2,
    };

    engLayoutButton();

    // Unchecks a checked button first when it stops being checkable.
    virtual void SetCheckable(bool on);
    virtual bool IsCheckable() const { return m_checkable != 0; }
    // For a checkable button: the click sound, the state, the report to the parent (request 9
    // named by the value) and event 9 (under the value, or the button's var without one).
    virtual void SetChecked(bool on);
    virtual bool IsChecked() const { return m_checked != 0; }
    virtual void SetValue(const std::string& value) { m_value = value; }
    virtual const std::string& GetValue() const { return m_value; }
    // Kept and saved; hit tests use the widget's bounds.
    virtual void SetPixelMask(bool on) { m_pixelMask = on ? 1 : 0; }
    virtual bool GetPixelMask() const { return m_pixelMask != 0; }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    // A checked checkable button reports its state to its parent and the layout; no "init" event
    // of its own.
    bool OnInit() override;
    void OnDraw() override;
    void OnHoverChanged(bool inside) override;
    void OnPointerButton(int32_t button, bool pressed) override;
    bool OnLoadResources() override;
    // For checkable buttons only. 9: a value that reads as a bool sets the checked state quietly;
    // another value asks for it (answered as event 9). 10: a name equal to the value checks it.
    void OnCustomRequest(const engRequest& request) override;

    // The hovered picture, the normal one where it does not draw or on a mobile device.
    void DrawHovered();
    // The state and the effect of a checked (pressed, effect running) or unchecked button.
    void ShowChecked(bool on);
    // The state an unchecked button rests in: hovered or normal.
    int32_t RestingState() const { return IsHovered() ? kStateHovered : kStateNormal; }
    static bool IsMobileDevice();

    uint8_t m_checkable = 0;
    uint8_t m_checked = 0;
    uint8_t m_pixelMask = 0;
    std::string m_value;
};
