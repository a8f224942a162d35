// The one-shot behaviour of a scroll that, after a short show, reveals the nearest guardian still
// hidden in unexplored rock: it casts the light spell on the guardian's cell, moves the camera
// there and lets the scroll go.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

class GameObject;

class MagicFindGuardianBehaviour : public TaskBehaviour
{
public:
    static constexpr int32_t kEffectLayer = 97;
    static constexpr float kEffectSeconds = 5.0f;
    // The hidden flag of a cell.
    static constexpr uint16_t kHiddenFlag = 2;

    // The "logo_effect" and "logo_sound" at the scroll, then the search after 2 seconds.
    void Start() override;
    // The search: the nearest guardian on a hidden cell gets the light of "light_item" and the
    // camera; the scroll's object goes in any case.
    void Reveal();

    // The nearest object tagged "scroll_guardian" on a hidden cell, by squared cell distance from
    // the cell, the first the tag search lists on ties; null when none.
    static GameObject* FindGuardian(const World* world, const vec2i& from);
};
