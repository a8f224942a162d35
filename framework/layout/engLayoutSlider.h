// The horizontal slider of layout files (type name "slider"): a track picture and a knob picture
// that the user drags with the left mouse button; its value, between 0 and 1, is reported to the
// layout's queue as event 9 and can be set and asked for through request 9.
#pragma once

#include "framework/layout/engLayoutImageHolder.h"

#include <string>

class engLayoutSlider : public engLayoutImageHolder
{
public:
    enum Slot : int32_t
    {
        kImageTrack = 0,
        kImageKnob = 1,
    };

    engLayoutSlider();
    ~engLayoutSlider() override;

    virtual void SetTrackImage(const std::string& name) { SetImage(name, kImageTrack); }
    virtual const std::string& GetTrackImage() const { return GetImageName(kImageTrack); }
    virtual void SetKnobImage(const std::string& name) { SetImage(name, kImageKnob); }
    virtual const std::string& GetKnobImage() const { return GetImageName(kImageKnob); }
    // Layout units kept free at each end of the track: below 0 gives 0, and at most half the
    // widget's width, so that the knob always has a track to run on.
    virtual void SetDeadzone(int32_t units);
    virtual int32_t GetDeadzone() const { return m_deadzone; }
    // SetValue, and event 9 when the value changed.
    virtual void SetValueAndNotify(float value);
    // Clamped to 0..1; false when value equals the stored value.
    virtual bool SetValue(float value);
    virtual float GetValue() const { return m_value; }
    // Places the knob for the value.
    virtual void UpdateKnob();
    // The value under the last pointer position seen.
    virtual void SetValueFromPointer();

    const vec2f& GetKnobPosition() const { return m_knobPosition; }
    int32_t GetOffset() const { return m_offset; }
    bool IsDragging() const { return m_dragging != 0; }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    // Queues the value as event 9 instead of the picture widgets' "init".
    bool OnInit() override;
    void OnUpdate(float dt) override;
    void OnTransformChanged() override;
    void OnDraw() override;
    void OnPointer(int32_t kind, int32_t x, int32_t y) override;
    void OnPointerButton(int32_t button, bool pressed) override;
    bool OnLoadResources() override;
    // 9: a value that reads as a number sets the value quietly; another asks for it (event 9).
    void OnCustomRequest(const engRequest& request) override;

private:
    vec2i m_trackSize{0, 0};
    vec2i m_knobSize{0, 0};
    int32_t m_offset = 0;
    int32_t m_deadzone = 0;
    vec2f m_knobPosition{0, 0};
    vec2i m_pointer{0, 0};
    float m_value = 0.0f;
    int32_t m_dragging = 0;
};
