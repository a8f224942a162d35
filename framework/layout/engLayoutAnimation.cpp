// Layout animations: tracks bound to an object, their easing, playing forwards and backwards in
// millisecond steps, and their form in animation files.
#include "framework/layout/engLayoutAnimation.h"

#include "core/Color4i.h"
#include "core/TextFormat.h"
#include "framework/engLog.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutAnimationRegistry.h"
#include "framework/layout/engLayoutObject.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Moves properties of a layout object over time by blending each track's begin and end numbers
// through an easing function. Start binds the tracks to an object, which captures whatever they
// take from it and works out their deltas; Update then advances the shared clock m_time in small
// steps and has each track apply its state at that time. Changing a bound track finishes it,
// changes it and binds it again, because deltas are computed only in Bind. Applying an event track
// can run outside code, so flags and times are set before tracks are applied. Loading and saving
// translate the same track fields to and from XML attributes.
void Warn(const std::string& text) { engLog::Instance()->Write(engLogMessage(engLogWarning, text)); }

// Kinds whose begin and end are pairs in files (one number sets both components).
bool IsPairKind(int32_t kind) { return kind == engLayoutAnimation::kPos || kind == engLayoutAnimation::kScale; }

// A colour component of a track (a fraction) as the 0..255 integer files and objects hold.
int32_t ColourByte(float fraction)
{
    // An easing may return values outside 0..1, so the blended fraction can leave that range too
    // and is clamped here. The fraction is cut, not rounded: 0.5 gives 127.5 and so 127.
    const float scaled = fraction * 255.0f;
    // Written as a negated test so that a NaN also ends up as 0 instead of reaching the integer
    // cast.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : static_cast<int32_t>(scaled);
}

// A finite number attribute; false, leaving out alone, when absent or unreadable.
bool ReadNumber(const engXmlNode& element, const char* attribute, float& out, bool& bad)
{
    const char* text = element.GetAttributeText(attribute);
    if (!text)
        return false;
    // More than one number counts as unreadable. bad is only ever raised here, so a caller can
    // pass the same flag through several reads and test it once at the end.
    std::vector<double> numbers;
    if (!engLayoutObject::ParseNumbers(text, numbers) || numbers.size() != 1 ||
        !std::isfinite(static_cast<float>(numbers[0])))
    {
        bad = true;
        return false;
    }
    out = static_cast<float>(numbers[0]);
    return true;
}
} // namespace

// The position of each name must equal its Kind value: KindOf returns the index and SaveXml writes
// the name found at it. Renaming an entry changes what existing animation files mean.
const char* const engLayoutAnimation::kNames[kKindCount] = {
    "none", "pos", "x", "y", "move", "movex", "movey", "scale", "scalex", "scaley", "angle", "fade", "color", "event",
};

// "none" is a match and returns 0, so a caller must test for a negative result to detect an
// unknown name.
int32_t engLayoutAnimation::KindOf(std::string_view name)
{
    for (int32_t kind = 0; kind < kKindCount; ++kind)
        if (engLayoutObject::SameText(name, kNames[kind]))
            return kind;
    return -1;
}

// --- Tracks -----------------------------------------------------------------------------------

template <class F>
void engLayoutAnimation::Value::Change(F&& change)
{
    // Runs change directly on an unbound track, whose next Bind picks the new values up. On a
    // bound one the last time is saved first, since both Finish and Bind overwrite m_lastTime.
    // Finish comes before Bind so that a begin, end or origin taken from the object is read from
    // the track's end state, not from somewhere along its way. On an armed event track these
    // applies can send the event.
    engLayoutObject* object = m_object;
    if (!object)
    {
        change();
        return;
    }
    const float last = m_lastTime;
    Finish();
    change();
    Bind(object);
    Apply(last);
}

void engLayoutAnimation::Value::SetKind(int32_t kind)
{
    // Setting the same kind again must not finish and rebind the track, which would move the
    // object.
    if (kind == m_kind)
        return;
    Change([&] { m_kind = kind; });
}

void engLayoutAnimation::Value::SetEasing(std::string_view name)
{
    // The name is kept as given even if the registry does not know it, so SaveXml writes it back
    // unchanged. No rebinding is needed: the easing is read only in Apply and counts from the next
    // one.
    m_easingName.assign(name);
    m_easing = engLayoutAnimationRegistry::Instance()->FindEasing(name);
}

void engLayoutAnimation::Value::SetEasing(Easing easing)
{
    m_easing = easing;
    m_easingName = easing ? engLayoutAnimationRegistry::Instance()->EasingName(easing) : std::string();
}

void engLayoutAnimation::Value::SetNumbers(float target[4], uint8_t& fromObject, float a, float b, float c, float d)
{
    // The flag is cleared inside the change, before Bind runs; otherwise Bind would overwrite the
    // new numbers with the object's own values.
    Change([&] {
        target[0] = a, target[1] = b, target[2] = c, target[3] = d;
        fromObject = 0;
    });
}

void engLayoutAnimation::Value::SetBegin(const Color4f& c)
{
    SetNumbers(m_begin, m_beginFromObject, c.r, c.g, c.b, c.a);
}
void engLayoutAnimation::Value::SetBegin(const vec2f& p) { SetNumbers(m_begin, m_beginFromObject, p.x, p.y, 0, 0); }
void engLayoutAnimation::Value::SetBegin(float x, float y) { SetNumbers(m_begin, m_beginFromObject, x, y, 0, 0); }
// The number goes into both components so that a pair kind gets it twice, while single-number
// kinds use just the first.
void engLayoutAnimation::Value::SetBegin(float v) { SetNumbers(m_begin, m_beginFromObject, v, v, 0, 0); }
void engLayoutAnimation::Value::SetBeginInt(const vec2i& p)
{
    SetBegin(static_cast<float>(p.x), static_cast<float>(p.y));
}
void engLayoutAnimation::Value::SetBeginInt(int32_t x, int32_t y)
{
    SetBegin(static_cast<float>(x), static_cast<float>(y));
}
void engLayoutAnimation::Value::SetBeginInt(int32_t v) { SetBegin(static_cast<float>(v)); }
void engLayoutAnimation::Value::SetEnd(const Color4f& c) { SetNumbers(m_end, m_endFromObject, c.r, c.g, c.b, c.a); }
void engLayoutAnimation::Value::SetEnd(const vec2f& p) { SetNumbers(m_end, m_endFromObject, p.x, p.y, 0, 0); }
void engLayoutAnimation::Value::SetEnd(float x, float y) { SetNumbers(m_end, m_endFromObject, x, y, 0, 0); }
void engLayoutAnimation::Value::SetEnd(float v) { SetNumbers(m_end, m_endFromObject, v, v, 0, 0); }
void engLayoutAnimation::Value::SetEndInt(const vec2i& p) { SetEnd(static_cast<float>(p.x), static_cast<float>(p.y)); }
void engLayoutAnimation::Value::SetEndInt(int32_t x, int32_t y)
{
    SetEnd(static_cast<float>(x), static_cast<float>(y));
}
void engLayoutAnimation::Value::SetEndInt(int32_t v) { SetEnd(static_cast<float>(v)); }

void engLayoutAnimation::Value::ClearBegin()
{
    // Runs even when the begin already comes from the object, unlike ClearEnd: the rebinding reads
    // it afresh, which also arms an event track again by setting its begin to 0.
    Change([&] { m_beginFromObject = 1; });
}

void engLayoutAnimation::Value::ClearEnd()
{
    if (m_endFromObject)
        return;
    Change([&] { m_endFromObject = 1; });
}

void engLayoutAnimation::Value::GetBegin(Color4f& out) const
{
    // For a begin taken from the object this is the value captured by the last Bind, not the
    // object's current one.
    out = Color4f(m_begin[0], m_begin[1], m_begin[2], m_begin[3]);
}
void engLayoutAnimation::Value::GetBegin(vec2f& out) const { out = vec2f(m_begin[0], m_begin[1]); }
void engLayoutAnimation::Value::GetBegin(float& out) const { out = m_begin[0]; }
void engLayoutAnimation::Value::GetEnd(Color4f& out) const { out = Color4f(m_end[0], m_end[1], m_end[2], m_end[3]); }
void engLayoutAnimation::Value::GetEnd(vec2f& out) const { out = vec2f(m_end[0], m_end[1]); }
void engLayoutAnimation::Value::GetEnd(float& out) const { out = m_end[0]; }

void engLayoutAnimation::Value::SetOrigin(const vec2f& origin)
{
    // Apply reads m_origin directly, so the new point counts from the next step without rebinding.
    // Clearing the flag keeps later Binds from replacing it.
    m_captureOrigin = 0;
    m_origin = origin;
}

void engLayoutAnimation::Value::SetTime(float seconds)
{
    // The owning animation's m_duration is not refreshed here; UpdateDuration, which Start also
    // runs, takes the new time into account. The same holds for SetDelay.
    Change([&] { m_time = seconds; });
}

void engLayoutAnimation::Value::SetDelay(float seconds)
{
    Change([&] { m_delay = seconds; });
}

void engLayoutAnimation::Value::ReadObject(float out[4]) const
{
    // Needs a bound object. Components the kind does not use stay 0, so their deltas do not depend
    // on leftover numbers.
    out[0] = out[1] = out[2] = out[3] = 0;
    const vec2f position = m_object->GetPosition();
    const vec2f scale = m_object->GetScale();
    switch (m_kind)
    {
    case kPos: out[0] = position.x, out[1] = position.y; break;
    case kX: out[0] = position.x; break;
    case kY: out[0] = position.y; break;
    case kScale: out[0] = scale.x, out[1] = scale.y; break;
    case kScaleX: out[0] = scale.x; break;
    case kScaleY: out[0] = scale.y; break;
    case kAngle: out[0] = m_object->GetAngle(); break;
    case kFade: out[0] = m_object->GetAlpha(); break;
    case kColor:
    {
        const Color4i& c = *m_object->GetColor();
        out[0] = static_cast<float>(c.r) / 255.0f, out[1] = static_cast<float>(c.g) / 255.0f;
        out[2] = static_cast<float>(c.b) / 255.0f, out[3] = static_cast<float>(c.a) / 255.0f;
        break;
    }
    default:
        // The relative kinds start from nothing; the event track is armed again.
        break;
    }
}

void engLayoutAnimation::Value::Bind(engLayoutObject* object)
{
    // Unbinding drops only the object and the last time; the numbers stay. When binding, the
    // captures must precede the deltas: a fade with its end fixed at 0 on an object of alpha 1
    // gets begin 1 and delta -1. If begin and end both come from the object, the delta is 0 and
    // the track holds the value.
    m_object = object;
    m_lastTime = 0;
    if (!object)
        return;
    if (m_beginFromObject)
        ReadObject(m_begin);
    if (m_endFromObject)
        ReadObject(m_end);
    if (m_captureOrigin)
        m_origin = object->GetPosition();
    for (int i = 0; i < 4; ++i)
        m_delta[i] = m_end[i] - m_begin[i];
}

void engLayoutAnimation::Value::Apply(float time)
{
    // Recorded before the early returns, so that Change can restore the time even when this call
    // draws nothing.
    m_lastTime = time;
    if (!m_object || !m_easing)
        return;
    // Turns the animation time into progress through the track. With delay 0.5 and time 2, time
    // 1.5 gives t = 0.5; if the easing returns 0.5 too, a fade from 1 to 0 sets alpha 1 + 0.5 * -1
    // = 0.5. With no time the division is skipped and t is the seconds past the delay, so an event
    // track with just a delay fires at the first step that reaches it.
    float t = time - m_delay;
    if (m_time > 0)
        t /= m_time;
    // Outside its window a track leaves the object alone: nothing moves before the delay, and a
    // track that has ended does not fight others that still run.
    if (t < 0 || t > 1)
        return;
    const float e = m_easing(t);
    const float* b = m_begin;
    const float* d = m_delta;
    const vec2f& o = m_origin;
    const float first = b[0] + e * d[0];
    switch (m_kind)
    {
    case kPos: m_object->SetPosition(first, b[1] + e * d[1]); break;
    // The other axis is read from the object at this moment, so separate x and y tracks can run
    // together. The scalex and scaley kinds do the same.
    case kX: m_object->SetPosition(first, m_object->GetPosition().y); break;
    case kY: m_object->SetPosition(m_object->GetPosition().x, first); break;
    case kMove: m_object->SetPosition(o.x + first, o.y + b[1] + e * d[1]); break;
    // Unlike kX, the other axis is put back to the origin's, so a movex track overrides a y set by
    // a track before it.
    case kMoveX: m_object->SetPosition(o.x + first, o.y); break;
    case kMoveY: m_object->SetPosition(o.x, o.y + first); break;
    case kScale: m_object->SetScale(first, b[1] + e * d[1]); break;
    case kScaleX: m_object->SetScale(first, m_object->GetScale().y); break;
    case kScaleY: m_object->SetScale(m_object->GetScale().x, first); break;
    case kAngle: m_object->SetAngle(first); break;
    case kFade: m_object->SetAlpha(first); break;
    case kColor:
        m_object->SetColor(ColourByte(first), ColourByte(b[1] + e * d[1]), ColourByte(b[2] + e * d[2]),
                           ColourByte(b[3] + e * d[3]));
        break;
    case kEvent:
        // Fires once: the begin is raised past the arming mark until the track is bound again
        // with a begin taken from the object.
        if (m_begin[0] < 1)
        {
            // Raised before Notify, so that a handler which leads back into Apply does not send
            // the event a second time.
            m_begin[0] = 2;
            static const engRequestParam s_event = engRequestParam::FromTextC("animevent");
            m_object->Notify(engLayoutObject::kRequestEvent, s_event);
        }
        break;
    default: break;
    }
}

bool engLayoutAnimation::Value::ReadNumbers(const engXmlNode& element, const char* attribute, float out[4]) const
{
    std::vector<double> numbers;
    if (!engLayoutObject::ParseNumbers(element.GetAttributeText(attribute), numbers))
        return false;
    // Tested after the cast to float, because a number can be finite as a double and still too
    // large for a float.
    for (double n : numbers)
        if (!std::isfinite(static_cast<float>(n)))
            return false;
    out[0] = out[1] = out[2] = out[3] = 0;
    if (m_kind == kColor)
    {
        // Red, green and blue are required and a missing alpha counts as 255; numbers past the
        // fourth are ignored. For example 255, 0, 51 gives 1, 0, 0.2, 1.
        if (numbers.size() < 3)
            return false;
        for (size_t i = 0; i < 4; ++i)
            out[i] = static_cast<float>(std::clamp(i < numbers.size() ? numbers[i] : 255.0, 0.0, 255.0)) / 255.0f;
        return true;
    }
    if (IsPairKind(m_kind) && numbers.size() == 2)
    {
        out[0] = static_cast<float>(numbers[0]), out[1] = static_cast<float>(numbers[1]);
        return true;
    }
    if (numbers.size() != 1)
        return false;
    out[0] = static_cast<float>(numbers[0]);
    out[1] = IsPairKind(m_kind) ? out[0] : 0.0f;
    return true;
}

bool engLayoutAnimation::Value::LoadXml(const engXmlNode& element, float defaultTime)
{
    // m_kind must already be set, since it decides how the numbers are read. Fields are written
    // directly, without Change, so this is meant for an unbound track such as Append returns.
    bool bad = false;
    // A pair, scale or colour track starts from its file's begin, 0 when it gives none; the
    // other kinds start from the object unless the file gives a begin.
    const bool beginGiven = element.GetAttributeText("begin") != nullptr;
    if (beginGiven && ReadNumbers(element, "begin", m_begin))
        m_beginFromObject = 0;
    else
    {
        bad = bad || beginGiven;
        std::fill(std::begin(m_begin), std::end(m_begin), 0.0f);
        m_beginFromObject = IsPairKind(m_kind) || m_kind == kColor ? 0 : 1;
    }
    const bool endGiven = element.GetAttributeText("end") != nullptr;
    m_endFromObject = endGiven && ReadNumbers(element, "end", m_end) ? 0 : 1;
    bad = bad || (endGiven && m_endFromObject);

    m_time = 0;
    m_delay = 0;
    ReadNumber(element, "time", m_time, bad);
    // A time that is absent, unreadable or written as 0 leaves m_time at 0 and so takes the
    // animation's default.
    if (m_time == 0)
        m_time = defaultTime;
    ReadNumber(element, "delay", m_delay, bad);
    const char* func = element.GetAttributeText("func");
    SetEasing(std::string_view(func ? func : ""));
    return !bad;
}

void engLayoutAnimation::Value::WriteNumbers(engXmlNode& element, const char* attribute, const float v[4]) const
{
    std::string text;
    if (m_kind == kColor)
    {
        // Rounds to the nearest byte, where ColourByte cuts: 0.5 is written as 128. An alpha of
        // 255 is left out because ReadNumbers supplies it.
        auto byte = [](float f) {
            return std::to_string(std::clamp(static_cast<int32_t>(std::floor(f * 255.0f + 0.5f)), 0, 255));
        };
        text = byte(v[0]) + "|" + byte(v[1]) + "|" + byte(v[2]);
        if (byte(v[3]) != "255")
            text += "|" + byte(v[3]);
    }
    else if (IsPairKind(m_kind))
        text = std::string(FloatToText(v[0]).c_str()) + "|" + FloatToText(v[1]).c_str();
    else
        text = FloatToText(v[0]).c_str();
    element.SetAttribute(attribute, text.c_str());
}

void engLayoutAnimation::Value::SaveXml(engXmlNode& element) const
{
    element.SetAttribute("func", m_easingName.c_str());
    // A begin taken from the object has no file form except for the kinds whose file begin is
    // always fixed: it is left out, so that the track reads back the same.
    if (!m_beginFromObject || IsPairKind(m_kind) || m_kind == kColor)
        WriteNumbers(element, "begin", m_begin);
    if (!m_endFromObject)
        WriteNumbers(element, "end", m_end);
    if (m_time != 0)
        element.SetAttribute("time", FloatToText(m_time).c_str());
    if (m_delay != 0)
        element.SetAttribute("delay", FloatToText(m_delay).c_str());
}

// --- Animations -------------------------------------------------------------------------------

engLayoutAnimation::engLayoutAnimation(const engLayoutAnimation& other) { *this = other; }

engLayoutAnimation& engLayoutAnimation::operator=(const engLayoutAnimation& other)
{
    // Existing track objects are overwritten in place, so pointers to them stay valid but show the
    // other's values. Bindings are copied as well: a copy of a bound animation drives the same
    // object. What this animation was playing is dropped without being finished.
    if (this == &other)
        return *this;
    m_playing = other.m_playing;
    m_reversed = other.m_reversed;
    m_time = other.m_time;
    m_name = other.m_name;
    m_target = other.m_target;
    // The tracks this animation has, and those it kept, take the other's values, so that an
    // animation made again from ones of no more tracks than it ever had allocates no tracks.
    for (size_t i = 0; i < other.m_trackCount; ++i)
    {
        if (i < m_tracks.size())
            *m_tracks[i] = *other.m_tracks[i];
        else
            m_tracks.push_back(std::make_unique<Value>(*other.m_tracks[i]));
        m_tracks[i]->m_animation = this;
    }
    SetTrackCount(other.m_trackCount);
    UpdateDuration();
    return *this;
}

engLayoutAnimation::Value* engLayoutAnimation::Append(int32_t kind, Easing easing)
{
    // Stopping comes first, so a running animation reaches its final state with its old tracks and
    // duration. The new track is not bound until the next Start. The kind can be set directly,
    // without Change, as the track has no object yet.
    Stop();
    if (m_trackCount < m_tracks.size())
        // A kept track starts as a new one would.
        *m_tracks[m_trackCount] = Value();
    else
        m_tracks.push_back(std::make_unique<Value>());
    Value* track = m_tracks[m_trackCount++].get();
    track->m_kind = kind;
    track->m_animation = this;
    track->SetEasing(easing);
    UpdateDuration();
    return track;
}

void engLayoutAnimation::SetTrackCount(size_t count)
{
    // count must not exceed the storage size. Spare tracks are unbound so that they hold no
    // pointer to an object that may be deleted.
    m_trackCount = count;
    for (size_t i = count; i < m_tracks.size(); ++i)
        m_tracks[i]->Bind(nullptr);
}

engLayoutAnimation::Value* engLayoutAnimation::AddTrack(int32_t kind, std::string_view easingName)
{
    return AddTrack(kind, engLayoutAnimationRegistry::Instance()->FindEasing(easingName));
}

engLayoutAnimation::Value* engLayoutAnimation::AddTrack(int32_t kind, Easing easing) { return Append(kind, easing); }

engLayoutAnimation::Value* engLayoutAnimation::AddTrack(int32_t kind) { return Append(kind, engLayoutEasing::Linear); }

engLayoutAnimation::Value* engLayoutAnimation::GetTrack(int index) const
{
    // The bounds test uses the track count, not the storage size, so spare tracks cannot be
    // reached.
    if (index < 0 || index >= GetTrackCount())
        return nullptr;
    return m_tracks[static_cast<size_t>(index)].get();
}

void engLayoutAnimation::RemoveTrack(int index)
{
    if (index < 0 || index >= GetTrackCount())
        return;
    // With tracks A B C D and index 1, the rotation gives A C D B, and the lower count then leaves
    // B as a spare. Tracks after the removed one move down by one index.
    Stop();
    // The track moves past the others, where it is kept.
    std::rotate(m_tracks.begin() + index, m_tracks.begin() + index + 1,
                m_tracks.begin() + static_cast<std::ptrdiff_t>(m_trackCount));
    SetTrackCount(m_trackCount - 1);
    UpdateDuration();
}

void engLayoutAnimation::ClearTracks()
{
    // Must run while the tracks still count, or the final state would not be applied.
    Stop();
    SetTrackCount(0);
    UpdateDuration();
}

void engLayoutAnimation::Start(engLayoutObject* object, bool reverse)
{
    // Finishes the previous run on its old object, in its old direction, which is why m_reversed
    // and m_target change only afterwards. With a null object that is all that happens.
    Stop();
    if (!object)
        return;
    m_reversed = reverse ? 1 : 0;
    m_target = object;
    m_playing = 1;
    // Picks up times and delays set since the last call; a reversed run needs the result as its
    // starting time.
    UpdateDuration();
    m_time = m_reversed ? m_duration : 0.0f;
    // By index: an event may reach code that changes the animation.
    for (size_t i = 0; i < m_trackCount; ++i)
    {
        // Each track is bound and applied before the next is bound, so a later track captures the
        // object as the earlier ones have left it. Track order therefore matters.
        m_tracks[i]->Bind(object);
        m_tracks[i]->Apply(m_time);
    }
}

void engLayoutAnimation::Stop()
{
    if (!m_playing)
        return;
    // Cleared before the tracks are applied, so that an event handler calling Stop again returns
    // at once. An animation that is not playing leaves its object alone.
    m_playing = 0;
    m_time = m_reversed ? 0.0f : m_duration;
    ApplyAll();
}

void engLayoutAnimation::Update(float dt)
{
    // The playing flag is tested at every step: a track's event may stop the animation.
    while (m_playing && dt > 0)
    {
        // Small steps keep a long frame from jumping over a short track or event. A dt of 0.0025
        // is played as 0.001, 0.001 and 0.0005.
        const float step = std::min(kStep, dt);
        m_time += m_reversed ? -step : step;
        if (!m_reversed && m_time >= m_duration)
        {
            // Clamped before applying, so that the last step lands on the duration itself and not
            // past it. The flag is cleared first too: a handler that starts the animation again
            // sets it, and the loop goes on with the rest of dt.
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

void engLayoutAnimation::LoadXml(const engXmlNode& element, std::string_view source)
{
    // Unlike ClearTracks, this destroys the stored tracks, so pointers obtained from GetTrack or
    // AddTrack become invalid. The element's name is not read; the log lines use the name set
    // beforehand.
    Stop();
    m_tracks.clear();
    m_trackCount = 0;
    const std::string where = "animation '" + std::string(m_name.Text().c_str()) + "' of '" + std::string(source) + "'";
    float time = 0;
    bool bad = false;
    ReadNumber(element, "time", time, bad);
    if (bad)
        Warn("engLayoutAnimation::LoadXml() The time of " + where + " is not a number; 0 is taken");
    for (engXmlNode child = element.GetFirstChild(); child.IsValid(); child = child.GetNext())
    {
        const char* name = child.GetName();
        const int32_t kind = KindOf(name ? name : "");
        if (kind < 0)
        {
            Warn("engLayoutAnimation::LoadXml() Unknown track '" + std::string(name ? name : "") + "' in " + where +
                 "; skipped");
            continue;
        }
        if (kind == kNone)
            continue;
        Value* track = Append(kind, engLayoutEasing::Linear);
        if (!track->LoadXml(child, time))
            Warn("engLayoutAnimation::LoadXml() A value of track '" + std::string(name) + "' in " + where +
                 " cannot be read; the track takes its defaults there");
    }
    // Append updated the duration before each track's time and delay were read, so it has to be
    // computed again.
    UpdateDuration();
}

void engLayoutAnimation::SaveXml(engXmlNode& element) const
{
    element.SetAttribute("time", FloatToText(m_duration).c_str());
    for (size_t i = 0; i < m_trackCount; ++i)
    {
        const Value* track = m_tracks[i].get();
        const int32_t kind = track->GetKind();
        // AddTrack and SetKind accept any number as a kind; one outside the table would index past
        // kNames.
        if (kind <= kNone || kind >= kKindCount)
            continue;
        engXmlNode node = element.AddChild(kNames[kind]);
        track->SaveXml(node);
    }
}

void engLayoutAnimation::UpdateDuration()
{
    // Starts from 0, so an animation without tracks lasts 0. Tracks of 0.5 + 1 and 0 + 2 seconds
    // give 2.
    m_duration = 0;
    for (size_t i = 0; i < m_trackCount; ++i)
        m_duration = std::max(m_duration, m_tracks[i]->GetDelay() + m_tracks[i]->GetTime());
}

void engLayoutAnimation::Unbind()
{
    // With the flag cleared, a later Stop or Start does not touch the old object. Binding to null
    // keeps the tracks' numbers, so the animation can be started on another one.
    m_playing = 0;
    m_target = nullptr;
    for (size_t i = 0; i < m_trackCount; ++i)
        m_tracks[i]->Bind(nullptr);
}

// Tracks are applied in order, so when two set the same property in the same step, the later one
// wins.
void engLayoutAnimation::ApplyAll()
{
    // By index: an event may reach code that changes the animation.
    for (size_t i = 0; i < m_trackCount; ++i)
        m_tracks[i]->Apply(m_time);
}
