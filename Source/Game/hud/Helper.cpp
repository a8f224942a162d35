// Short-lived hint elements of layouts: binding, animations, placement and timing out.
#include "Source/Game/hud/Helper.h"

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/LayoutTracks.h"
#include "Source/Game/render/DebugDraw.h"
#include "Tarnex/portable/Portable.h"
#include "core/UpdateTrace.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The layout's element prefix + suffix; the name is put together in the caller's kept string.
engLayoutObject* FindIn(engLayout* layout, const String& prefix, const char* suffix, std::string& name)
{
    // Null stands for a missing layout as well as a missing element, so callers need one check.
    // The prefix "Note" with the suffix "HintText" looks up "NoteHintText".
    if (!layout)
        return nullptr;
    name.assign(prefix.c_str());
    name += suffix;
    return layout->FindObject(name);
}

} // namespace

Helper::Helper()
{
    m_items.reserve(kItemsReserved);
    m_retired.reserve(kRetiredKept);
}

int32_t Helper::AddHint(const String& prefix, engLayout* layout, const vec2f& target, const String& text,
                        float duration, int32_t positionMode, bool updateExisting, int32_t style)
{
    engLayoutObject* hint = FindIn(layout, prefix, "Hint", m_name);
    if (!hint)
        return -1;
    // Hints are matched by element, not by prefix or text, which keeps one hint per element.
    // Records without an element never match here, because hint is not null.
    for (HelpItem& item : m_items)
    {
        if (item.hintObject != hint)
            continue;
        if (updateExisting)
        {
            item.remaining = duration;
            item.target = target;
            item.text = text;
            SendText(item);
        }
        return item.id;
    }
    HelpItem item = NewItem();
    item.remaining = duration;
    item.target = target;
    item.positionMode = positionMode;
    item.style = style;
    item.layout = layout;
    item.hintObject = hint;
    item.prefix = prefix;
    // Hidden until the next Update, which takes an invisible element as the sign to show it and
    // start its show animation. An updated hint skips this, so a visible one does not animate
    // again.
    hint->SetVisible(false);
    item.textObject = FindIn(layout, prefix, "HintText", m_name);
    item.targetObject = FindIn(layout, prefix, "HintTarget", m_name);
    return AddItem(std::move(item), text);
}

int32_t Helper::AddHint(const String& prefix, const Dialog* dialog, const vec2f& target, const String& text,
                        float duration, int32_t positionMode, bool updateExisting, int32_t style)
{
    // With a dialog given, a missing element is reported as -1; the fallback record below is made
    // only for the HUD.
    if (dialog)
        return AddHint(prefix, dialog->GetLayout(), target, text, duration, positionMode, updateExisting, style);
    const FastPanelDialog* hud = FastPanelDialog::Current();
    const int32_t id =
        AddHint(prefix, hud ? hud->GetLayout() : nullptr, target, text, duration, positionMode, updateExisting, style);
    if (id != -1)
        return id;
    // No HUD can show it (none yet, or one without the element): the hint is kept as a record of
    // its own without element, so that its caller's id stays good until its time is up.
    HelpItem item = NewItem();
    item.remaining = duration;
    item.target = target;
    item.positionMode = positionMode;
    item.style = style;
    item.prefix = prefix;
    return AddItem(std::move(item), text);
}

int32_t Helper::AddItem(HelpItem item, const String& text)
{
    // Ids count up from 0 and are not given back when a hint is forgotten, so an old id does not
    // come to mean a newer hint.
    item.id = m_nextId++;
    item.text = text;
    // The text must go out before the move below, which leaves item without its contents.
    SendText(item);
    m_items.push_back(std::move(item));
    return m_items.back().id;
}

HelpItem Helper::NewItem()
{
    // Only the two strings come from the retired hint. The element pointers, id and time start at
    // their defaults, so nothing bound to an old layout carries over.
    HelpItem item;
    if (!m_retired.empty())
    {
        // The texts of a forgotten hint lend their storage to the new one.
        item.prefix.swap(m_retired.back().prefix);
        item.text.swap(m_retired.back().text);
        item.prefix.clear();
        item.text.clear();
        m_retired.pop_back();
    }
    return item;
}

void Helper::Forget(size_t index)
{
    HelpItem& item = m_items[index];
    if (m_retired.size() < kRetiredKept)
        m_retired.push_back(std::move(item));
    // Later hints move down by one, so the index now names the next hint and references into
    // m_items from here on are stale. Loops that call this must not advance after it.
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
}

void Helper::SendText(const HelpItem& item)
{
    if (!item.textObject)
        return;
    // Invalid UTF-8 sends an empty text.
    Utf8ToWideInto(item.text.c_str(), m_textValue.TextToSet());
    item.textObject->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, m_textValue);
}

void Helper::RemoveHint(int32_t id)
{
    for (size_t i = 0; i < m_items.size();)
    {
        if (m_items[i].id != id)
        {
            ++i;
            continue;
        }
        if (m_items[i].hintObject)
            m_items[i].hintObject->SetVisible(false);
        Forget(i);
    }
}

void Helper::SetHintPosition(int32_t id, const vec2f& target)
{
    if (HelpItem* item = Find(id))
        item->target = target;
}

void Helper::RemoveLayoutHints(const engLayout* layout)
{
    if (!layout)
        return;
    // Call this while the layout still lives: the elements are touched here, and Update would go
    // on using the layout pointer of any hint left behind. Records without an element have a null
    // layout and stay.
    std::erase_if(m_items, [layout](const HelpItem& item) {
        if (item.layout != layout)
            return false;
        if (item.hintObject)
            item.hintObject->SetVisible(false);
        return true;
    });
}

void Helper::HideAll()
{
    for (const HelpItem& item : m_items)
        if (item.hintObject)
            item.hintObject->SetVisible(false);
}

HelpItem* Helper::Find(int32_t id)
{
    // The pointer leads into m_items and holds only until a hint is added or forgotten.
    for (HelpItem& item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

void Helper::StartShowAnimation(HelpItem& item)
{
    engLayoutAnimation& animation = m_animation;
    animation.ClearTracks();
    if (item.style == kStylePop)
    {
        // Grows past full size to 1.05 in 0.3 s, then settles to 1.0 in another 0.2 s.
        AddLayoutTrack(animation, engLayoutAnimation::kScale, "SineOut", 0.0f, 1.05f, 0.0f, kAnimationTime);
        AddLayoutTrack(animation, engLayoutAnimation::kScale, "SineIn", 1.05f, 1.0f, kAnimationTime, 0.2f);
        // Put at zero size at once, so the element, just made visible, does not appear at full
        // size before the animation's first step.
        item.hintObject->SetScale(0.0f);
        item.hintObject->Update(0.0f);
    }
    else if (item.style == kStyleBlink)
    {
        // One pulse for every full two seconds: 5 s gives 2 pulses of 2.5 s each. The first rises
        // from 0 to 1 s, holds until 1.5 s and falls to 0.3 at 2.5 s; the second starts from 0.3
        // and ends at 0. Below 2 s there are no pulses and the element is simply shown.
        const int32_t pulses = static_cast<int32_t>(item.remaining * 0.5f);
        if (pulses <= 0)
            return;
        const float step = item.remaining / static_cast<float>(pulses);
        for (int32_t i = 0; i < pulses; ++i)
        {
            const float at = static_cast<float>(i) * step;
            AddLayoutTrack(animation, engLayoutAnimation::kFade, "SineIn", i == 0 ? 0.0f : 0.3f, 1.0f, at, step * 0.4f);
            AddLayoutTrack(animation, engLayoutAnimation::kFade, "SineOut", 1.0f, i == pulses - 1 ? 0.0f : 0.3f,
                           at + step * 0.6f, step * 0.4f);
        }
    }
    else
        return;
    item.layout->AddAnimation(animation, false, item.hintObject);
}

void Helper::StartHideAnimation(const HelpItem& item)
{
    // Both animations end at 0, below the 0.1 limits Update tests for scale and alpha; that is how
    // it later knows that the hiding is done.
    engLayoutAnimation& animation = m_animation;
    animation.ClearTracks();
    if (item.style == kStylePop)
        AddLayoutTrack(animation, engLayoutAnimation::kScale, "SineIn", 1.0f, 0.0f, 0.0f, kAnimationTime);
    else if (item.style == kStyleFade)
        AddLayoutTrack(animation, engLayoutAnimation::kFade, "SineIn", 1.0f, 0.0f, 0.0f, kAnimationTime);
    else
        return;
    item.layout->AddAnimation(animation, false, item.hintObject);
}

void Helper::Place(const HelpItem& item)
{
    vec2f p = item.positionMode == kWorldPoint ? WorldToScreenPoint(item.target) : item.target;
    const vec2f scale = item.hintObject->GetScale();
    if (item.targetObject)
    {
        // The anchor is scaled with the hint so that the target child lands on the point at any
        // size: for target x 500, anchor x 20 and scale 0.5, the hint goes to x 490.
        const vec2f anchor = item.targetObject->GetPosition();
        p = p - vec2f(anchor.x * scale.x, anchor.y * scale.y);
    }
    if (engLayoutObject* root = item.layout->GetRoot())
        p = p - root->GetPosition();
    const float width = item.hintObject->GetSize().x * scale.x;
    const float screenWidth = static_cast<float>(engGetScreenSize().x);
    // Keeps half the scaled width free at each side: a hint 100 wide on a 1280 screen stays
    // between 50 and 1230. Only x is limited, and for a hint wider than the screen the right-hand
    // limit wins.
    p.x = std::max(p.x, width / 2.0f);
    p.x = std::min(p.x, screenWidth - width / 2.0f);
    item.hintObject->SetPosition(p);
}

void Helper::Update(float dt)
{
    UpdateTrace::Record("Helper", dt);
    std::vector<const engLayoutObject*>& handled = m_handled;
    handled.clear();
    for (size_t i = 0; i < m_items.size();)
    {
        HelpItem& item = m_items[i];
        // A further hint on an element already shown in this update is passed over, and its time
        // does not run meanwhile.
        if (item.hintObject && std::find(handled.begin(), handled.end(), item.hintObject) != handled.end())
        {
            ++i;
            continue;
        }
        item.remaining -= dt;
        if (!item.hintObject)
        {
            // A record without element only times out.
            if (item.remaining <= 0.0f)
                Forget(i);
            else
                ++i;
            continue;
        }
        if (item.remaining <= 0.0f)
        {
            // This waits for all animations of the layout, not just this hint's, both before the
            // hide animation starts and while it plays. The hint therefore outlives its duration a
            // little.
            if (item.layout->HasAnimations())
            {
                ++i;
                continue;
            }
            // Still visible in size and alpha means the hide animation has not run yet. Once it
            // has, a later update fails this test and goes on to hide and forget the hint.
            if (item.hintObject->GetScale().x >= 0.1f && item.hintObject->GetAlpha() >= 0.1f)
            {
                // A blink has no hide animation: its last pulse ends at alpha 0, and one too short
                // to blink stays until it is removed.
                StartHideAnimation(item);
                ++i;
                continue;
            }
            item.hintObject->SetVisible(false);
            Forget(i);
            continue;
        }
        if (!item.hintObject->IsVisible())
        {
            item.hintObject->SetVisible(true);
            StartShowAnimation(item);
        }
        // Repeated each frame because the camera can move a world point and the show animation
        // changes the scale that Place works with.
        if (item.positionMode != kNotMoved)
            Place(item);
        handled.push_back(item.hintObject);
        ++i;
    }
}
