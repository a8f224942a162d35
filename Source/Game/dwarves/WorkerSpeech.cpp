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

#include <unordered_map>

namespace
{
constexpr float kRepeatGuard = 15.0f;
constexpr float kBubbleSeconds = 3.0f;
constexpr const char* kSpeechElement = "Speech";
constexpr const char* kNoToolKey = "SpeechNoTool";

// When each key was last said, by its hash, for every dwarf together.
std::unordered_map<uint32_t, float>& SpeechTimes()
{
    static std::unordered_map<uint32_t, float> times;
    return times;
}

void Grumble(const Worker& dwarf)
{
    Sounds::Instance()->Play(String(dwarf.GetGender() == 1 ? "female_displeasure" : "dwarf_displeasure"),
                             dwarf.GetExactPosition(), vec2f(0.0f, 0.0f));
}

String LocalisedUtf8(const std::string& key) { return WideToUtf8(engLocal::Instance()->Localize(key)); }
} // namespace

// Speech and displeasure.
// Shows the localised text of the key over the dwarf for 3 s with a grumble, unless any dwarf
// said the key within the last 15 s.
void Worker::Say(const std::string& key)
{
    const uint32_t hash = HashName(key);
    auto& times = SpeechTimes();
    // A key nobody said yet is never silenced, however young the game clock is.
    if (const auto said = times.find(hash); said != times.end() && WorldClock - said->second < kRepeatGuard)
        return;
    m_record.speechBubble =
        DwarfNotices::AddBubble(String(kSpeechElement), LocalisedUtf8(key), GetExactPosition(), kBubbleSeconds);
    times[hash] = WorldClock;
    Grumble(*this);
}

// Whether any dwarf said the key (tests, and the repeat guard's state).
bool Worker::WasSaid(const std::string& key) { return SpeechTimes().count(HashName(key)) != 0; }

void Worker::ResetSpeechTimes() { SpeechTimes().clear(); }

// Lets the speech of the key be said again at once (a forced order's refusals show anew).
void Worker::ForgetSpeechTime(const std::string& key) { SpeechTimes().erase(HashName(key)); }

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
