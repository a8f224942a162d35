// A behaviour that gives its game object a tooltip over the object's box on the HUD's layout;
// other behaviours of the object set its text through ILayoutHint.
#pragma once

#include "Source/Game/hud/LayoutHintBbox.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/ILayoutHint.h"
#include "core/IMouseHandler.h"

#include <string>

class LayoutHintBehaviour : public GameBehaviour, public IMouseHandler, public ILayoutHint
{
public:
    // The delay before the configuration is read, and when "overtime" is absent or 0.
    static constexpr float kInitialDelay = 1.0f;
    static constexpr float kDefaultDelay = 0.5f;

    // "varname": the prefix of the hint elements in the HUD's layout; "overtime": the delay in
    // seconds. The tooltip is made anew on the HUD's layout (none without a HUD).
    void Awake() override;
    // Hands a changed text and the owner's box to the tooltip, disables it while the owner's cell
    // is hidden, and advances it.
    void Update(float dt) override;
    void OnDestroy() override;
    // Passes the event to the tooltip; never takes it, so that it goes on to other handlers.
    bool OnMouse(int32_t kind, const vec2i& position) override;
    void SetHintText(const std::string& text) override;

    LayoutHintBbox* GetBox() const { return m_bbox.Get(); }
    const std::string& GetPrefix() const { return m_prefix; }
    float GetDelay() const { return m_delay; }
    const std::string& GetHintText() const { return m_hintText; }

protected:
    Ref<LayoutHintBbox> m_bbox;
    std::string m_prefix;
    float m_delay = kInitialDelay;
    std::string m_hintText;
    bool m_textChanged = true;
};
