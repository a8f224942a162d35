// A behaviour that lets its object take world clicks inside its size rectangle: it joins the
// scene's click catcher when it starts and leaves it when it is destroyed.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/Vec2.h"

class ClickListenerBehaviour : public GameBehaviour
{
public:
    // Joins the scene's catcher when there is one; it does not try again later.
    void Start() override;
    void OnDestroy() override;
    // True when the point lies in the owner's size rectangle (bounds included; an empty rectangle
    // takes nothing).
    virtual bool OnClick(const vec2f& worldPoint);
};
