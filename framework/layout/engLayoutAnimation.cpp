// Layout animations: playing forwards and backwards in millisecond steps.
#include "framework/layout/engLayoutAnimation.h"

#include "framework/layout/engLayoutObject.h"

#include <algorithm>

void engLayoutAnimation::Value::Bind(engLayoutObject* object)
{
    m_object = object;
    m_lastTime = 0;
    if (object)
        m_begin = 0;
}

void engLayoutAnimation::Value::Apply(float time)
{
    m_lastTime = time;
    if (!m_object)
        return;
    float t = time - m_delay;
    if (m_time > 0)
        t /= m_time;
    if (t < 0 || t > 1)
        return;
    if (m_kind == kEvent && m_begin < 1)
    {
        m_begin = 2;
        m_object->Notify(engLayoutObject::kRequestEvent, engRequestParam::FromTextC("animevent"));
    }
}

engLayoutAnimation::engLayoutAnimation(const engLayoutAnimation& other)
{
    *this = other;
}

engLayoutAnimation& engLayoutAnimation::operator=(const engLayoutAnimation& other)
{
    if (this == &other)
        return *this;
    m_playing = other.m_playing;
    m_reversed = other.m_reversed;
    m_time = other.m_time;
    m_name = other.m_name;
    m_target = other.m_target;
    m_tracks.clear();
    for (const std::unique_ptr<Value>& track : other.m_tracks)
        m_tracks.push_back(std::make_unique<Value>(*track));
    UpdateDuration();
    return *this;
}

engLayoutAnimation::Value* engLayoutAnimation::AddTrack(int32_t kind)
{
    Stop();
    m_tracks.push_back(std::make_unique<Value>());
    m_tracks.back()->SetKind(kind);
    UpdateDuration();
    return m_tracks.back().get();
}

engLayoutAnimation::Value* engLayoutAnimation::GetTrack(int index) const
{
    if (index < 0 || index >= GetTrackCount())
        return nullptr;
    return m_tracks[static_cast<size_t>(index)].get();
}

void engLayoutAnimation::RemoveTrack(int index)
{
    if (index < 0 || index >= GetTrackCount())
        return;
    Stop();
    m_tracks.erase(m_tracks.begin() + index);
    UpdateDuration();
}

void engLayoutAnimation::Start(engLayoutObject* object, bool reverse)
{
    Stop();
    if (!object)
        return;
    m_reversed = reverse ? 1 : 0;
    m_target = object;
    m_playing = 1;
    UpdateDuration();
    m_time = m_reversed ? m_duration : 0.0f;
    for (const std::unique_ptr<Value>& track : m_tracks)
    {
        track->Bind(object);
        track->Apply(m_time);
    }
}

void engLayoutAnimation::Stop()
{
    if (!m_playing)
        return;
    m_playing = 0;
    m_time = m_reversed ? 0.0f : m_duration;
    ApplyAll();
}

void engLayoutAnimation::Update(float dt)
{
    // The playing flag is tested at every step: a track's event may stop the animation.
    while (m_playing && dt > 0)
    {
        const float step = std::min(kStep, dt);
        m_time += m_reversed ? -step : step;
        if (!m_reversed && m_time >= m_duration)
        {
            m_time = m_duration;
            m_playing = 0;
        }
        else if (m_reversed && m_time <= 0)
        {
            m_time = 0;
            m_playing = 0;
        }
        ApplyAll();
        const float left = dt - step;
        // A frame time too large for the step to change it ends the loop.
        if (!(left < dt))
            break;
        dt = left;
    }
}

void engLayoutAnimation::UpdateDuration()
{
    m_duration = 0;
    for (const std::unique_ptr<Value>& track : m_tracks)
        m_duration = std::max(m_duration, track->GetDelay() + track->GetTime());
}

void engLayoutAnimation::Unbind()
{
    m_playing = 0;
    m_target = nullptr;
    for (const std::unique_ptr<Value>& track : m_tracks)
        track->Bind(nullptr);
}

void engLayoutAnimation::ApplyAll()
{
    // By index: an event may reach code that changes the animation.
    for (size_t i = 0; i < m_tracks.size(); ++i)
        m_tracks[i]->Apply(m_time);
}
