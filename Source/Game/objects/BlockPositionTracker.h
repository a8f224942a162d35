// Watches the grid cell of its object and announces every change of cell to its listeners and as
// a named global event carrying the new cell.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/HashString.h"
#include "core/Vec2.h"

#include <functional>
#include <vector>

class BlockPositionTracker : public GameBehaviour
{
public:
    // The global event's name from "event_message".
    void Awake() override;
    // Compares the owner's cell with the one seen last; on a change stores it, calls the
    // listeners in order and raises the global event (when it is named) with the cell.
    void LateUpdate(float dt) override;

    void AddListener(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }
    const HashString& GetEvent() const { return m_event; }
    const vec2i& GetLastCell() const { return m_lastCell; }

private:
    std::vector<std::function<void()>> m_listeners;
    HashString m_event;
    vec2i m_lastCell{0, 0};
};
