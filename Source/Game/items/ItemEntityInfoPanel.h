// A panel shown over a placed entity: named lines with a value and a maximum, named alerts that
// it highlights, its place and how long it stays shown.
// Stand-in: keeps the lines, the alerts, the place and the show time; loading its layout and
// drawing it come with the items' panels, which grow this class.
#pragma once

#include "core/Vec2.h"

#include <string>
#include <vector>

class ItemEntityInfoPanel
{
public:
    // A show lasts this long.
    static constexpr float kShowSeconds = 10.0f;

    explicit ItemEntityInfoPanel(std::string layout) : m_layout(std::move(layout)) {}

    const std::string& GetLayoutName() const { return m_layout; }
    // A new line (a name already there keeps its place and takes the maximum).
    void AddLine(const std::string& name, float maximum);
    bool HasLine(const std::string& name) const { return FindLine(name) != nullptr; }
    // Nothing for a name without a line.
    void SetValue(const std::string& name, float value);
    // 0 for a name without a line.
    float GetValue(const std::string& name) const;
    float GetMaximum(const std::string& name) const;
    const std::vector<std::string>& GetLineNames() const { return m_names; }

    // Raises the alert once (a raised alert stays raised).
    void RaiseAlert(const std::string& name);
    bool HasAlert(const std::string& name) const;
    bool HasAnyAlert() const { return !m_alerts.empty(); }
    void ClearAlerts() { m_alerts.clear(); }
    const std::vector<std::string>& GetAlerts() const { return m_alerts; }

    void SetPosition(const vec2f& position) { m_position = position; }
    const vec2f& GetPosition() const { return m_position; }
    // Shown for the next 10 seconds.
    void Show() { m_showTime = kShowSeconds; }
    void Update(float dt) { m_showTime = m_showTime > dt ? m_showTime - dt : 0.0f; }
    bool IsShown() const { return m_showTime > 0.0f; }

private:
    struct Line
    {
        float value = 0.0f;
        float maximum = 0.0f;
    };
    const Line* FindLine(const std::string& name) const;

    std::string m_layout;
    std::vector<std::string> m_names;
    std::vector<Line> m_lines;
    std::vector<std::string> m_alerts;
    vec2f m_position;
    float m_showTime = 0.0f;
};
