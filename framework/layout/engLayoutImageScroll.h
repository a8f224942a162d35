// The scrolling picture of layout files (type name "scroll"): its picture is tiled across the
// widget's width and moves sideways at a given speed, as a backdrop of clouds or a ticker does.
#pragma once

#include "framework/layout/engLayoutImage.h"

class engLayoutImageScroll : public engLayoutImage
{
public:
    engLayoutImageScroll();
    ~engLayoutImageScroll() override;

    // Layout units per second; 0 also stops the scrolling.
    virtual void SetSpeed(float speed);
    virtual float GetSpeed() const { return m_speed; }
    // The displacement of the picture, taken modulo the widget's width.
    virtual void SetScrollPosition(float position);
    virtual float GetScrollPosition() const { return m_position; }
    // Turning it on with speed 0 leaves it off.
    virtual void SetPlay(bool on);
    virtual bool GetPlay() const { return m_play != 0; }

    float GetScrollOffset() const { return m_scrollOffset; }

    void BuildQuads() override;
    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnUpdate(float dt) override;
    void OnDraw() override;
    // The height is the picture's; the width is free.
    void OnSizeChanged() override;
    // 9: a value that reads as a bool starts or stops the scrolling; another asks whether it
    // runs (answered as event 9).
    void OnCustomRequest(const engRequest& request) override;

private:
    uint8_t m_play = 0;
    float m_speed = 0.0f;
    float m_scrollOffset = 0.0f;
    float m_position = 0.0f;
};
