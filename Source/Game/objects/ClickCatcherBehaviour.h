// The scene's first taker of world clicks: it asks its registered listeners, in registration
// order, before the game reads a click as an order.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"

#include <memory>
#include <vector>

class ClickListenerBehaviour;

class ClickCatcherBehaviour : public GameBehaviour
{
public:
    ClickCatcherBehaviour() = default;
    ~ClickCatcherBehaviour() override;

    // The screen point turned into a world point by the owner's world, offered to each listener;
    // true at the first that takes it. False without a world or when none does.
    bool OnClick(float screenX, float screenY);

    // Appended at the end; a listener deleted while registered is skipped and dropped.
    void AddListener(ClickListenerBehaviour* listener);
    // Removes the first registration of the listener, keeping the order of the others.
    void RemoveListener(ClickListenerBehaviour* listener);
    size_t GetListenerCount() const { return m_listeners.size(); }

private:
    std::vector<std::unique_ptr<SafeRef<ClickListenerBehaviour>>> m_listeners;
};
