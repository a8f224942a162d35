// Mix-in base of framework objects that carry a colour (opaque white at construction).
#pragma once

#include "core/Color4i.h"

class engColoredItem
{
public:
    // Each setter stores the values unchecked, then raises OnColorChanged.
    virtual void SetColor(const Color4i& colour)
    {
        m_color = colour;
        OnColorChanged();
    }
    virtual void SetColor(const int rgb[3]) { SetColor(rgb[0], rgb[1], rgb[2]); }
    virtual void SetColor(int red, int green, int blue) { SetColor(red, green, blue, 255); }
    virtual void SetColor(int red, int green, int blue, int alpha) { SetColor(Color4i(red, green, blue, alpha)); }
    virtual const Color4i* GetColor() const { return &m_color; }
    virtual void OnColorChanged() {}

protected:
    // Not deleted through this base: it has no virtual destructor by design.
    ~engColoredItem() = default;

    Color4i m_color{255, 255, 255, 255};
};
