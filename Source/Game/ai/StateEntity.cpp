// The named states of placed entities and the animations they play.
#include "Source/Game/ai/StateEntity.h"

#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"

namespace
{
bool IsUnnamedState(const HashString& name) { return name.Text().empty() && name.Hash() == 0; }
} // namespace

StateEntity::StateEntity() { m_states.reserve(10); }

void StateEntity::AddState(const HashString& name, bool loop, const HashString& next)
{
    for (State& state : m_states)
        if (state.name.Hash() == name.Hash())
        {
            state = State{name, static_cast<uint8_t>(loop ? 1 : 0), next};
            return;
        }
    m_states.push_back(State{name, static_cast<uint8_t>(loop ? 1 : 0), next});
}

void StateEntity::AddStates(const std::vector<State>& states)
{
    for (const State& state : states)
        AddState(state.name, state.loop != 0, state.next);
}

const StateEntity::State& StateEntity::CurrentRecord() const
{
    for (const State& state : m_states)
        if (state.name.Hash() == m_current.Hash())
            return state;
    return m_blank;
}

void StateEntity::SetState(const HashString& name)
{
    if (name.Hash() == m_current.Hash())
        return;
    m_previous = m_current;
    m_current = name;
    if (IsStateOwnerReady())
    {
        PlayStateAnimation();
        OnStateChanged(m_current);
    }
}

void StateEntity::PlayStateAnimation()
{
    const State& record = CurrentRecord();
    m_loop = record.loop;
    IAnimation* animation = GetStateAnimation();
    if (!animation)
        return;
    // Only a skeleton switches between named animations; a frame animation replays its own.
    if (auto* skeleton = dynamic_cast<SpineAniWrapper*>(animation))
        skeleton->SetAnimationName(GetStateAnimationName(record.name));
    animation->Play(m_loop != 0);
}

void StateEntity::SyncAnimationState()
{
    IAnimation* animation = GetStateAnimation();
    if (!animation)
        return;
    if (IsStateOwnerAwaitingServer())
    {
        // The server decides the state; only the end of a state that plays once is seen here.
        if (m_loop == 0 && animation->IsFinished())
        {
            OnStateAnimationDone(m_current);
            if (CurrentRecord().next.Hash() == m_current.Hash() && !IsUnnamedState(m_current))
                PlayStateAnimation();
        }
        return;
    }
    if (!IsUnnamedState(m_pending))
    {
        const HashString pending = m_pending;
        m_pending = HashString();
        SetState(pending);
    }
    if (!m_states.empty() && IsUnnamedState(m_current))
        SetState(m_states.front().name);
    if (m_loop != 0 || !animation->IsFinished())
        return;
    OnStateAnimationDone(m_current);
    if (m_returnToPrevious)
    {
        m_returnToPrevious = 0;
        SetState(m_previous);
        return;
    }
    const HashString next = CurrentRecord().next;
    if (IsUnnamedState(next))
        return;
    if (next.Hash() == m_current.Hash())
        PlayStateAnimation();
    SetState(next);
}
