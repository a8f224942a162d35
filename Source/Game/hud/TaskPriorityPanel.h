// The task-priority equaliser the HUD carries on its own layout: presets, one slider per kind of
// work and the list of dwarves. Least form: it is built on the layout and answers the HUD's calls,
// but shows nothing, handles no request or pointer event and never opens; its panel comes later.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

class engLayout;
class engRequest;

class TaskPriorityPanel
{
public:
    explicit TaskPriorityPanel(engLayout* layout) : m_layout(layout) {}

    // True when the panel took the layout request.
    bool OnRequest(const engRequest& request)
    {
        (void)request;
        return false;
    }
    // True when the panel took the pointer event.
    bool OnPointer(int32_t kind, int32_t x, int32_t y)
    {
        (void)kind, (void)x, (void)y;
        return false;
    }
    // Builds the presets, sliders and dwarf list from the layout when the HUD is shown.
    void Prepare() { ++m_prepareCount; }
    // Told with true when the equaliser opens and false when it closes.
    void SetOpenCallback(std::function<void(bool)> callback) { m_onOpen = std::move(callback); }
    bool IsEqualizerOpen() const { return m_open; }

    engLayout* GetLayout() const { return m_layout; }
    int GetPrepareCount() const { return m_prepareCount; }
    const std::function<void(bool)>& GetOpenCallback() const { return m_onOpen; }

private:
    engLayout* m_layout = nullptr;
    std::function<void(bool)> m_onOpen;
    bool m_open = false;
    int m_prepareCount = 0;
};
