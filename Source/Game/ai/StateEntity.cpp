// The named states of placed entities and the animations they play.
#include "Source/Game/ai/StateEntity.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/NetNotifyFlag.h"
#include "core/SaveVersion.h"

namespace
{
// Unnamed stands for "no state" in the current, pending, loaded and next names alike.
bool IsUnnamedState(const HashString& name) { return name.Text().empty() && name.Hash() == 0; }
} // namespace

StateEntity::StateEntity() { m_states.reserve(10); }

void StateEntity::AddState(const HashString& name, bool loop, const HashString& next)
{
    // Names match by hash. Overwriting in place keeps the order, which matters because
    // AdvanceState enters the first entry when there is no current state.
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

// The reference may point into m_states, so it does not survive an AddState that grows the list.
const StateEntity::State& StateEntity::CurrentRecord() const
{
    for (const State& state : m_states)
        if (state.name.Hash() == m_current.Hash())
            return state;
    return m_blank;
}

void StateEntity::SetState(const HashString& state)
{
    // A copy: the name may be one of this entity's own fields (the previous state).
    const HashString name = state;
    if (name.Hash() != m_current.Hash())
    {
        m_previous = m_current;
        m_current = name;
        // From here on SaveState writes the current name again instead of the loaded one.
        m_loaded = HashString();
        if (IsStateOwnerReady())
        {
            PlayStateAnimation();
            OnStateChanged(m_current);
        }
    }
    // Sent even when the state did not change, so setting the same state again repeats the
    // message.
    SendState();
}

void StateEntity::SendState()
{
    if (!NetNotifyFlag || !GameSession::IsNetworkGame())
        return;
    uint8_t message[kStateMessageSize];
    message[0] = kStateMessage;
    const uint64_t id = GetStateOwnerNetworkId();
    // Low byte first, whatever the host's byte order: an id of 0x0102 is written as 02, 01 and six
    // zeros. The hash follows in bytes 9 to 12.
    for (int i = 0; i < 8; ++i)
        message[1 + i] = static_cast<uint8_t>(id >> (8 * i));
    const uint32_t hash = m_current.Hash();
    for (int i = 0; i < 4; ++i)
        message[9 + i] = static_cast<uint8_t>(hash >> (8 * i));
    NetworkHelper::SendMessage(message, sizeof message, false);
}

bool StateEntity::ReadStateMessage(const uint8_t* bytes, size_t size, uint64_t& networkId, uint32_t& stateHash)
{
    // The exact size keeps every index below in range, and on refusal the outputs are left
    // untouched.
    if (!bytes || size != kStateMessageSize || bytes[0] != kStateMessage)
        return false;
    networkId = 0;
    for (int i = 0; i < 8; ++i)
        networkId |= static_cast<uint64_t>(bytes[1 + i]) << (8 * i);
    stateHash = 0;
    for (int i = 0; i < 4; ++i)
        stateHash |= static_cast<uint32_t>(bytes[9 + i]) << (8 * i);
    return true;
}

bool StateEntity::ApplyStateHash(uint32_t stateHash)
{
    for (const State& state : m_states)
        if (state.name.Hash() == stateHash)
        {
            if (!AcceptsReceivedState(state.name))
                return false;
            // SetState ends in SendState, so NetNotifyFlag decides whether a received state is
            // sent out again.
            SetState(state.name);
            return true;
        }
    return false;
}

void StateEntity::SaveState(IByteStream& stream)
{
    const HashString& saved = IsUnnamedState(m_loaded) ? m_current : m_loaded;
    FileUtils::WriteString(stream, saved.Text());
}

bool StateEntity::LoadState(IByteStream& stream)
{
    if (FileUtils::GetLoadVersion() >= SaveVersion::kNamesNotHashes)
    {
        std::string name;
        if (!FileUtils::ReadString(stream, name))
            return false;
        m_pending = HashString(String(name));
        m_loaded = m_pending;
        return true;
    }
    uint64_t hashed = 0;
    if (!FileUtils::ReadRaw64(stream, hashed))
        return false;
    m_pending = HashString();
    m_loaded = HashString();
    // A value above 32 bits cannot match any hash in the table; the read still succeeds, with
    // nothing pending.
    if ((hashed >> 32) != 0)
        return true;
    // The stored hash is compared with one computed afresh from each name's text, not with
    // HashString's own Hash().
    for (const State& state : m_states)
        if (HashNoCaseSdbm(state.name.Text()) == static_cast<uint32_t>(hashed))
        {
            m_pending = state.name;
            break;
        }
    m_loaded = m_pending;
    return true;
}

void StateEntity::PlayStateAnimation()
{
    const State& record = CurrentRecord();
    // Kept for the later frames, which use it to tell whether the end of the animation matters.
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
            // Only a state that follows itself is replayed here; any other waits for the server's
            // message.
            if (CurrentRecord().next.Hash() == m_current.Hash() && !IsUnnamedState(m_current))
                PlayStateAnimation();
        }
        return;
    }
    AdvanceState(*animation);
    // Comes after AdvanceState, so the repeated message carries a state entered in this same
    // frame.
    if (IsStateResendWanted())
        SendState();
}

void StateEntity::AdvanceState(IAnimation& animation)
{
    if (!IsUnnamedState(m_pending))
    {
        // Copied and cleared before SetState, so a new pending state set by its OnStateChanged
        // hook is not wiped. Clearing m_loaded here also covers a pending state equal to the
        // current one, for which SetState leaves it alone.
        const HashString pending = m_pending;
        m_pending = HashString();
        m_loaded = HashString();
        SetState(pending);
    }
    if (!m_states.empty() && IsUnnamedState(m_current))
        SetState(m_states.front().name);
    if (m_loop != 0 || !animation.IsFinished())
        return;
    // The hook runs before the flag and the next state are read, so a ReturnToPrevious called
    // inside it already takes effect at this end.
    OnStateAnimationDone(m_current);
    if (m_returnToPrevious)
    {
        m_returnToPrevious = 0;
        // SetState swaps the two names: returning from B to A leaves B as the previous state.
        SetState(m_previous);
        return;
    }
    const HashString next = CurrentRecord().next;
    if (IsUnnamedState(next))
        return;
    // SetState does not restart the current state, so a state that follows itself is replayed here
    // and the call below only sends it.
    if (next.Hash() == m_current.Hash())
        PlayStateAnimation();
    SetState(next);
}
