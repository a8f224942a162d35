// Announcing the changes of an object's cell.
#include "Source/Game/objects/BlockPositionTracker.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "core/GlobalEvents.h"

// Compares the owner's cell with the stored one once per late update, so several moves within a
// frame give one announcement and a move there and back gives none.
REGISTER_GAME_BEHAVIOUR(BlockPositionTracker)

void BlockPositionTracker::Awake() { m_event = HashString(GetParam(HashString("event_message"))); }

void BlockPositionTracker::LateUpdate(float dt)
{
    (void)dt;
    if (!GetTransform())
        return;
    const vec2i cell = GetTransform()->GetCell();
    if (cell == m_lastCell)
        return;
    // Stored before the calls, so a listener that reads GetLastCell gets the new cell.
    m_lastCell = cell;
    for (const auto& listener : m_listeners)
        listener();
    if (!m_event.Text().empty() || m_event.Hash() != 0)
        SendGlobalEvent(m_event, Arguments1<vec2i>(cell));
}
