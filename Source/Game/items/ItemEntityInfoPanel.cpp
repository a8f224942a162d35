// The entity panel's lines and alerts.
#include "Source/Game/items/ItemEntityInfoPanel.h"

#include <algorithm>

const ItemEntityInfoPanel::Line* ItemEntityInfoPanel::FindLine(const std::string& name) const
{
    for (size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return &m_lines[i];
    return nullptr;
}

void ItemEntityInfoPanel::AddLine(const std::string& name, float maximum)
{
    if (Line* line = const_cast<Line*>(FindLine(name)))
    {
        line->maximum = maximum;
        return;
    }
    m_names.push_back(name);
    m_lines.push_back(Line{0.0f, maximum});
}

void ItemEntityInfoPanel::SetValue(const std::string& name, float value)
{
    if (Line* line = const_cast<Line*>(FindLine(name)))
        line->value = value;
}

float ItemEntityInfoPanel::GetValue(const std::string& name) const
{
    const Line* line = FindLine(name);
    return line ? line->value : 0.0f;
}

float ItemEntityInfoPanel::GetMaximum(const std::string& name) const
{
    const Line* line = FindLine(name);
    return line ? line->maximum : 0.0f;
}

void ItemEntityInfoPanel::RaiseAlert(const std::string& name)
{
    if (!HasAlert(name))
        m_alerts.push_back(name);
}

bool ItemEntityInfoPanel::HasAlert(const std::string& name) const
{
    return std::find(m_alerts.begin(), m_alerts.end(), name) != m_alerts.end();
}
