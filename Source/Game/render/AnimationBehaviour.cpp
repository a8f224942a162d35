// The animation state machine of a game object's skeleton.
#include "Source/Game/render/AnimationBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cstdlib>

// Drives one track of the owner's skeleton from a list of named states. Awake reads the states and
// Start binds the skeleton and enters a first state. Update then watches for the current state's
// end and moves on to its next one. Entries go through SetState, which applies the allow and
// denied lists, picks the animation and tells the listeners. While there is no skeleton, the
// wanted state waits in the pending hash and text, which LoadState also fills and EnterPending
// takes up.
REGISTER_GAME_BEHAVIOUR(AnimationBehaviour)

namespace
{
// A list attribute as hashed names: split at ",", empty entries dropped.
std::vector<HashString> HashList(const engXmlNode& node, const char* name)
{
    std::vector<HashString> out;
    XmlParam::GetString(node.Element(), name, String()).Split(',', out);
    return out;
}

bool Holds(const std::vector<HashString>& list, uint32_t hash)
{
    return std::any_of(list.begin(), list.end(), [hash](const HashString& h) { return h.Hash() == hash; });
}

// An empty list matches nothing.
bool Matches(const std::vector<HashString>& list, uint32_t hash) { return !list.empty() && Holds(list, hash); }

// An empty list matches everything.
bool MatchesOrEmpty(const std::vector<HashString>& list, uint32_t hash) { return list.empty() || Holds(list, hash); }

AnimationBehaviour::AnimationState ReadState(const engXmlNode& node)
{
    AnimationBehaviour::AnimationState state;
    const TiXmlElement* element = node.Element();
    std::vector<String> parts;
    XmlParam::GetString(element, "ani", String()).Split(',', parts);
    for (const String& part : parts)
    {
        // "idle|3,look" gives "idle" with weight 3 and "look" with weight 1.
        const size_t bar = part.find('|');
        if (bar == String::npos)
            state.animations.push_back({std::string(part.c_str()), 1.0f});
        else
            state.animations.push_back(
                {part.substr(0, bar), XmlParam::TextToFloat(std::string(part.substr(bar + 1)).c_str())});
    }
    state.name = HashString(XmlParam::GetString(element, "name", String()));
    state.loop = XmlParam::GetBool(element, "loop", false);
    state.next = HashString(XmlParam::GetString(element, "next", String()));
    state.duration = XmlParam::GetFloat(element, "duration", 0.0f);
    state.allow = HashList(node, "allow");
    state.denied = HashList(node, "denied");
    state.randomTime = XmlParam::GetBool(element, "random_time", false);
    return state;
}
} // namespace

AnimationBehaviour::AnimationBehaviour() = default;
AnimationBehaviour::~AnimationBehaviour() = default;

void AnimationBehaviour::Awake()
{
    const String& track = GetParam(HashString("track"));
    if (!track.empty())
    {
        // Text that is no number reads as 0, and 0 leaves the track as it was, so a track chosen
        // through SetTrack survives it.
        const int32_t value = static_cast<int32_t>(std::strtol(track.c_str(), nullptr, 10));
        if (value != 0)
            m_track = value;
    }
    // States added through AddState count too: the configuration is then not read at all, its
    // transitions and mixes included.
    if (!m_states.empty())
        return;
    if (std::unique_ptr<engXml> doc = LoadConfigXml())
        LoadStates(doc->GetRoot().GetChild("states"));
}

void AnimationBehaviour::Start()
{
    if (!m_skeleton)
        if (GameObject* owner = GetOwner())
            m_skeleton.Set(owner->GetSpineEntity());
    if (m_states.empty() || m_currentState.Hash() != 0)
        return;
    // A state loaded from a save goes ahead of the default first one.
    if (m_pendingHash != 0)
        EnterPending();
    else
        SetState(m_states.front().name, 0.0f, false);
}

void AnimationBehaviour::Update(float dt)
{
    // Without a skeleton the state's time stands still and a pending state keeps waiting.
    SpineAnimationEntity* skeleton = m_skeleton.Get();
    if (!skeleton)
        return;
    // Entered before the countdown, so the new state already pays for this step: a duration of 1
    // with dt 0.1 leaves 0.9 after this update.
    if (m_pendingHash != 0)
        EnterPending();
    if (m_stateTimer > 0.0f)
        m_stateTimer -= dt;
    const AnimationState* state = FindState(m_currentState.Hash());
    if (!state)
        return;
    // The track is selected before the skeleton is asked about its animation, since other users of
    // the skeleton may have selected another.
    skeleton->SetTrack(m_track);
    // Whichever comes first: a state of duration 2 whose animation finishes after 1.5 seconds ends
    // at 1.5.
    const bool ended = (state->duration > 0.0f && m_stateTimer <= 0.0f) || skeleton->IsAnimationFinished();
    if (!ended)
        return;
    // A listener may change the state lists: keep what this state leads to first.
    const HashString current = m_currentState;
    const HashString next = state->next;
    // The size is read again on each pass, so a listener added by another one is called in this
    // round too.
    for (size_t i = 0; i < m_endedListeners.size(); ++i)
        m_endedListeners[i](current);
    // The next state follows even when a listener has switched states meanwhile; its allow and
    // denied lists are then tested against the listener's state. Without a next state the current
    // one stays, and the listeners are told again in each update in which it still counts as
    // ended.
    if (next.Hash() != 0)
        SetState(next, 0.0f, true);
}

void AnimationBehaviour::OnDestroy()
{
    if (SpineAnimationEntity* skeleton = m_skeleton.Get())
    {
        skeleton->SetTrack(m_track);
        skeleton->ClearTrack();
    }
    m_skeleton.Set(nullptr);
}

void AnimationBehaviour::SaveState(IByteStream& stream)
{
    GameBehaviour::SaveState(stream);
    // The hash backs up the name: LoadState falls back on it when the text is empty.
    FileUtils::WriteRaw32(stream, m_currentState.Hash());
    FileUtils::WriteString(stream, std::string(m_currentState.Text().c_str()));
}

bool AnimationBehaviour::LoadState(IByteStream& stream)
{
    uint32_t hash = 0;
    std::string name;
    // The pending state is touched only after all reads succeeded, so a failed load leaves it as
    // it was.
    if (!GameBehaviour::LoadState(stream) || !FileUtils::ReadRaw32(stream, hash) ||
        !FileUtils::ReadString(stream, name))
        return false;
    if (!name.empty())
    {
        // The hash is made anew from the name; the stored one has no say when there is a name.
        const HashString state(name);
        m_pendingHash = state.Hash();
        m_pendingText = state.Text();
    }
    else
    {
        m_pendingHash = hash;
        // Text left from an earlier pending state would win over the hash in EnterPending.
        m_pendingText.clear();
    }
    return true;
}

void AnimationBehaviour::LoadStates(const engXmlNode& element)
{
    // Ends the life of every state that a FindState pointer refers to.
    m_states.clear();
    for (engXmlNode node = element.GetChild("state"); node.IsValid(); node = node.GetNext())
    {
        const std::string_view kind(node.GetName());
        if (kind == "state")
            m_states.push_back(ReadState(node));
        else if (kind == "transition")
            m_transitions.push_back({HashList(node, "from"), HashList(node, "to"),
                                     std::string(XmlParam::GetString(node.Element(), "ani", String()).c_str())});
        else if (kind == "mix")
            m_mixes.push_back(
                {HashList(node, "from"), HashList(node, "to"), XmlParam::GetFloat(node.Element(), "duration", 0.0f)});
    }
}

void AnimationBehaviour::SetState(const HashString& name, float duration, bool force)
{
    const uint32_t previousHash = m_currentState.Hash();
    if (name.Hash() == previousHash && !force)
        return;
    const AnimationState* state = FindState(name.Hash());
    if (!state)
        return;
    // With no state current the previous hash is 0, so a state with an allow list is normally
    // refused as the first one. force skips neither this test nor the denied one.
    if (!state->allow.empty() && !Holds(state->allow, previousHash))
        return;
    if (!state->denied.empty() && Holds(state->denied, previousHash))
        return;
    SpineAnimationEntity* skeleton = m_skeleton.Get();
    // Only a known state that passed both lists is remembered. force and duration are not kept,
    // and the lists are tested again when EnterPending enters it.
    if (!skeleton)
    {
        m_pendingHash = name.Hash();
        m_pendingText = name.Text();
        return;
    }

    // The first match wins, so the order in the configuration matters. Both lists must name their
    // state; an empty one rules the transition out.
    const std::string* transition = nullptr;
    for (const AnimationTransition& t : m_transitions)
        if (Matches(t.from, previousHash) && Matches(t.to, name.Hash()))
        {
            transition = &t.animation;
            break;
        }
    // -1 stands for no match, because a mix of 0 is a real value and is still set below. A mix
    // with two empty lists fits every change, so later ones are not reached.
    float mix = -1.0f;
    if (previousHash != name.Hash())
        for (const AnimationMix& m : m_mixes)
            if (MatchesOrEmpty(m.from, previousHash) && MatchesOrEmpty(m.to, name.Hash()))
            {
                mix = m.duration;
                break;
            }

    // Copied before the current state is overwritten, as the listeners get both.
    const HashString previous = m_currentState;
    m_currentState = name;
    ++m_stateChanges;
    skeleton->SetTrack(m_track);

    // Drawn from the state's own list: no copy of its names for the draw.
    const std::vector<WeightedAnimation>& animations = state->animations;
    // A negative index means nothing was drawn; the animation name is then empty.
    const int picked = RandomIndexByWeight(animations.size(), [&animations](size_t i) { return animations[i].weight; });
    const String drawn = picked < 0 ? String() : String(animations[static_cast<size_t>(picked)].name);
    // The linking animation plays once and the state's own is queued behind it; without one the
    // state's animation starts directly.
    if (transition)
    {
        skeleton->SetAnimationByName(String(*transition), false);
        skeleton->AddAnimationByName(drawn, state->loop);
    }
    else
        skeleton->SetAnimationByName(drawn, state->loop);
    if (mix >= 0.0f)
        skeleton->SetMixDuration(mix);
    if (state->randomTime)
        skeleton->AdvanceByFraction(Random::Float());
    // The state's own duration wins: 2 in the state and 5 in the call give 2. With neither, the
    // timer keeps its old count, which Update ignores for a state without a duration.
    if (state->duration > 0.0f)
        m_stateTimer = state->duration;
    else if (duration > 0.0f)
        m_stateTimer = duration;

    // Told last, when the new state is fully set up, because a listener may call SetState itself.
    // Re-entering the same state raises the change count but tells nobody.
    if (previous.Hash() != m_currentState.Hash())
        for (size_t i = 0; i < m_changedListeners.size(); ++i)
            m_changedListeners[i](previous, m_currentState);
}

void AnimationBehaviour::AddState(const HashString& name, const std::string& animation, bool loop,
                                  const HashString& next)
{
    AnimationState state;
    state.name = name;
    state.animations.push_back({animation, 1.0f});
    state.loop = loop;
    state.next = next;
    m_states.push_back(std::move(state));
}

bool AnimationBehaviour::HasPlayableState(const HashString& name) const
{
    SpineAnimationEntity* skeleton = m_skeleton.Get();
    const AnimationState* state = FindState(name.Hash());
    if (!skeleton || !state)
        return false;
    // One known animation is enough; the draw in SetState does not check this and may pick another
    // of the list.
    return std::any_of(state->animations.begin(), state->animations.end(),
                       [skeleton](const WeightedAnimation& a) { return skeleton->FindAnimation(a.name) != nullptr; });
}

int32_t AnimationBehaviour::FindStateIndex(const std::function<bool(const AnimationState&)>& predicate) const
{
    for (size_t i = 0; i < m_states.size(); ++i)
        if (predicate(m_states[i]))
            return static_cast<int32_t>(i);
    return -1;
}

void AnimationBehaviour::SetSkeleton(SpineAnimationEntity* skeleton) { m_skeleton.Set(skeleton); }

// The first state of a name wins, so a later duplicate is not found. The pointer holds only until
// the state list changes.
const AnimationBehaviour::AnimationState* AnimationBehaviour::FindState(uint32_t hash) const
{
    for (const AnimationState& state : m_states)
        if (state.name.Hash() == hash)
            return &state;
    return nullptr;
}

void AnimationBehaviour::EnterPending()
{
    // Taken before entering, so that a state that still cannot be entered for want of a
    // skeleton stays pending rather than being lost.
    const uint32_t hash = m_pendingHash;
    String text = m_pendingText;
    m_pendingHash = 0;
    m_pendingText.clear();
    // A save record without a name leaves only the hash, so the text is taken from the state list.
    // If no state has that hash, the request is dropped.
    if (text.empty())
        if (const AnimationState* state = FindState(hash))
            text = state->name.Text();
    if (text.empty())
        return;
    SetState(HashString(text), 0.0f, false);
}
