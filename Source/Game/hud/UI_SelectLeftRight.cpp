// The left/right selector's choices, stepping, hold-to-repeat and global events.
#include "Source/Game/hud/UI_SelectLeftRight.h"

#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/IArguments.h"
#include "core/Utf8.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"
#include "framework/layout/engRequestParam.h"

#include <utility>

namespace
{
// The pack of the outside selection: the control's name, an index and a value.
using SelectPack = Arguments3<std::string, int, uint32_t>;
} // namespace

UI_SelectLeftRight::UI_SelectLeftRight(engLayoutObject* control, const std::vector<UIItem>& items, int32_t index,
                                       std::string changeEvent, std::string selectEvent)
    : m_changeEvent(std::move(changeEvent)), m_selectEvent(std::move(selectEvent)), m_control(control)
{
    // Stopping here leaves no listeners registered and the item list empty, so StepLeft and
    // StepRight later end at their own range tests.
    if (!m_control)
        return;
    m_name = m_control->GetVar();
    m_select = FindUnder("select");
    m_items = items;
    if (m_select)
    {
        // Children go from the last to the first, each detached before it is deleted, so the
        // remaining ones keep their indices.
        while (m_select->GetChildCount() > 0)
        {
            engLayoutObject* last = m_select->GetChild(m_select->GetChildCount() - 1);
            m_select->RemoveChild(last, false);
            delete last;
        }
        if (const engLayoutObject* templateItem = FindUnder("template_item"))
            for (const UIItem& item : m_items)
            {
                engLayoutObject* copy = templateItem->Clone();
                if (!copy)
                    continue;
                // The text is handed to the copy as a custom request before the copy joins
                // "select".
                copy->DeliverRequest(nullptr, engLayoutObject::kRequestCustom,
                                     engRequestParam(std::u16string(Utf8ToWide(item.text).c_str())));
                m_select->AddChild(copy, false, false);
            }
    }
    // With 3 items, index 2 stays 2, while 3 or -1 becomes 0. An empty list also gives 0 and
    // leaves m_currentSet false.
    m_index = index >= 0 && index < static_cast<int32_t>(m_items.size()) ? index : 0;
    if (!m_items.empty())
    {
        m_current = m_items[static_cast<size_t>(m_index)];
        m_currentSet = true;
    }
    // Must run before Refresh, which reads the m_enabled set there.
    RegisterListeners();
    Refresh();
}

UI_SelectLeftRight::UI_SelectLeftRight(engLayoutObject* control, int32_t index, std::string changeEvent,
                                       std::string selectEvent)
    : m_changeEvent(std::move(changeEvent)), m_selectEvent(std::move(selectEvent)), m_control(control)
{
    if (!m_control)
        return;
    m_name = m_control->GetVar();
    m_select = FindUnder("select");
    if (m_select)
        for (int32_t i = 0; i < m_select->GetChildCount(); ++i)
        {
            UIItem item;
            // A child that is not a text object still adds an item, with empty text, so item i
            // keeps matching child i as Refresh expects.
            if (const auto* text = dynamic_cast<const engLayoutText*>(m_select->GetChild(i)))
                item.text = WideToUtf8(text->GetText()).c_str();
            item.value = HashString(item.text.c_str()).Hash();
            m_items.push_back(std::move(item));
        }
    // No range test is made and m_current stays unset: an index of -1 shows no child, and
    // StepRight then moves to item 0.
    m_index = index;
    RegisterListeners();
    Refresh();
}

// The listeners were registered with this pointer as their owner and call back through it, so they
// must not outlive the object.
UI_SelectLeftRight::~UI_SelectLeftRight() { RemoveGlobalEventListeners(this); }

namespace
{
// The first descendant bearing the var, depth first.
engLayoutObject* FindVarBelow(const engLayoutObject* parent, std::string_view var)
{
    // Each child is tested before its own subtree, and that subtree before the next sibling.
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
    {
        engLayoutObject* child = parent->GetChild(i);
        if (engLayoutObject::SameText(child->GetVar(), var))
            return child;
        if (engLayoutObject* found = FindVarBelow(child, var))
            return found;
    }
    return nullptr;
}
} // namespace

engLayoutObject* UI_SelectLeftRight::FindUnder(const char* name) const
{
    if (!m_control)
        return nullptr;
    // A layout that gives every control the same element names loads the later ones renamed to
    // stay unique; their var keeps the name.
    engLayoutObject* found = m_control->FindByName(name);
    return found ? found : FindVarBelow(m_control, name);
}

void UI_SelectLeftRight::RegisterListeners()
{
    // A hold time of -1 means that no button is held; OnRequest and Update both rely on this exact
    // value.
    m_holdTime = -1.0f;
    m_repeatTime = 0.0f;
    m_stepLeft = false;
    m_enabled = true;
    AddGlobalEventListener(
        HashString(m_selectEvent.c_str()),
        GlobalEventListener{new Container<UI_SelectLeftRight, void(const std::string&, int, uint32_t)>(
                                this, &UI_SelectLeftRight::OnSelectEvent),
                            this});
    AddGlobalEventListener(
        HashString("ui_enable"),
        GlobalEventListener{new Container<UI_SelectLeftRight, void(bool)>(this, &UI_SelectLeftRight::OnEnable), this});
}

bool UI_SelectLeftRight::HasName(std::string_view name) const { return m_control && name == m_name; }

UIItem UI_SelectLeftRight::GetCurrent() const
{
    // Until MakeCurrent or the list constructor fills m_current, the item is read from the list.
    // An index outside the list then yields the default, empty item.
    if (!m_currentSet && m_index >= 0 && m_index < static_cast<int32_t>(m_items.size()))
        return m_items[static_cast<size_t>(m_index)];
    return m_current;
}

void UI_SelectLeftRight::RaiseChange() const
{
    SendGlobalEvent(HashString(m_changeEvent.c_str()),
                    Arguments3<std::string, int, UIItem>(m_name, m_index, GetCurrent()));
}

// Not a plain getter: with a control present, each call sends the change event. GetIndex reads the
// index without that effect.
int32_t UI_SelectLeftRight::GetValue() const
{
    if (m_control)
        RaiseChange();
    return m_index;
}

// The value is an enable flag, not an index, although GetValue answers the index. The choice
// itself is left alone.
void UI_SelectLeftRight::SetValue(int32_t value)
{
    if (!m_control)
        return;
    m_enabled = value != 0;
    Refresh();
}

// The index must lie inside m_items, as it is not tested here. No event is sent, so the step
// methods raise the change themselves while OnSelectEvent stays silent.
void UI_SelectLeftRight::MakeCurrent(int32_t index)
{
    m_index = index;
    m_current = m_items[static_cast<size_t>(index)];
    m_currentSet = true;
    Refresh();
}

void UI_SelectLeftRight::StepLeft()
{
    // An index one past the end may still step back: with 3 items, 3 moves to 2, while 4 is
    // refused.
    if (m_index <= 0 || m_index > static_cast<int32_t>(m_items.size()))
        return;
    MakeCurrent(m_index - 1);
    RaiseChange();
}

void UI_SelectLeftRight::StepRight()
{
    // Index -1 is accepted and moves to item 0. With 3 items, index 2 is the last and is refused.
    if (m_index >= static_cast<int32_t>(m_items.size()) - 1 || m_index < -1)
        return;
    MakeCurrent(m_index + 1);
    RaiseChange();
}

void UI_SelectLeftRight::OnSelectEvent(const std::string& name, int32_t index, uint32_t value)
{
    if (!m_control || name != m_name)
        return;
    if (index >= 0 && index < static_cast<int32_t>(m_items.size()))
    {
        MakeCurrent(index);
        return;
    }
    // When several items share the value, the one with the lowest index wins.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == value)
        {
            MakeCurrent(static_cast<int32_t>(i));
            return;
        }
}

bool UI_SelectLeftRight::OnRequest(const engRequest& request)
{
    const engLayoutObject* sender = request.sender;
    // The sender has to be a grandchild of the control, so the buttons must sit exactly one level
    // below a child of it.
    if (!m_control || !sender || !sender->GetParent() || sender->GetParent()->GetParent() != m_control)
        return false;
    if (request.id != engLayoutObject::kRequestEvent)
        return false;
    std::string event;
    if (!request.value.ToString(event))
        return false;
    const bool left = engLayoutObject::SameText(sender->GetVar(), "left");
    const bool right = engLayoutObject::SameText(sender->GetVar(), "right");
    if (engLayoutObject::SameText(event, "click"))
    {
        // A press only arms the hold and records the direction; the step comes from the release or
        // from Update.
        if (sender->IsHovered() && (left || right))
        {
            m_stepLeft = left;
            m_holdTime = kHoldDelay;
        }
        return false;
    }
    if (!engLayoutObject::SameText(event, "unclick"))
        return false;
    // Time left means the repeat has not begun, so the release makes the single step: letting go
    // after 0.5 s leaves about 0.3 s. Once the countdown has run out, the release adds none.
    if (sender->IsHovered() && m_holdTime > 0.0f)
    {
        if (left)
            StepLeft();
        else if (right)
            StepRight();
    }
    // Ends the hold even when the pointer has left the button or the sender is neither "left" nor
    // "right".
    m_holdTime = -1.0f;
    return false;
}

void UI_SelectLeftRight::Update(float dt)
{
    if (!m_control || m_holdTime == -1.0f)
        return;
    if (m_holdTime > 0.0f)
    {
        m_holdTime -= dt;
        return;
    }
    // Reached once the countdown is at or below zero. The period is reset rather than accumulated,
    // so one call makes at most one step, however large dt is. At 0.016 s per call, a step comes
    // every 7 calls.
    m_repeatTime -= dt;
    if (m_repeatTime > 0.0f)
        return;
    m_repeatTime = kRepeatPeriod;
    if (m_stepLeft)
        StepLeft();
    else
        StepRight();
}

void UI_SelectLeftRight::Refresh()
{
    if (!m_control)
        return;
    const int32_t count = static_cast<int32_t>(m_items.size());
    // Each button is disabled at its own end of the list, and both are while the control is
    // locked.
    if (engLayoutObject* left = FindUnder("left"))
        left->SetEnabled(m_index > 0 && m_enabled);
    if (engLayoutObject* right = FindUnder("right"))
        right->SetEnabled(m_index < count - 1 && m_enabled);
    if (!m_select)
        return;
    for (int32_t i = 0; i < m_select->GetChildCount(); ++i)
    {
        engLayoutObject* child = m_select->GetChild(i);
        child->SetVisible(i == m_index);
        child->SetColor(m_enabled ? Color4i(255, 255, 255, 255) : Color4i(128, 128, 128, 255));
    }
    if (engLayout* layout = m_select->GetLayout())
    {
        // Queued requests of the whole layout are dropped, then an update of zero length runs
        // without advancing time.
        layout->ClearRequests();
        layout->Update(0.0f);
    }
}
