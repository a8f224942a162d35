// The dwarf's complaints: a spoken line in a speech bubble with a grumble, silenced for 15 s per
// key for all dwarves together; the tool complaint of a dig job; the start of an idle talk.
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "core/Config.h"
#include "core/HashString.h"
#include "core/Utf8.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
constexpr float kRepeatGuard = 15.0f;
constexpr float kBubbleSeconds = 3.0f;
constexpr const char* kSpeechElement = "Speech";
constexpr const char* kNoToolKey = "SpeechNoTool";

constexpr size_t kSpeechKeysRoom = 64;

// When each key was last said, by its hash in ascending order, for every dwarf together. The
// speech keys are few: their list has room for them from the start, so that a key said for the
// first time in play takes no storage.
std::vector<std::pair<uint32_t, float>>& SpeechTimes()
{
    static std::vector<std::pair<uint32_t, float>> times = [] {
        std::vector<std::pair<uint32_t, float>> made;
        made.reserve(kSpeechKeysRoom);
        return made;
    }();
    return times;
}

std::vector<std::pair<uint32_t, float>>::iterator SpeechTimeAt(uint32_t hash)
{
    auto& times = SpeechTimes();
    return std::lower_bound(times.begin(), times.end(), hash,
                            [](const std::pair<uint32_t, float>& entry, uint32_t h) { return entry.first < h; });
}

bool IsSpeechTime(std::vector<std::pair<uint32_t, float>>::iterator at, uint32_t hash)
{
    return at != SpeechTimes().end() && at->first == hash;
}

void Grumble(const Worker& dwarf)
{
    // The sound names are made once: longer than a short text, each would take storage per grumble.
    static const String s_female("female_displeasure");
    static const String s_male("dwarf_displeasure");
    Sounds::Instance()->Play(dwarf.GetGender() == 1 ? s_female : s_male, dwarf.GetExactPosition(), vec2f(0.0f, 0.0f));
}

// The localised text of the key as UTF-8, in one text kept across calls: a dwarf's speech is
// converted every time it is said. Valid until the next call.
const String& LocalisedUtf8(const std::string& key)
{
    static String s_text;
    WideToUtf8Into(engLocal::Instance()->Localize(key), s_text);
    return s_text;
}
} // namespace

// Speech and displeasure.
// Shows the localised text of the key over the dwarf for 3 s with a grumble, unless any dwarf
// said the key within the last 15 s.
void Worker::Say(const std::string& key)
{
    const uint32_t hash = HashName(key);
    // A key nobody said yet is never silenced, however young the game clock is.
    if (const auto said = SpeechTimeAt(hash); IsSpeechTime(said, hash) && WorldClock - said->second < kRepeatGuard)
        return;
    m_record.speechBubble =
        DwarfNotices::AddBubble(String(kSpeechElement), LocalisedUtf8(key), GetExactPosition(), kBubbleSeconds);
    // Looked up again: the list may have changed while the bubble was made.
    if (const auto said = SpeechTimeAt(hash); IsSpeechTime(said, hash))
        said->second = WorldClock;
    else
        SpeechTimes().insert(said, {hash, WorldClock});
    Grumble(*this);
}

// Whether any dwarf said the key (tests, and the repeat guard's state).
bool Worker::WasSaid(const std::string& key)
{
    const uint32_t hash = HashName(key);
    return IsSpeechTime(SpeechTimeAt(hash), hash);
}

void Worker::ResetSpeechTimes() { SpeechTimes().clear(); }

// Lets the speech of the key be said again at once (a forced order's refusals show anew).
void Worker::ForgetSpeechTime(const std::string& key)
{
    const uint32_t hash = HashName(key);
    if (const auto at = SpeechTimeAt(hash); IsSpeechTime(at, hash))
        SpeechTimes().erase(at);
}

// True for null and for a dig job the dwarf has a tool for; otherwise a dwarf near the job's
// cell complains (sound, and a bubble when on screen) and the answer is false.
bool Worker::HasToolFor(const CharTask* job)
{
    if (!job)
        return true;
    if (job->GetType() == CharTask::kDig)
    {
        if (const ItemEntity* target = job->GetEntity();
            target && target->GetResource() >= 0 && ChooseTool(target->GetResource()) != -1)
            return true;
        if (ChooseTool(job->removeBlock) != -1)
            return true;
    }
    const int64_t radius = Config::Instance()->radiusspeechnotool;
    const vec2i here = GetOccupiedCell();
    const int64_t dx = static_cast<int64_t>(here.x) - job->GetCell().x;
    const int64_t dy = static_cast<int64_t>(here.y) - job->GetCell().y;
    if (dx * dx + dy * dy > radius * radius)
        return false;
    Grumble(*this);
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (frustum && frustum->IsCellVisible(here))
    {
        // The complaint replaces the dwarf's previous one instead of stacking a second bubble.
        const int32_t bubble = DwarfNotices::AddBubble(String(kSpeechElement), LocalisedUtf8(kNoToolKey),
                                                       GetExactPosition(), kBubbleSeconds);
        if (bubble != -1)
        {
            DwarfNotices::RemoveBubble(m_record.speechBubble);
            m_record.speechBubble = bubble;
        }
    }
    return false;
}

// The partner of an idle talk: an idle dwarf whose hat is not forced takes off its helmet and
// talks.
void Worker::StartTalkWith(Worker* starter)
{
    if (GetState() != kStateStanding || m_look.hatForced)
        return;
    m_frame.stateTime = 10.0f;
    m_record.talkPartner.Set(starter);
    // The helmet comes off for the talk; the appearance follows when the attachments are next
    // refreshed.
    m_look.bareheaded = true;
    SetActivity(kActivityChat);
}
