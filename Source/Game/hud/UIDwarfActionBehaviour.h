// The icon over a dwarf that shows what it is doing (digging, building, eating ...) as a skin of a
// small skeleton, with an optional short text over it; the dwarf's logic drives it through
// IActionUI.
#pragma once

#include "Source/Game/objects/IActionUI.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>

class UIDwarfActionBehaviour : public SpineBehaviour, public IActionUI
{
public:
    static constexpr int32_t kActionCount = 12;
    static constexpr float kTextScale = 0.4f;

    // The skin of an action id; null outside 0 to 11.
    static const char* SkinOf(int32_t actionId);
    // The top-left of the text of the size (font units) over the icon's screen point: centred,
    // lifted 40 screen units for action 0 and 90 for the others.
    static vec2f TextPosition(const vec2f& iconPoint, const vec2i& textSize, int32_t actionId);

    // "offset" (default (0, -40)), the icon's green tint, and the icon skeleton named by "spine"
    // playing "ani" in a loop.
    void Awake() override;
    // Advances the icon, hides it while the object is out of view, and sets the skin of the
    // action once a changed action is to be shown. An action outside the table changes no skin.
    void Update(float dt) override;
    // With an icon, queues the text and the icon into the overlay layer, tinted by the colour.
    void Render() override;

    void SetAction(int32_t actionId) override;
    void SetText(const String& text) override;
    void SetVisible(bool visible) override;
    void SetShowText(bool show) override;
    void SetColor(const std::array<float, 4>& colour) override { SpineBehaviour::SetColor(colour); }

    bool IsVisible() const { return m_visible; }
    bool IsShowingText() const { return m_showText; }
    const vec2f& GetOffset() const { return m_offset; }
    int32_t GetActionId() const { return m_actionId; }
    bool IsDirty() const { return m_dirty; }
    const String& GetText() const { return m_text; }

private:
    // Draws the text and the icon at the icon's screen point.
    void Draw(const vec2f& point) const;

    bool m_visible = false;
    bool m_showText = false;
    vec2f m_offset{0.0f, 0.0f};
    int32_t m_actionId = -1;
    bool m_dirty = false;
    String m_text;
    // The text as the font takes it, converted when the text is set rather than every frame.
    std::u16string m_wideText;
};
