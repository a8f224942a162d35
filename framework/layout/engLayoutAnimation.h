// A layout animation: a named set of tracks, each driving one property of a layout object (its
// position, scale, angle, alpha or colour, or a timed event) from a begin to an end value through
// an easing function, after a delay and over a time. Animations are read from the animation files
// or built track by track; a layout document starts copies of them on its objects and advances
// them every frame in millisecond steps, forwards or backwards.
#pragma once

#include "core/Color4f.h"
#include "core/HashString.h"
#include "core/Vec2.h"
#include "framework/layout/engLayoutEasing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engLayoutObject;
class engXmlNode;

class engLayoutAnimation
{
public:
    // Track kinds; the index is the kind, kNames the element name of each in animation files.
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
    static constexpr int32_t kKindCount = 14;
    static const char* const kNames[kKindCount];
    // The kind of an element name, ignoring case; -1 for a name that is no kind.
    static int32_t KindOf(std::string_view name);

    // Animation time advances in steps of at most this many seconds.
    static constexpr float kStep = 0.001f;

    using Easing = engLayoutEasing::Function;

    // One track. Its begin and end are four numbers: a number uses the first, a pair the first
    // two, a colour all four as fractions 0..1. Either may be taken from the object when the track
    // is bound instead of being fixed.
    class Value
    {
    public:
        Value() = default;
        virtual ~Value() = default;
        Value(const Value&) = default;
        Value& operator=(const Value&) = default;

        // The setters below act at once on a bound track: it is finished, changed, bound again
        // and put back where it was.
        virtual void SetKind(int32_t kind);
        virtual int32_t GetKind() const { return m_kind; }
        // An unregistered name gives Linear.
        virtual void SetEasing(std::string_view name);
        // The function with its registered name; none leaves the track without easing, which
        // then changes nothing.
        virtual void SetEasing(Easing easing);
        virtual const std::string& GetEasingName() const { return m_easingName; }
        virtual Easing GetEasing() const { return m_easing; }
        // Whether the begin (end) is fixed rather than taken from the object.
        virtual bool HasBegin() const { return m_beginFromObject == 0; }
        virtual bool HasEnd() const { return m_endFromObject == 0; }
        virtual void SetBegin(const Color4f& colour);
        virtual void SetBegin(const vec2f& pair);
        virtual void SetBegin(float x, float y);
        // One number for both components of a pair.
        virtual void SetBegin(float value);
        virtual void SetBeginInt(const vec2i& pair);
        virtual void SetBeginInt(int32_t x, int32_t y);
        virtual void SetBeginInt(int32_t value);
        // The begin is taken from the object again.
        virtual void ClearBegin();
        virtual void GetBegin(Color4f& out) const;
        virtual void GetBegin(vec2f& out) const;
        virtual void GetBegin(float& out) const;
        virtual void SetEnd(const Color4f& colour);
        virtual void SetEnd(const vec2f& pair);
        virtual void SetEnd(float x, float y);
        virtual void SetEnd(float value);
        virtual void SetEndInt(const vec2i& pair);
        virtual void SetEndInt(int32_t x, int32_t y);
        virtual void SetEndInt(int32_t value);
        virtual void ClearEnd();
        virtual void GetEnd(Color4f& out) const;
        virtual void GetEnd(vec2f& out) const;
        virtual void GetEnd(float& out) const;
        // The point the relative kinds (move, movex, movey) start from; set here, it is no longer
        // captured from the object.
        virtual void SetOrigin(const vec2f& origin);
        virtual void SetOrigin(float x, float y) { SetOrigin(vec2f(x, y)); }
        virtual vec2f GetOrigin() const { return m_origin; }
        virtual void SetTime(float seconds);
        virtual float GetTime() const { return m_time; }
        virtual void SetDelay(float seconds);
        virtual float GetDelay() const { return m_delay; }
        // Takes the object (null unbinds) and its values for a begin, an end and an origin that
        // come from it.
        virtual void Bind(engLayoutObject* object);
        // Applies the state at delay + time.
        virtual void Finish() { Apply(m_delay + m_time); }
        // Applies the state at the animation time, when it falls inside the track's window.
        virtual void Apply(float time);
        // The track's element: "begin", "end", "time", "delay" and "func"; defaultTime is the
        // time of a track that gives none. False when a value given cannot be read (it keeps its
        // default).
        virtual bool LoadXml(const engXmlNode& element, float defaultTime);
        virtual void SaveXml(engXmlNode& element) const;

        engLayoutObject* GetObject() const { return m_object; }
        engLayoutAnimation* GetAnimation() const { return m_animation; }

    private:
        friend class engLayoutAnimation;

        // Runs change on the track, keeping a bound object where the track had put it.
        template <class F>
        void Change(F&& change);
        // The object's current value of the track's property, as begin and end hold it.
        void ReadObject(float out[4]) const;
        void SetNumbers(float target[4], uint8_t& fromObject, float a, float b, float c, float d);
        // The number, pair or colour form of a begin or end in a file.
        bool ReadNumbers(const engXmlNode& element, const char* attribute, float out[4]) const;
        void WriteNumbers(engXmlNode& element, const char* attribute, const float values[4]) const;

        int32_t m_kind = kNone;
        float m_begin[4] = {0, 0, 0, 0};
        float m_end[4] = {0, 0, 0, 0};
        float m_delta[4] = {0, 0, 0, 0};
        vec2f m_origin{0, 0};
        float m_lastTime = 0;
        float m_delay = 0;
        float m_time = 0;
        uint8_t m_beginFromObject = 1;
        uint8_t m_endFromObject = 1;
        uint8_t m_captureOrigin = 1;
        std::string m_easingName;
        Easing m_easing = nullptr;
        engLayoutObject* m_object = nullptr;
        engLayoutAnimation* m_animation = nullptr;
    };

    engLayoutAnimation() = default;
    // Deep copies: the tracks are copied; name, state, time and target are kept.
    engLayoutAnimation(const engLayoutAnimation& other);
    engLayoutAnimation& operator=(const engLayoutAnimation& other);
    virtual ~engLayoutAnimation() = default;

    // Stops the animation and appends a track of that kind with the easing (by name; Linear when
    // none is given); the track belongs to the animation.
    virtual Value* AddTrack(int32_t kind, std::string_view easingName);
    virtual Value* AddTrack(int32_t kind, Easing easing);
    virtual Value* AddTrack(int32_t kind);
    // Null past the end.
    virtual Value* GetTrack(int index) const;
    virtual void RemoveTrack(int index);
    // Stops the animation and removes every track; their storage is kept for the tracks added or
    // copied in next, so that an animation built again and again allocates nothing.
    virtual void ClearTracks();
    virtual int GetTrackCount() const { return static_cast<int>(m_trackCount); }
    // Binds every track to the object and plays from the start (from the end when reversed).
    virtual void Start(engLayoutObject* object, bool reverse);
    // Jumps to the end (the start when reversed) and stops playing.
    virtual void Stop();
    virtual void Update(float dt);
    virtual bool IsPlaying() const { return m_playing != 0; }
    virtual bool IsPlayingReversed() const { return m_playing && m_reversed; }
    virtual void SetReversed(bool on) { m_reversed = on ? 1 : 0; }
    // The animation element: its "time" and one element per track. Elements that name no track
    // kind and values that cannot be read are logged and skipped; source names the file in
    // those lines.
    virtual void LoadXml(const engXmlNode& element, std::string_view source = {});
    virtual void SaveXml(engXmlNode& element) const;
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
    Value* Append(int32_t kind, Easing easing);
    // Makes the animation's tracks the first count of its storage: those past it are kept, bound
    // to nothing, for the tracks it takes next.
    void SetTrackCount(size_t count);

    uint8_t m_playing = 0;
    uint8_t m_reversed = 0;
    float m_time = 0;
    float m_duration = 0;
    HashString m_name;
    // The tracks are the first m_trackCount; the others are tracks it had, kept for the next.
    std::vector<std::unique_ptr<Value>> m_tracks;
    size_t m_trackCount = 0;
    engLayoutObject* m_target = nullptr;
};
