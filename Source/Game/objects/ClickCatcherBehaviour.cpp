// Offering world clicks to the registered listeners.
#include "Source/Game/objects/ClickCatcherBehaviour.h"

#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"

#include <algorithm>

// Turns a screen click into a world point and offers it to the listeners until one takes it.
// Listeners are held through safe references, so the entry of a deleted one is dropped at the next
// click that has a world, and counted until then.
REGISTER_GAME_BEHAVIOUR(ClickCatcherBehaviour)

ClickCatcherBehaviour::~ClickCatcherBehaviour() = default;

bool ClickCatcherBehaviour::OnClick(float screenX, float screenY)
{
    const IGameWorld* world = GetOwner() ? IGameWorld::Of(GetOwner()->GetWorld()) : nullptr;
    if (!world)
        return false;
    const vec2f point = world->ScreenToWorld(screenX, screenY);
    // Must come before the loop, which calls through each reference without a null test.
    std::erase_if(m_listeners, [](const auto& ref) { return !*ref; });
    for (const auto& ref : m_listeners)
        if (ref->Get()->OnClick(point))
            return true;
    return false;
}

void ClickCatcherBehaviour::AddListener(ClickListenerBehaviour* listener)
{
    // Nothing checks for duplicates: a listener added twice needs two removals.
    if (listener)
        m_listeners.push_back(std::make_unique<SafeRef<ClickListenerBehaviour>>(listener));
}

void ClickCatcherBehaviour::RemoveListener(ClickListenerBehaviour* listener)
{
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [listener](const auto& ref) { return ref->Get() == listener; });
    if (it != m_listeners.end())
        m_listeners.erase(it);
}
