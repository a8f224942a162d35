// A small layout of counters and alert markers a placed machine shows above itself: numbers such
// as the rails, bridges or mana it holds (red at zero), and alerts that pulse every two seconds
// until the machine clears them. It fades in on a change, stays ten seconds, fades out over one
// second, and fades away with the view zoom when the player zooms far out.
#pragma once

#include "Source/Game/objects/EventRealtimeBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class engLayout;

class ItemEntityInfoPanel : public EventRealtimeBehaviour
{
public:
    // A show lasts this long at full display.
    static constexpr float kShowSeconds = 10.0f;
    // An alert pulses this often.
    static constexpr float kPulsePeriod = 2.0f;

    // Empty layout name (Awake then takes the configuration value "layout"), inactive, no layout,
    // no counters and no alerts.
    ItemEntityInfoPanel();
    // The owner names the layout itself.
    explicit ItemEntityInfoPanel(std::string layout);
    ~ItemEntityInfoPanel() override;

    // The configuration's "layout" when the owner named none.
    void Awake() override;
    // Loads the layout ("Layouts/" + name).
    void Start() override;
    // Advances the pulses, the layout and the fades; the layout's alpha follows the fade and the
    // view zoom (nothing at 0.6 and below, full at 0.7 and above).
    void Update(float dt) override;

    // Creates or updates a counter: the layout element of that name shows it; its last value
    // starts again unknown.
    void SetEntry(const std::string& name, int32_t maximum);
    // A changed value is shown as the element's first text parameter, red when the counter has a
    // maximum and the value is 0, white otherwise. Nothing for an equal value, an unknown name or
    // without a layout.
    void SetValue(const std::string& name, int32_t value);
    // Shown (or faded in) for the next 10 seconds.
    void Show();
    // Starts the alert's pulse every 2 s; an alert that runs already keeps its one pulse. Answers
    // the alert's place among the running alerts.
    int32_t AddAlert(const std::string& name);
    // Stops the alert's pulse; its marker turns white and, with hide, is hidden.
    void RemoveAlert(const std::string& name, bool hide);
    // Stops a running alert without hiding its marker.
    void StopAlert(const std::string& name);
    // Stops every running alert without hiding the markers.
    void ClearAlerts();
    bool HasAlert(const std::string& name) const;
    bool HasAlerts() const { return !m_alerts.empty(); }
    // Draws the layout with its first child at the point (scaled by the view zoom) while the panel
    // is shown or fading.
    void DrawAt(const vec2f& point);
    // Queues DrawAt into the overlay layer for an owner at the world position: the point the
    // camera offset puts it at, raised by height units.
    void QueueDraw(const vec2f& worldPosition, float height);

    const std::string& GetLayoutName() const { return m_layoutName; }
    engLayout* GetLayout() const { return m_layout.get(); }
    bool IsActive() const { return m_active; }
    float GetAlpha() const { return m_alpha; }
    float GetShowTime() const { return m_showTime; }
    // The counters' names in the order they were first set.
    const std::vector<std::string>& GetLineNames() const { return m_order; }
    bool HasLine(const std::string& name) const { return m_values.count(name) != 0; }
    // -1 for a counter never set and for an unknown name.
    int32_t GetValue(const std::string& name) const;
    // 0 for an unknown name.
    int32_t GetMaximum(const std::string& name) const;
    const std::vector<std::string>& GetAlerts() const { return m_alerts; }

private:
    struct InfoValue
    {
        std::string element;
        int32_t last = -1;
        int32_t maximum = 0;
    };
    // Shows the panel and plays the alert marker's swell on its parent.
    void Pulse(const std::string& name);

    std::string m_layoutName;
    bool m_active = false;
    std::unique_ptr<engLayout> m_layout;
    float m_alpha = 0.0f;
    float m_showTime = 0.0f;
    std::vector<std::string> m_alerts;
    std::map<std::string, InfoValue> m_values;
    std::vector<std::string> m_order;
    // One entry per alert ever started; null once stopped.
    std::map<std::string, EventBehaviour::IEvent*> m_alertEvents;
};
