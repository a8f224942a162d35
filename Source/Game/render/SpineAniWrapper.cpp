// The single-animation adapter of a skeleton instance.
#include "Source/Game/render/SpineAniWrapper.h"

#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/AnimationState.h"

namespace
{
const String& NoSpineEvent()
{
    // GetEvent returns a reference, so the empty answer must outlive the call.
    static const String s_empty;
    return s_empty;
}
} // namespace

SpineAniWrapper::SpineAniWrapper(SpineAnimationEntity* instance, const String& name)
    : m_instance(instance), m_name(name)
{
    // The instance is given this object's address, which the destructor must take back.
    if (instance)
        instance->AddAdapter(this);
}

SpineAniWrapper::~SpineAniWrapper()
{
    if (m_instance)
    {
        // Counted off before leaving, so the instance's count of playing adapters does not keep
        // one that is gone.
        SetPlaying(false);
        m_instance->RemoveAdapter(this);
    }
    m_instance.Reset();
}

void SpineAniWrapper::SetPlaying(bool playing)
{
    // Only a real change is passed on, so each count up is met by one count down however often
    // Play or Stop is called.
    if (m_playing == playing)
        return;
    m_playing = playing;
    if (m_instance)
        m_instance->CountPlayingAdapter(playing);
}

void SpineAniWrapper::Draw(const vec2f& position, float scale, bool mirror, int32_t angle)
{
    if (!m_instance)
        return;
    const float z = Scale::GetZoom();
    // The zoom goes into both size and place: with zoom 2, scale 1.5 becomes 3 and position (100,
    // 50) becomes (200, 100).
    m_instance->SetScale(z * scale);
    m_instance->Draw(vec2f(position.x * z, position.y * z), mirror, static_cast<float>(angle));
}

void SpineAniWrapper::Update(float)
{
    if (!m_instance || m_pendingName.empty() || !m_instance->IsAnimationFinished())
        return;
    // The name comes first because it drops the remembered animation that Play would otherwise
    // start again.
    SetAnimationName(m_pendingName);
    Play(true);
    // Cleared even when the name finds no animation, so it is tried only once.
    m_pendingName.clear();
}

const String& SpineAniWrapper::GetEvent() const { return m_instance ? m_instance->GetCurrentEvent() : NoSpineEvent(); }

void SpineAniWrapper::SetEvent(const String& name)
{
    if (m_instance)
        m_instance->SetCurrentEvent(name);
}

void SpineAniWrapper::ClearEvent()
{
    if (m_instance)
        m_instance->ClearCurrentEvent();
}

const Skel::Animation* SpineAniWrapper::GetAnimation()
{
    // A found animation is remembered; a failed search is not, so it is repeated at the next call.
    if (!m_animation && m_instance && !m_name.empty())
        m_animation = m_instance->FindAnimation(std::string_view(m_name));
    return m_animation;
}

void SpineAniWrapper::Play(bool loop)
{
    if (!m_instance)
        return;
    const Skel::Animation* animation = GetAnimation();
    if (!animation)
        return;
    // Reached only with a known animation, so an unknown name leaves the running one and its event
    // untouched.
    m_instance->ClearCurrentEvent();
    m_instance->SetSpeed(m_speed);
    SetPlaying(true);
    m_instance->SetAnimation(animation, loop);
}

void SpineAniWrapper::Stop()
{
    // This does not halt the skeleton: it ends the count and, if this adapter's animation is the
    // current one, lifts a pause.
    SetPlaying(false);
    if (m_instance && IsCurrent())
        m_instance->SetPaused(false);
}

bool SpineAniWrapper::IsFinished() const
{
    // An animation that another has replaced counts as finished.
    if (!m_instance || !IsCurrent())
        return true;
    // Asking has an effect: looping is switched off so that the animation can reach an end.
    m_instance->SetLoop(false);
    return m_instance->IsAnimationFinished();
}

bool SpineAniWrapper::IsPlaying() const { return m_instance && m_playing && m_instance->HasAnimation(); }

// Answers for the instance, whichever adapter's animation is on it.
bool SpineAniWrapper::IsPaused() const { return m_instance && m_instance->IsPaused(); }

bool SpineAniWrapper::IsLooping() const { return m_instance && m_instance->IsLooping(); }

void SpineAniWrapper::SetPaused(bool paused)
{
    if (m_instance)
        m_instance->SetPaused(paused);
}

void SpineAniWrapper::SetManual(bool manual)
{
    if (m_instance && IsCurrent())
        m_instance->SetOffScreen(manual);
}

bool SpineAniWrapper::IsManual() const { return m_instance && IsCurrent() && m_instance->IsOffScreen(); }

void SpineAniWrapper::SetFrozen(bool frozen)
{
    if (m_instance)
        m_instance->SetFrozen(frozen);
}

SpineAniWrapper* SpineAniWrapper::SetAnimationName(const String& name)
{
    // Null means that nothing changed. A new name starts nothing by itself; Play must follow.
    if (name == m_name)
        return nullptr;
    m_name = name;
    m_animation = nullptr;
    return this;
}

bool SpineAniWrapper::IsCurrent() const
{
    // The animation is not looked up here, so the answer is false until GetAnimation has found it,
    // and again after a change of name.
    if (!m_instance || !m_animation || !m_instance->GetState())
        return false;
    const Skel::TrackEntry* entry = m_instance->GetState()->GetCurrent(0);
    return entry && entry->animation == m_animation;
}

vec2f SpineAniWrapper::GetBonePosition(std::string_view boneName, int32_t direction, float scale) const
{
    return m_instance ? m_instance->GetBonePosition(boneName, direction, scale) : vec2f(0.0f, 0.0f);
}

void SpineAniWrapper::SetWorldLit(bool on)
{
    if (m_instance)
        m_instance->SetWorldLit(on);
}
