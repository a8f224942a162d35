// The start-up logos on the layout "logo": they fade in with the animation "Fade" of the
// animation library, stay about five seconds (4.875 to 5.125 s on the behaviour trees' clock) or
// until the left button or the space bar is down, and the screen closes itself; the loading
// sequence then goes on. The timing is a small behaviour tree ticked once a frame. A logo whose
// layout could not be loaded has nothing to show and closes at its first update.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/hud/Dialog.h"

#include <cstdint>
#include <memory>

class LogoDialog : public Dialog
{
public:
    // The engine's key code of the space bar.
    static constexpr int32_t kKeySpace = 32;
    static constexpr float kShowSeconds = 5.0f;
    static constexpr float kShowSpread = 0.25f;

    // Builds the tree on the screen's layout.
    LogoDialog();
    ~LogoDialog() override;

    bool CanBeShown() const override { return true; }
    // The base's show, then the logos' group "common" made visible.
    void Show() override;
    // Ticks the tree with the frame time, then the base's update.
    uint32_t Update(float dt) override;

    const Behaviour::Root* GetTree() const { return m_tree.get(); }

private:
    std::unique_ptr<Behaviour::Root> m_tree;
};
