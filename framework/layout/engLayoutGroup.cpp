// Groups: the grid arrangement, radio selection with pages, and the reporting of children.
#include "framework/layout/engLayoutGroup.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutFactoryManager.h"

// Drives a container that acts through its children. Initialisation, transform changes and child
// changes all lead to Arrange, which works only with align set. Reports from children arrive in
// OnRequest and are handled by role: a radio group passes them to Select and keeps the sender in
// m_selected, a reporting group answers an "init". Both paths share m_busy: while it is set,
// OnRequest and Arrange return at once, so whatever children send back during a pass is dropped.
ENG_LAYOUT_CLASS(engLayoutGroup, "group");

engLayoutGroup::engLayoutGroup()
{
    m_flags &= ~((1u << kFlagDrawable) | (1u << kFlagUpdatable) | (1u << kFlagPointerAware));
    m_flags |= (1u << kFlagVisible) | (1u << kFlagResizable);
    m_noFocus = 1;
}

bool engLayoutGroup::OnInit()
{
    Arrange();
    return true;
}

void engLayoutGroup::OnChildRemoved(engLayoutObject* child)
{
    // m_selected is a plain pointer, so it is cleared here before it can outlive the child.
    if (child == m_selected)
        m_selected = nullptr;
    Arrange();
}

void engLayoutGroup::Arrange()
{
    if (!m_align || m_busy)
        return;
    const int n = GetChildCount();
    if (n == 0)
        return;
    m_busy = 1;
    // Children sit on evenly spaced lines inside the group. Four children in 2 columns of a 300 by
    // 300 group: w = 100 and x0 = -50, so the columns are at -50 and 50; rows = 4 / 2 + 1 = 3 and
    // h = 100, so the rows are at -50 and 50 too.
    const int c = m_columns < 1 ? 1 : m_columns;
    const float w = m_size.x / static_cast<float>(c + 1);
    const float x0 = w - m_size.x / 2;
    const int rows = n / c + 1;
    const float h = m_size.y / static_cast<float>(rows);
    const float y0 = h - m_size.y / 2;
    for (int i = 0; i < n; ++i)
        GetChild(i)->SetPosition(x0 + static_cast<float>(i % c) * w, y0 + static_cast<float>(i / c) * h);
    m_busy = 0;
}

void engLayoutGroup::Select(engLayoutObject* child, bool on)
{
    child->DeliverRequest(this, kRequestCustom, engRequestParam(on));
    if (m_role == kRoleRadioPages)
        for (int i = 0; i < child->GetChildCount(); ++i)
        {
            engLayoutObject* page = child->GetChild(i);
            if (SameText(page->GetClassName(), "group"))
                page->SetVisible(on);
        }
    child->Update(0);
}

void engLayoutGroup::OnRequest(const engRequest& request)
{
    engLayoutObject* sender = request.sender;
    if (m_busy || !sender || sender->GetParent() != this)
        return;
    if (m_role == kRoleReport)
    {
        std::string text;
        if (!m_var.empty() && request.id == kRequestEvent && request.value.ToString(text) && SameText(text, "init"))
            sender->Notify(kRequestCustom, engRequestParam::FromText(sender->GetVar()), m_var);
        return;
    }
    // A value that reads as yes or no selects the sender; which of the two it was makes no
    // difference.
    bool on = false;
    if (!IsRadio() || request.id != kRequestCustom || !request.value.ToBool(on))
        return;
    m_busy = 1;
    Select(sender, true);
    for (int i = 0; i < GetChildCount(); ++i)
        if (GetChild(i) != sender)
            Select(GetChild(i), false);
    Notify(kRequestCustom, engRequestParam::FromText(request.name.Text().c_str()));
    m_busy = 0;
    // m_selected still holds the previous choice here, so choosing the same option again sends it
    // a "click". Updating it earlier would make this test true each time.
    if (sender == m_selected)
        sender->Notify(kRequestEvent, engRequestParam::FromTextC("click"));
    m_selected = sender;
}

void engLayoutGroup::OnCustomRequest(const engRequest& request)
{
    if (!IsRadio())
        return;
    std::string name;
    if (request.id == kRequestCustom && request.value.ToString(name))
    {
        // The group does not search for the child itself: the text goes to each child as the name
        // of request kRequestCustom + 1.
        for (int i = 0; i < GetChildCount(); ++i)
            GetChild(i)->ApplyRequest(engRequest(nullptr, kRequestCustom + 1, name, engRequestParam()));
        return;
    }
    for (int i = 0; i < GetChildCount(); ++i)
        Select(GetChild(i), false);
}

void engLayoutGroup::LoadXml(const engXmlNode& element)
{
    engLayoutObject::LoadXml(element);
    element.GetAttributeInt("role", m_role);
    bool align = false;
    if (element.GetAttributeBool("align", align))
        m_align = align ? 1 : 0;
    int32_t columns = 1;
    if (element.GetAttributeInt("cols", columns))
    {
        // A grid needs a column at least; the row count divides by it.
        if (columns < 1)
            WarnAttribute("cols", element.GetAttributeText("cols"), "is below 1; one column is used");
        SetColumns(columns);
    }
}

void engLayoutGroup::SaveXml(engXmlNode& element) const
{
    engLayoutObject::SaveXml(element);
    element.SetAttributeInt("role", m_role);
    if (m_align)
        element.SetAttributeInt("align", 1);
    if (m_columns > 0)
        element.SetAttributeInt("cols", m_columns);
}

void engLayoutGroup::CopyFrom(const engLayoutObject& object)
{
    engLayoutObject::CopyFrom(object);
    const auto& source = static_cast<const engLayoutGroup&>(object);
    m_role = source.m_role;
    // The role is copied as it is, but align being off in the source leaves this group's own
    // setting alone.
    if (source.m_align)
        m_align = 1;
    if (source.m_columns > 0)
        SetColumns(source.m_columns);
}
