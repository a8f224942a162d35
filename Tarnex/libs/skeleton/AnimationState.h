// Plays animations on a skeleton: numbered tracks, each with a current entry, the entry it fades
// out from and the entries queued to follow it. Entries are recycled, so playing allocates
// nothing once the state has warmed up.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace Skel
{
class Animation;
class AnimationStateData;
class Skeleton;
struct Event;

struct TrackEntry
{
    const Animation* animation = nullptr;
    bool loop = false;
    // Seconds since the entry started playing; a looping entry's time runs on past its end.
    float time = 0;
    // The time at the last apply (0 before the first).
    float lastTime = 0;
    // The animation's duration, unless changed.
    float endTime = 0;
    // A queued entry starts once the entry before it has played this long.
    float delay = 0;
    float timeScale = 1;
    // The cross-fade from previous: mixTime seconds of mixDuration have passed.
    float mixTime = 0;
    float mixDuration = 0;
    TrackEntry* next = nullptr;
    TrackEntry* previous = nullptr;
    // Set by the first apply, which also takes the event keys at the entry's start.
    bool applied = false;
};

class AnimationState
{
public:
    static constexpr int kMaxTracks = 64;
    using EventListener = std::function<void(int track, TrackEntry& entry, const Event& event)>;

    explicit AnimationState(std::shared_ptr<AnimationStateData> data);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const std::shared_ptr<AnimationStateData>& GetData() const { return m_data; }

    // Advances every track; a queued entry whose start has come becomes current, and a
    // non-looping entry that ended at the last apply is cleared.
    void Update(float seconds);
    // Poses the skeleton from every track in turn (higher tracks over lower ones) and tells the
    // listener of the events passed. A listener that changes the tracks stops the rest of that
    // track's events.
    void Apply(Skeleton& skeleton);

    // Replaces the track's entries with one of the animation, cross-fading from the current one
    // by the mix the data gives for the pair. Null for a null animation, an unknown name or a
    // track outside 0..kMaxTracks-1.
    TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
    TrackEntry* SetAnimation(int track, std::string_view name, bool loop);
    // Queues the animation after the track's last entry. A delay of 0 or below counts from the
    // end of that entry less the mix between the two; on an empty track it plays at once.
    TrackEntry* AddAnimation(int track, const Animation* animation, bool loop, float delay);
    TrackEntry* AddAnimation(int track, std::string_view name, bool loop, float delay);
    // The track's current entry; null when it has none.
    TrackEntry* GetCurrent(int track) const;
    int GetTrackCount() const { return static_cast<int>(m_tracks.size()); }
    void ClearTrack(int track);
    void ClearTracks();
    void SetEventListener(EventListener listener) { m_listener = std::move(listener); }

    float timeScale = 1;
    // The application's object that plays this state (not owned; the runtime never reads it).
    void* owner = nullptr;

private:
    // Entries made with the state, before any is asked for.
    static constexpr size_t kEntriesMadeAhead = 4;

    TrackEntry* NewEntry(const Animation* animation, bool loop);
    void FreeEntry(TrackEntry* entry);
    void FreeQueue(TrackEntry* first);
    void SetCurrent(int track, TrackEntry* entry);
    bool PrepareTrack(int track, const Animation* animation);

    std::shared_ptr<AnimationStateData> m_data;
    std::vector<TrackEntry*> m_tracks;
    std::vector<std::unique_ptr<TrackEntry>> m_entries;
    std::vector<TrackEntry*> m_freeEntries;
    std::vector<const Event*> m_events;
    EventListener m_listener;
};
} // namespace Skel
