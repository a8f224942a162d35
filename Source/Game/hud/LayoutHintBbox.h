// A tooltip for one rectangle, in screen pixels or in world units: shown at the pointer once it
// rested inside the box for the delay, following it while it stays, hidden once it left.
#pragma once

#include "core/BBox.h"
#include "core/ReferenceCount.h"
#include "framework/layout/engLayoutHint.h"

#include <string>

class LayoutHintBbox : public ReferenceCount, public engLayoutHint
{
public:
    // The hint elements prefix + "Hint", "HintText", "HintTarget" of the layout; every pointer
    // event over the box counts, the hint shows at the pointer after the delay.
    LayoutHintBbox(engLayout* layout, const std::string& prefix, float delay);

    // The box's position (its centre) and size, and the text shown (UTF-8).
    virtual void SetBox(const vec2f& position, const vec2f& size, const std::string& text);
    // Shows the text at the pointer unless the hint is disabled.
    virtual void ShowText();

    // Restarts the delay when the pointer enters the box; every pointer kind counts.
    void HandleInput(int32_t kind, int32_t x, int32_t y) override;
    void Update(float dt) override;

    // False: the box is in screen pixels; true: in world units, the pointer turned into a world
    // point before the test.
    void SetWorldBox(bool on) { m_worldBox = on; }
    bool IsWorldBox() const { return m_worldBox; }
    const BBox& GetBox() const { return m_box; }
    const std::string& GetText() const { return m_hintText; }
    bool IsInside() const { return m_inside; }

private:
    bool m_worldBox = false;
    BBox m_box;
    std::string m_hintText;
    bool m_inside = false;
};
