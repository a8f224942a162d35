// A layout animation: a named set of tracks, each driving one property of a layout object from a
// begin to an end value after a delay and over a time. A layout document starts copies of it on
// its objects and advances them every frame.
// Stand-in: a track keeps only its kind, delay and time; it drives no property yet (positions,
// scales, angles, fades and colours, their begin and end values and easing functions come with
// the animation data), except the event track, which raises "animevent" once when its delay has
// passed. Animations are not read from or written to files yet.
#pragma once

#include "core/HashString.h"

#include <cstdint>
#include <memory>
#include <vector>

class engLayoutObject;

class engLayoutAnimation
{
public:
    // Track kinds; the index is the kind.
    enum Kind : int32_t
    {
        kNone = 0,
        kPos = 1,
        kX = 2,
        kY = 3,
        kMove = 4,
        kMoveX = 5,
        kMoveY = 6,
        kScale = 7,
        kScaleX = 8,
        kScaleY = 9,
        kAngle = 10,
        kFade = 11,
        kColor = 12,
        kEvent = 13,
    };

    // Animation time advances in steps of at most this many seconds.
    static constexpr float kStep = 0.001f;

    // One track.
    class Value
    {
    public:
        virtual ~Value() = default;

        virtual void SetKind(int32_t kind) { m_kind = kind; }
        virtual int32_t GetKind() const { return m_kind; }
        virtual void SetTime(float seconds) { m_time = seconds; }
        virtual float GetTime() const { return m_time; }
        virtual void SetDelay(float seconds) { m_delay = seconds; }
        virtual float GetDelay() const { return m_delay; }
        // Takes the object and arms the event again.
        virtual void Bind(engLayoutObject* object);
        // Applies the state at delay + time.
        virtual void Finish() { Apply(m_delay + m_time); }
        virtual void Apply(float time);

    private:
        int32_t m_kind = kNone;
        // The event track fires while this is below 1 and then sets it to 2.
        float m_begin = 0;
        float m_lastTime = 0;
        float m_delay = 0;
        float m_time = 0;
        engLayoutObject* m_object = nullptr;
    };

    engLayoutAnimation() = default;
    // Deep copies: the tracks are copied; name, state, time and target are kept.
    engLayoutAnimation(const engLayoutAnimation& other);
    engLayoutAnimation& operator=(const engLayoutAnimation& other);
    virtual ~engLayoutAnimation() = default;

    // Stops the animation and appends a track of that kind; the track belongs to the animation.
    virtual Value* AddTrack(int32_t kind);
    virtual Value* GetTrack(int index) const;
    virtual void RemoveTrack(int index);
    virtual int GetTrackCount() const { return static_cast<int>(m_tracks.size()); }
    // Binds every track to the object and plays from the start (from the end when reversed).
    virtual void Start(engLayoutObject* object, bool reverse);
    // Jumps to the end (the start when reversed) and stops playing.
    virtual void Stop();
    virtual void Update(float dt);
    virtual bool IsPlaying() const { return m_playing != 0; }
    virtual bool IsPlayingReversed() const { return m_playing && m_reversed; }
    virtual void SetReversed(bool on) { m_reversed = on ? 1 : 0; }
    virtual float GetTime() const { return m_time; }
    virtual float GetDuration() const { return m_duration; }
    // The largest delay + time of the tracks.
    virtual void UpdateDuration();
    // Forgets the object without applying anything: playing stops and the tracks are unbound
    // (the object has left its document or is being deleted).
    virtual void Unbind();

    void SetName(const HashString& name) { m_name = name; }
    const HashString& GetName() const { return m_name; }
    engLayoutObject* GetTarget() const { return m_target; }

private:
    void ApplyAll();

    uint8_t m_playing = 0;
    uint8_t m_reversed = 0;
    float m_time = 0;
    float m_duration = 0;
    HashString m_name;
    std::vector<std::unique_ptr<Value>> m_tracks;
    engLayoutObject* m_target = nullptr;
};
