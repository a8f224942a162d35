// The tooltip controller of a layout: registration, pointer tracking, delays and placement.
#include "framework/layout/engLayoutHint.h"

#include "framework/engDraw.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engLogMessage.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"

#include <string>

namespace
{
// Runs a tooltip from three pieces of state: m_current (the object being tracked), m_shown and
// m_timer. HandleInput picks the object from m_registry and sets the timer; Update counts it down
// and calls Show, which composes the text and gives a screen point to ShowAt, which fills, reveals
// and places the panel. Without a hint object no panel appears, and RegisterAll, Hide and ShowAt
// check for that. The registry is keyed by plain object pointers, and an entry leaves it through
// SetText with an empty text.
void HintLog(int32_t level, const std::string& text) { engLog::Instance()->Write(engLogMessage(level, text)); }

// Every "%n" of the arguments, in ascending n, replaced by the argument's text; inserted text is
// not scanned again.
void HintFillArguments(std::u16string& text, const std::map<uint8_t, std::u16string>& arguments)
{
    for (const auto& [n, value] : arguments)
    {
        std::u16string pattern = u"%";
        for (char c : std::to_string(n))
            pattern.push_back(char16_t(c));
        for (size_t at = text.find(pattern); at != std::u16string::npos; at = text.find(pattern, at))
        {
            text.replace(at, pattern.size(), value);
            // Steps past the inserted text; otherwise a value holding its own pattern, such as
            // "%1" for argument 1, would be replaced for ever.
            at += value.size();
        }
    }
}
} // namespace

engLayoutHint::engLayoutHint(engLayout* layout, const std::string& prefix, float delay, int32_t showMode,
                             int32_t positionMode, int32_t triggerMode)
    : m_layout(layout), m_showMode(showMode), m_positionMode(positionMode), m_triggerMode(triggerMode), m_delay(delay)
{
    if (!m_layout)
    {
        HintLog(engLogError, "engLayoutHint::engLayoutHint() Bad layout pointer");
        return;
    }
    m_hintObject = m_layout->FindObject(prefix + "Hint");
    if (!m_hintObject)
    {
        HintLog(engLogWarning, "engLayoutHint::engLayoutHint() Can't find '" + prefix + "Hint' object in layout '" +
                                   m_layout->GetName() + "'");
        return;
    }
    m_hintObject->SetVisible(false);
    m_hintTextObject = m_layout->FindObject(prefix + "HintText");
    m_hintTargetObject = m_layout->FindObject(prefix + "HintTarget");
}

engLayoutHint::~engLayoutHint() = default;

void engLayoutHint::RegisterAll()
{
    // A hint object was found through the layout, so m_layout needs no check of its own below.
    if (!m_hintObject)
        return;
    m_layout->ForEachObject(
        [](engLayoutObject* object, void* data) {
            // The entry starts without a text, since Show reads the object's own hint text when it
            // needs it. try_emplace keeps an entry that SetText or SetArgument made earlier.
            if (!object->GetHintText().empty())
                static_cast<engLayoutHint*>(data)->m_registry.try_emplace(object);
            return true;
        },
        this);
}

void engLayoutHint::SetText(engLayoutObject* object, const std::u16string& text)
{
    if (!object)
        return;
    // Erasing the entry drops its arguments as well, and HandleInput no longer finds the object.
    if (text.empty())
        m_registry.erase(object);
    else
        m_registry[object].text = text;
    if (m_shown && m_current == object)
        Show(object);
}

void engLayoutHint::SetText(std::string_view var, const std::u16string& text)
{
    if (m_layout)
        if (engLayoutObject* object = m_layout->FindObject(var))
            SetText(object, text);
}

void engLayoutHint::SetArgument(engLayoutObject* object, uint8_t n, const std::u16string& text)
{
    if (!object)
        return;
    // Setting an argument creates a missing entry with an empty text, so Show still uses the
    // object's own hint text. Removing goes through find so that it does not register the object
    // by accident.
    if (!text.empty())
        m_registry[object].arguments[n] = text;
    else if (auto it = m_registry.find(object); it != m_registry.end())
        it->second.arguments.erase(n);
    if (m_current == object)
        Show(object);
}

void engLayoutHint::SetArgument(std::string_view var, uint8_t n, const std::u16string& text)
{
    if (m_layout)
        if (engLayoutObject* object = m_layout->FindObject(var))
            SetArgument(object, n, text);
}

void engLayoutHint::SetDisabled(bool on)
{
    if ((m_disabled != 0) == on)
        return;
    Hide();
    m_disabled = on ? 1 : 0;
}

void engLayoutHint::Hide()
{
    if (!m_shown || !m_hintObject)
        return;
    m_hintObject->SetVisible(false);
    m_shown = 0;
}

void engLayoutHint::HandleInput(int32_t kind, int32_t x, int32_t y)
{
    engLayoutObject* found = nullptr;
    // Where registered objects overlap, the first in the map's key order wins, and the keys are
    // pointers.
    for (const auto& [object, entry] : m_registry)
        if (object->IsVisibleInTree() && object->GetBounds().Contains(x, y))
        {
            found = object;
            break;
        }
    const bool press = kind == engLayoutObject::kLeftDown || kind == engLayoutObject::kLeftDouble;
    const bool move = kind == engLayoutObject::kMove || kind == engLayoutObject::kDrag;
    if (found == m_current)
    {
        // Nothing tracked, or a mode in which the pointer must rest: each event restarts the full
        // delay.
        if (!m_current || m_showMode == kShowWhileResting)
        {
            Hide();
            m_timer = m_delay;
            return;
        }
        // A press either shows the hint at once or sets the timer to 0, so that the next Update
        // with a positive dt takes it below 0 and shows it.
        if (press)
        {
            if (m_triggerMode == kTriggerPress)
            {
                m_timer = m_delay;
                Show(m_current);
            }
            else if (m_triggerMode == kTriggerPressSoon)
                m_timer = 0;
        }
        else if (move && m_positionMode == kAtPointer)
            Show(m_current);
        return;
    }
    // Returning before m_current changes keeps the hint tied to its object while the pointer is on
    // the panel.
    if (m_shown && m_showMode == kShowKeepOverPanel && m_hintObject && m_hintObject->GetBounds().Contains(x, y))
        return;
    if (m_shown && m_showMode == kShowSticky)
    {
        // A sticky hint moves on a single left press over another registered object; other events
        // leave it to its timer in Update.
        if (!found || kind != engLayoutObject::kLeftDown)
            return;
        Hide();
        m_timer = m_delay;
        m_current = found;
        Show(found);
        return;
    }
    Hide();
    m_current = found;
    m_timer = m_delay;
}

void engLayoutHint::Update(float dt)
{
    if (!m_current)
        return;
    if (!m_shown)
    {
        if (m_current->IsVisibleInTree())
        {
            // With a delay of 0.5 and updates of 0.2 the timer goes 0.3, 0.1, -0.1, so the hint
            // appears at the third update. The timer is refilled before Show because sticky mode
            // then counts the same delay down again to hide it.
            m_timer -= dt;
            if (m_timer < 0)
            {
                m_timer = m_delay;
                if (m_triggerMode != kTriggerPress)
                    Show(m_current);
            }
        }
        else
        {
            // An object that was hidden is forgotten, and HandleInput has to find it again before
            // a new delay starts.
            m_current = nullptr;
            m_timer = 0;
        }
        return;
    }
    if (m_showMode == kShowSticky)
    {
        m_timer -= dt;
        if (m_timer <= 0)
            Hide();
    }
}

void engLayoutHint::Show(engLayoutObject* object)
{
    if (m_disabled || !object)
        return;
    m_current = object;
    std::u16string text;
    // The registered text wins over the object's own. Arguments are filled into either, on a local
    // copy, so the stored text keeps its "%n" marks for the next call.
    const auto it = m_registry.find(object);
    if (it != m_registry.end() && !it->second.text.empty())
        text = it->second.text;
    else
        text = object->GetHintText();
    if (it != m_registry.end())
        HintFillArguments(text, it->second.arguments);
    OnShow(object);
    if (m_positionMode == kAtObjectCentre)
        ShowAt(object->GetBounds().GetCenter(), text);
    else if (m_positionMode == kAtPointer)
    {
        const vec2i cursor = engInput::Instance()->GetCursorPosition();
        ShowAt(vec2f(static_cast<float>(cursor.x), static_cast<float>(cursor.y)), text);
    }
}

void engLayoutHint::ShowAt(const vec2f& point, const std::u16string& text)
{
    if (m_disabled)
        return;
    Hide();
    if (!m_hintObject)
        return;
    m_shown = 1;
    m_hintObject->SetVisible(true);
    if (m_hintTextObject)
        m_hintTextObject->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(text));
    // Brings the panel up to date with its new text before its scale, anchor and size are read
    // below.
    m_hintObject->Update(0);

    vec2f p = point;
    const vec2f panelScale = m_hintObject->GetScale();
    if (m_hintTargetObject)
    {
        // Shifts the panel so that the anchor, not the panel's origin, lands on the point. With
        // point x 200, anchor x 10 and scale 2 the panel goes to 180, and its anchor to 180 + 20 =
        // 200.
        const vec2f anchor = m_hintTargetObject->GetPosition();
        p = p - vec2f(anchor.x * panelScale.x, anchor.y * panelScale.y);
    }
    // Kept inside the screen's width; there is no vertical correction.
    const float half = m_hintObject->GetSize().x * panelScale.x / 2;
    const float screenWidth = static_cast<float>(engGetScreenSize().x);
    // A panel 120 wide at x 780 on a screen 800 wide would reach 840, so it moves to 740. The
    // right edge is tested last and decides when the panel is wider than the screen.
    if (p.x - half < 0)
        p.x = half;
    if (p.x + half > screenWidth)
        p.x = screenWidth - half;
    // The point is in screen pixels while the panel's position is relative to its layout, so the
    // layout's position is taken off.
    vec2f base(0, 0);
    if (engLayoutObject* owner = m_hintObject->GetLayout())
        base = owner->GetPosition();
    m_hintObject->SetPosition(p - base);
    m_hintObject->Update(0);
    const vec2i cursor = engInput::Instance()->GetCursorPosition();
    // The panel may have appeared under a pointer that is standing still, so it is told the
    // pointer's position here.
    m_hintObject->HandleInput(engLayoutObject::kMove, cursor);
}
