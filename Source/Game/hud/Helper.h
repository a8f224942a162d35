// Short-lived hint elements that a layout already holds (help notes at a clicked cell, the
// dwarves' speech bubbles, notes next to controls): a caller names a prefix, the layout's element
// prefix + "Hint" is bound to a hint with an integer id, shown with a small animation, kept on a
// screen or world point every frame and hidden and forgotten when its time is up.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engRequestParam.h"

#include <cstdint>
#include <string>
#include <vector>

class Dialog;
class engLayout;
class engLayoutObject;

// One live hint. The layout objects belong to their layout; the hint only points at them.
struct HelpItem
{
    // Seconds the hint stays; counted down by the update.
    float remaining = 0.0f;
    // prefix + "Hint"; null for a hint asked for while no layout could show it (see AddHint).
    engLayoutObject* hintObject = nullptr;
    // prefix + "HintTarget", the child put on the target; null when the layout has none.
    engLayoutObject* targetObject = nullptr;
    // prefix + "HintText", which receives the text; null when the layout has none.
    engLayoutObject* textObject = nullptr;
    engLayout* layout = nullptr;
    // The point the hint is placed on: screen pixels (mode 0) or a world point (mode 1).
    vec2f target{0, 0};
    int32_t positionMode = 0;
    int32_t style = 0;
    int32_t id = -1;
    // What the caller asked: the prefix and the text (UTF-8).
    String prefix;
    String text;
};

class Helper : public IInstance<Helper>
{
public:
    Helper();

    // Position modes: a screen point, a world point turned into a screen point every frame, or
    // the element left where it is.
    static constexpr int32_t kScreenPoint = 0;
    static constexpr int32_t kWorldPoint = 1;
    static constexpr int32_t kNotMoved = 2;
    // Styles: pop in by scale and shrink away, appear at once and fade away, blink.
    static constexpr int32_t kStylePop = 0;
    static constexpr int32_t kStyleFade = 1;
    static constexpr int32_t kStyleBlink = 2;
    // Length of the show and hide animations, seconds.
    static constexpr float kAnimationTime = 0.3f;

    // Binds the layout's element prefix + "Hint" to a hint showing the UTF-8 text at the target
    // for duration seconds; its id, or -1 when the layout is null or has no such element. A hint
    // already bound to that element keeps its id: with updateExisting it takes the new time,
    // target and text (its mode and style stay); without, nothing changes.
    int32_t AddHint(const String& prefix, engLayout* layout, const vec2f& target, const String& text, float duration,
                    int32_t positionMode, bool updateExisting, int32_t style);
    // A hint on the dialog's layout; with a null dialog on the HUD's. A hint that no HUD can show
    // (none yet, or one without the element) is kept as a record of its own without element: it
    // shows nothing and is forgotten when its time is up, so that its caller's id stays good.
    int32_t AddHint(const String& prefix, const Dialog* dialog, const vec2f& target, const String& text, float duration,
                    int32_t positionMode, bool updateExisting, int32_t style);
    // A note at a world point on the HUD's layout: position mode 1, style 0, updating the note
    // already shown by that element.
    int32_t AddHint(const String& prefix, const String& text, const vec2f& worldPoint, float duration)
    {
        return AddHint(prefix, static_cast<const Dialog*>(nullptr), worldPoint, text, duration, kWorldPoint, true,
                       kStylePop);
    }
    // Hides the hint's element and forgets the hint; -1 and unknown ids are ignored.
    void RemoveHint(int32_t id);
    // Replaces the hint's target; -1 and unknown ids are ignored.
    void SetHintPosition(int32_t id, const vec2f& target);
    // Hides and forgets every hint bound to the layout (dialogs call it as they end).
    void RemoveLayoutHints(const engLayout* layout);
    // Hides every hint element without forgetting the hints: one whose time is not up is shown
    // again, with its show animation, by the next update.
    void HideAll();
    // Once a frame: counts the hints down, shows, places and hides their elements.
    void Update(float dt);

    // The hint of the id, or null.
    HelpItem* Find(int32_t id);
    const std::vector<HelpItem>& GetHints() const { return m_items; }

private:
    int32_t AddItem(HelpItem item, const String& text);
    // A hint with nothing set, whose texts take the storage of a forgotten one when there is one.
    HelpItem NewItem();
    // Erases the hint at the index, keeping it among the forgotten ones while there is room.
    void Forget(size_t index);
    void SendText(const HelpItem& item);
    void StartShowAnimation(HelpItem& item);
    void StartHideAnimation(const HelpItem& item);
    static void Place(const HelpItem& item);

    // Hints at once and forgotten hints kept for their texts' storage, reserved as the helper is
    // made, so that a hint shown and forgotten allocates nothing.
    static constexpr size_t kItemsReserved = 16;
    static constexpr size_t kRetiredKept = 8;
    std::vector<HelpItem> m_items;
    std::vector<HelpItem> m_retired;
    // The hint elements an update has handled: kept between updates, so that a frame allocates
    // nothing once it has grown to the hints shown at once.
    std::vector<const engLayoutObject*> m_handled;
    // The show or hide animation being built, which the layout copies as it starts it: built
    // again in the same storage each time.
    engLayoutAnimation m_animation;
    // The name of an element being looked for, and the text value sent to a hint's text element:
    // kept between uses.
    std::string m_name;
    engRequestParam m_textValue;
    int32_t m_nextId = 0;
};
