// The behaviour-tree nodes that drive a creature directly: its movement state and activity, and
// its animations and their events.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "core/BaseString.h"

namespace Behaviour
{
// The creature's movement state; success (nothing without a creature).
class AiSetState : public Node
{
public:
    AiSetState(std::string name, AI* creature, int32_t state)
        : Node(std::move(name)), m_creature(creature), m_state(state)
    {
    }
    // Named "AiSetState".
    AiSetState(AI* creature, int32_t state) : AiSetState("AiSetState", creature, state) {}
    NodeStatus Tick(TickContext time) override;

private:
    AI* m_creature = nullptr;
    int32_t m_state = 0;
};

// The creature's activity; success (nothing without a creature).
class AiSetTask : public Node
{
public:
    AiSetTask(std::string name, AI* creature, int32_t activity)
        : Node(std::move(name)), m_creature(creature), m_activity(activity)
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    AI* m_creature = nullptr;
    int32_t m_activity = 0;
};

// Starts the animation of the index; failure without a creature or for an index with no animation.
class StartAni : public Node
{
public:
    StartAni(std::string name, AI* creature, int32_t index, bool loop)
        : Node(std::move(name)), m_creature(creature), m_index(index), m_loop(loop)
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    AI* m_creature = nullptr;
    int32_t m_index = -1;
    bool m_loop = false;
};

// Like StartAni, but an animation that is already current is not restarted unless it loops and
// has finished; the index may come from a callable.
class UsingAni : public Node
{
public:
    UsingAni(std::string name, AI* creature, int32_t index, bool loop, std::function<int32_t()> indexFn = nullptr)
        : Node(std::move(name)), m_creature(creature), m_index(index), m_loop(loop), m_indexFn(std::move(indexFn))
    {
    }
    // Named "UsingAni".
    UsingAni(AI* creature, int32_t index, bool loop, std::function<int32_t()> indexFn = nullptr)
        : UsingAni("UsingAni", creature, index, loop, std::move(indexFn))
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    AI* m_creature = nullptr;
    int32_t m_index = -1;
    bool m_loop = false;
    std::function<int32_t()> m_indexFn;
};

// Running while the animation (-1: the current one) exists and has not finished; success
// otherwise, also without a creature or for a negative index.
class WaitForAniDone : public Node
{
public:
    WaitForAniDone(std::string name, AI* creature, int32_t index)
        : Node(std::move(name)), m_creature(creature), m_index(index)
    {
    }
    // Named "WaitForAniDone".
    WaitForAniDone(AI* creature, int32_t index) : WaitForAniDone("WaitForAniDone", creature, index) {}
    NodeStatus Tick(TickContext time) override;

private:
    AI* m_creature = nullptr;
    int32_t m_index = -1;
};

// Success (clearing the event, so that each event is taken once) once the current animation
// reports the named event; failure when another animation than the wanted one (-1: any) plays or
// the animation paused or ended first; running without a creature or a current animation.
class WaitForAniEvent : public Node
{
public:
    WaitForAniEvent(std::string name, AI* creature, int32_t index, String event)
        : Node(std::move(name)), m_creature(creature), m_index(index), m_event(std::move(event))
    {
    }
    // Named "WaitForAniEvent".
    WaitForAniEvent(AI* creature, int32_t index, String event)
        : WaitForAniEvent("WaitForAniEvent", creature, index, std::move(event))
    {
    }
    NodeStatus Tick(TickContext time) override;

private:
    AI* m_creature = nullptr;
    int32_t m_index = -1;
    String m_event;
};
} // namespace Behaviour
