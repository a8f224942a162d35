// Tracks, queued entries and cross-fades of the animation state.
#include "Tarnex/libs/skeleton/AnimationState.h"

#include "Tarnex/libs/skeleton/Animation.h"
#include "Tarnex/libs/skeleton/AnimationStateData.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"

#include <algorithm>

namespace Skel
{
AnimationState::AnimationState(std::shared_ptr<AnimationStateData> data) : m_data(std::move(data))
{
    m_events.reserve(16);
    // Entries for a track's current animation, the one it fades from, the one that replaces it
    // and one queued after it are made with the state, so that the first changes of animation
    // in play do not make them.
    m_tracks.reserve(1);
    m_entries.reserve(kEntriesMadeAhead);
    m_freeEntries.reserve(kEntriesMadeAhead);
    for (size_t i = 0; i < kEntriesMadeAhead; ++i)
    {
        m_entries.push_back(std::make_unique<TrackEntry>());
        m_freeEntries.push_back(m_entries.back().get());
    }
}

AnimationState::~AnimationState() = default;

TrackEntry* AnimationState::NewEntry(const Animation* animation, bool loop)
{
    TrackEntry* entry = nullptr;
    if (m_freeEntries.empty())
    {
        m_entries.push_back(std::make_unique<TrackEntry>());
        entry = m_entries.back().get();
        // Every entry can be free at once: the free list has room for them all, so that giving
        // one back never makes it grow.
        m_freeEntries.reserve(m_entries.capacity());
    }
    else
    {
        entry = m_freeEntries.back();
        m_freeEntries.pop_back();
        *entry = TrackEntry{};
    }
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->GetDuration();
    return entry;
}

void AnimationState::FreeEntry(TrackEntry* entry)
{
    if (!entry)
        return;
    *entry = TrackEntry{};
    m_freeEntries.push_back(entry);
}

void AnimationState::FreeQueue(TrackEntry* first)
{
    while (first)
    {
        TrackEntry* next = first->next;
        FreeEntry(first);
        first = next;
    }
}

bool AnimationState::PrepareTrack(int track, const Animation* animation)
{
    if (!animation || track < 0 || track >= kMaxTracks)
        return false;
    if (static_cast<size_t>(track) >= m_tracks.size())
        m_tracks.resize(static_cast<size_t>(track) + 1, nullptr);
    return true;
}

void AnimationState::SetCurrent(int track, TrackEntry* entry)
{
    TrackEntry* current = m_tracks[static_cast<size_t>(track)];
    if (current)
    {
        // Only the entry that was showing fades out; one it was still fading from is dropped.
        FreeEntry(current->previous);
        current->previous = nullptr;
        current->next = nullptr;
        entry->previous = current;
        entry->mixDuration = m_data->GetMix(current->animation, entry->animation);
        entry->mixTime = 0;
    }
    m_tracks[static_cast<size_t>(track)] = entry;
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop)
{
    if (!PrepareTrack(track, animation))
        return nullptr;
    if (TrackEntry* current = m_tracks[static_cast<size_t>(track)])
    {
        FreeQueue(current->next);
        current->next = nullptr;
    }
    TrackEntry* entry = NewEntry(animation, loop);
    SetCurrent(track, entry);
    return entry;
}

TrackEntry* AnimationState::SetAnimation(int track, std::string_view name, bool loop)
{
    const std::shared_ptr<SkeletonData>& data = m_data->GetSkeletonData();
    return SetAnimation(track, data ? data->FindAnimation(name) : nullptr, loop);
}

TrackEntry* AnimationState::AddAnimation(int track, const Animation* animation, bool loop, float delay)
{
    if (!PrepareTrack(track, animation))
        return nullptr;
    TrackEntry* entry = NewEntry(animation, loop);
    TrackEntry* last = m_tracks[static_cast<size_t>(track)];
    if (!last)
    {
        SetCurrent(track, entry);
        return entry;
    }
    while (last->next)
        last = last->next;
    last->next = entry;
    if (delay <= 0)
        delay = std::max(0.0f, delay + last->endTime - m_data->GetMix(last->animation, animation));
    entry->delay = delay;
    return entry;
}

TrackEntry* AnimationState::AddAnimation(int track, std::string_view name, bool loop, float delay)
{
    const std::shared_ptr<SkeletonData>& data = m_data->GetSkeletonData();
    return AddAnimation(track, data ? data->FindAnimation(name) : nullptr, loop, delay);
}

TrackEntry* AnimationState::GetCurrent(int track) const
{
    if (track < 0 || static_cast<size_t>(track) >= m_tracks.size())
        return nullptr;
    return m_tracks[static_cast<size_t>(track)];
}

void AnimationState::ClearTrack(int track)
{
    TrackEntry* current = GetCurrent(track);
    if (!current)
        return;
    FreeQueue(current->next);
    FreeEntry(current->previous);
    FreeEntry(current);
    m_tracks[static_cast<size_t>(track)] = nullptr;
}

void AnimationState::ClearTracks()
{
    for (int track = 0; track < GetTrackCount(); ++track)
        ClearTrack(track);
}

void AnimationState::Update(float seconds)
{
    seconds *= timeScale;
    for (int track = 0; track < GetTrackCount(); ++track)
    {
        TrackEntry* current = m_tracks[static_cast<size_t>(track)];
        if (!current)
            continue;
        const float delta = seconds * current->timeScale;
        current->time += delta;
        if (TrackEntry* previous = current->previous)
        {
            previous->time += seconds * previous->timeScale;
            current->mixTime += delta;
        }
        // A queued entry takes over once the current one has been shown at its start time, so
        // that the current entry's last keys (events at its end) are always applied.
        if (TrackEntry* next = current->next)
        {
            if (current->lastTime >= next->delay)
            {
                next->time = current->time - next->delay;
                SetCurrent(track, next);
            }
        }
        else if (!current->loop && current->lastTime >= current->endTime)
        {
            ClearTrack(track);
        }
    }
}

void AnimationState::Apply(Skeleton& skeleton)
{
    for (int track = 0; track < GetTrackCount(); ++track)
    {
        TrackEntry* current = m_tracks[static_cast<size_t>(track)];
        if (!current)
            continue;
        m_events.clear();
        float time = current->time;
        float lastTime = current->applied ? current->lastTime : -1;
        // A non-looping entry holds its end: past it, both times stay there, so that an entry
        // shown after its end (one waiting for a late queued entry) fires its keys only once.
        if (!current->loop)
        {
            time = std::min(time, current->endTime);
            lastTime = std::min(lastTime, current->endTime);
        }
        float alpha = 1;
        if (TrackEntry* previous = current->previous)
        {
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime)
                previousTime = previous->endTime;
            // The entry fading out fires no events.
            previous->animation->Apply(skeleton, previousTime, previousTime, previous->loop, nullptr);
            alpha = current->mixDuration > 0 ? current->mixTime / current->mixDuration : 1;
            if (alpha >= 1)
            {
                alpha = 1;
                FreeEntry(previous);
                current->previous = nullptr;
            }
        }
        current->animation->Mix(skeleton, lastTime, time, current->loop, &m_events, alpha);
        current->lastTime = current->time;
        current->applied = true;
        if (!m_listener)
            continue;
        // By index: a listener that applies the state again refills the list under us.
        for (size_t i = 0; i < m_events.size(); ++i)
        {
            m_listener(track, *current, *m_events[i]);
            if (static_cast<size_t>(track) >= m_tracks.size() || m_tracks[static_cast<size_t>(track)] != current)
                break;
        }
    }
}
} // namespace Skel
