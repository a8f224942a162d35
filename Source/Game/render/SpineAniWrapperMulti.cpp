// The list adapter of a skeleton instance: sequences and weighted random picks.
#include "Source/Game/render/SpineAniWrapperMulti.h"

#include "Source/Game/render/SpineAnimationEntity.h"
#include "Tarnex/libs/skeleton/AnimationState.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"
#include "core/WeightedPick.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace
{
// The fields of text between separators, empty fields dropped.
std::vector<std::string_view> SpineListFields(std::string_view text, char separator)
{
    // The views point into text, so text must outlive the result. Split at ',', "a,,b," gives "a"
    // and "b".
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start <= text.size())
    {
        const size_t cut = text.find(separator, start);
        const std::string_view field =
            text.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start);
        if (!field.empty())
            fields.push_back(field);
        if (cut == std::string_view::npos)
            break;
        start = cut + 1;
    }
    return fields;
}

// The leading base-10 integer of the text, as strtol reads it; 0 when there is none.
int32_t SpineWeightOf(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    // from_chars accepts a leading '-' but neither blanks nor a '+', so those are stepped over by
    // hand before the call.
    if (at < text.size() && text[at] == '+')
        ++at;
    long long value = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // On overflow from_chars leaves value untouched, so the sign character decides which end of
    // the int32 range the result is held to.
    if (result.ec == std::errc::result_out_of_range)
        return text.size() > at && text[at] == '-' ? INT32_MIN : INT32_MAX;
    if (result.ec != std::errc())
        return 0;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
} // namespace

Ref<SpineAniWrapperMulti> SpineAniWrapperMulti::Create(SpineAnimationEntity* instance, const String& list, bool random)
{
    if (!instance)
        return Ref<SpineAniWrapperMulti>();
    Ref<SpineAniWrapperMulti> adapter(new SpineAniWrapperMulti(instance, String(), random));
    adapter->Parse(list);
    // The adapter goes by the first name of the list, not by the list text; the names exist only
    // after Parse, hence the empty name given to the constructor.
    adapter->m_name = adapter->m_names.empty() ? String() : String(adapter->m_names.front().c_str());
    return adapter;
}

SpineAniWrapperMulti::~SpineAniWrapperMulti()
{
    if (m_instance)
        m_instance->SetCompletionListener(nullptr);
}

void SpineAniWrapperMulti::Parse(const String& list)
{
    for (std::string_view entry : SpineListFields(std::string_view(list), ','))
    {
        const std::vector<std::string_view> fields = SpineListFields(entry, '-');
        if (!fields.empty())
            m_names.emplace_back(fields[0]);
        // "idle-3,walk" gives the weights 3 and 1. Since the entry was split at every '-', a list
        // cannot give a negative weight: "idle--3" also yields 3.
        m_weights.push_back(fields.size() < 2 ? 1 : SpineWeightOf(fields[1]));
    }
}

SpineAniWrapper* SpineAniWrapperMulti::SetAnimationName(const String& text)
{
    // A text without a prefix leaves the mode as it was.
    std::string_view list(text);
    if (!list.empty() && list.front() == '&')
    {
        m_random = false;
        list.remove_prefix(1);
    }
    else if (!list.empty() && list.front() == '|')
    {
        m_random = true;
        list.remove_prefix(1);
    }
    // The resolved pointers belong to the old names, so they are dropped and the next Play looks
    // the new ones up. The track is not touched here: the old animation runs on, but IsCurrent
    // answers false until then.
    m_animations.clear();
    m_animation = nullptr;
    m_names.clear();
    m_weights.clear();
    // m_name is replaced only after the list has been read, so text may be a reference to m_name
    // itself.
    Parse(String(std::string(list).c_str()));
    m_name = m_names.empty() ? String() : String(m_names.front().c_str());
    return this;
}

void SpineAniWrapperMulti::Play(bool loop)
{
    m_loop = loop;
    // Names are resolved at the first Play after a change of list and kept. A name the skeleton
    // lacks is skipped; if none is found the search is made again at the next Play.
    if (m_animations.empty() && m_instance)
        for (const std::string& name : m_names)
            if (const Skel::Animation* animation = m_instance->FindAnimation(name))
                m_animations.push_back(animation);
    m_animation = nullptr;
    if (!m_instance || m_animations.empty())
        return;
    m_instance->ClearCurrentEvent();
    // The instance may be shared with other adapters, so this adapter's speed is handed over at
    // each Play.
    m_instance->SetSpeed(m_speed);
    SetPlaying(true);
    if (!m_random)
    {
        // The first animation replaces what the track plays and the rest queue behind it. Only the
        // last may loop: for three names with loop set the flags are false, false, true. A single
        // animation takes the loop itself.
        m_animation = m_animations.front();
        m_instance->SetAnimation(m_animation, m_animations.size() == 1 && loop);
        for (size_t i = 1; i < m_animations.size(); ++i)
            m_instance->AddAnimation(m_animations[i], loop && i + 1 == m_animations.size());
        return;
    }
    size_t pick = 0;
    if (m_weights.empty())
    {
        pick = static_cast<size_t>(EngRand()) % m_animations.size();
    }
    else
    {
        std::vector<std::pair<int, float>> pairs;
        pairs.reserve(m_animations.size());
        for (size_t i = 0; i < m_animations.size(); ++i)
            pairs.emplace_back(static_cast<int>(i), i < m_weights.size() ? static_cast<float>(m_weights[i]) : 1.0f);
        const int chosen = PickWeightedIndex(pairs);
        // A negative index from the picker falls back to the first animation.
        pick = chosen < 0 ? 0 : static_cast<size_t>(chosen);
    }
    m_animation = m_animations[pick];
    m_instance->SetAnimation(m_animation, loop);
}

void SpineAniWrapperMulti::Update(float dt)
{
    SpineAniWrapper::Update(dt);
    // A single animation is left out because Play already gave it the loop flag on the track.
    if (m_loop && m_animations.size() >= 2 && IsFinished())
        Play(m_loop);
}

bool SpineAniWrapperMulti::IsCurrent() const
{
    if (!m_instance || !m_instance->GetState())
        return false;
    const Skel::TrackEntry* entry = m_instance->GetState()->GetCurrent(0);
    if (!entry || !entry->animation)
        return false;
    // Any animation of the list counts, not just m_animation, because a sequence moves on to its
    // queued entries without m_animation following.
    for (const Skel::Animation* animation : m_animations)
        if (animation == entry->animation)
            return true;
    return false;
}
