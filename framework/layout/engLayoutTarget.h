// The invisible marker of layout files (type name "target"): it reports "init" to its parent when
// it is placed (once, or at every move), and with an anchor it keeps its distance from one side
// of its parent when the parent is resized.
#pragma once

#include "framework/layout/engLayoutObject.h"

class engLayoutTarget : public engLayoutObject
{
public:
    engLayoutTarget();

    // Also arms the next report.
    virtual void SetOnce(bool on);
    virtual bool GetOnce() const { return m_once != 0; }
    // Turned on with a parent, the parent's size becomes the one later sizes are measured from.
    virtual void SetAnchor(bool on);
    virtual bool GetAnchor() const { return m_anchor != 0; }
    // Inverted, the target keeps its distance from the left (upper) edge instead of the right
    // (lower) one.
    virtual void SetInvertX(bool on) { m_invertX = on ? 1 : 0; }
    virtual bool GetInvertX() const { return m_invertX != 0; }
    virtual void SetInvertY(bool on) { m_invertY = on ? 1 : 0; }
    virtual bool GetInvertY() const { return m_invertY != 0; }

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnTransformChanged() override;
    void OnParentSizeChanged() override;

private:
    uint8_t m_armed = 1;
    uint8_t m_once = 1;
    uint8_t m_anchor = 0;
    vec2f m_parentSize{0, 0};
    uint8_t m_invertX = 0;
    uint8_t m_invertY = 0;
};
