// The plain picture widget of layout files (type name "image"): one picture, drawn with or
// without alpha blending, and an effect that plays while the pointer is over it.
#pragma once

#include "framework/layout/engLayoutImageHolder.h"

class engLayoutImage : public engLayoutImageHolder
{
public:
    engLayoutImage();

    void SetNoAlpha(bool on) { m_noAlpha = on ? 1 : 0; }
    bool GetNoAlpha() const { return m_noAlpha != 0; }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnDraw() override;
    void OnHoverChanged(bool inside) override;
    // 9: a value that reads as text is the new picture; another value asks for the picture's name
    // (answered as event 9). 10: a value that reads as an integer is the resize type.
    void OnCustomRequest(const engRequest& request) override;

private:
    uint8_t m_noAlpha = 0;
};
