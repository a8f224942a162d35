// A button or panel of a dialog drawn as an animated skeleton instead of its pictures: one
// skeleton instance bound to one object of a dialog layout, drawn in its place at its scale and
// colour, playing named animations on request (after a delay, or as a chain joined by "|"), and
// telling listeners of its skeleton's events and of the end of an animation it waits for. When the
// button goes it lets go of the pictures of its skeleton's resource (they load again when drawn).
#pragma once

#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class engLayoutObject;
class IContainer;

class SpineButton : public ReferenceCount
{
public:
    // The skeleton of the catalogue's entry, not registered for the catalogue's update, with the
    // skin and the object's current scale. The object is not owned; null draws nowhere.
    SpineButton(engLayoutObject* object, const HashString& animation, const String& skin);
    // A button on a skeleton made elsewhere (null: a button without skeleton).
    SpineButton(engLayoutObject* object, Ref<SpineAnimationEntity> skeleton);
    ~SpineButton() override;
    SpineButton(const SpineButton&) = delete;
    SpineButton& operator=(const SpineButton&) = delete;

    // Starts the animation now (delay 0 or less) or after the delay; a text of several names
    // joined by "|" plays them one after another, only the last one looping. The animation that
    // is current already is left alone (0 returned); otherwise the loop flag is returned.
    int32_t Play(const HashString& animation, int32_t loop, float delay);
    // Draws the skeleton once started, when the object is the one it is drawn with (its anchor
    // unless another was given), at the anchor's place, scale, colour and opacity; true when it
    // drew.
    bool Draw(const engLayoutObject* object);
    // The element that gives the place, scale and colour (null draws nowhere), and the element
    // with which the skeleton is drawn (null: the anchor). Neither is owned.
    void SetAnchor(engLayoutObject* object) { m_object = object; }
    void SetDrawnWith(engLayoutObject* object) { m_drawnWith = object; }
    engLayoutObject* GetDrawnWith() const { return m_drawnWith ? m_drawnWith : m_object; }
    // Runs a delay out, advances the skeleton, and calls the listeners.
    void Update(float dt);
    void SetSkin(const String& skin);
    // The skeleton takes the object's scale again (after the window changed size).
    void RefreshScale();

    // Called with Arguments2<HashString, HashString> (animation, button name) when an animation
    // the button waits for has ended, and (event, button name) when the skeleton fired an event in
    // the last update. The button owns the callbacks.
    void SetFinishedListener(IContainer* listener);
    void SetEventListener(IContainer* listener);

    const HashString& GetName() const { return m_name; }
    void SetName(const HashString& name) { m_name = name; }
    bool IsRemovePending() const { return m_removePending != 0; }
    void SetRemovePending(bool pending) { m_removePending = pending ? 1 : 0; }
    const HashString& GetCurrentAnimation() const { return m_current; }
    const HashString& GetPendingAnimation() const { return m_pending; }
    float GetDelay() const { return m_delay; }
    bool IsStarted() const { return m_started != 0; }
    bool IsWaitingForEnd() const { return m_waitForEnd != 0; }
    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }
    engLayoutObject* GetObject() const { return m_object; }

private:
    std::unique_ptr<IContainer> m_finishedListener;
    std::unique_ptr<IContainer> m_eventListener;
    Ref<SpineAnimationEntity> m_skeleton;
    engLayoutObject* m_object = nullptr;
    engLayoutObject* m_drawnWith = nullptr;
    HashString m_name;
    uint8_t m_removePending = 0;
    HashString m_current;
    uint8_t m_waitForEnd = 0;
    float m_delay = 0.0f;
    HashString m_pending;
    uint8_t m_loop = 0;
    uint8_t m_started = 0;
    // The names of the last chain played, kept so that playing chains again needs no new list.
    std::vector<String> m_chainParts;
};
