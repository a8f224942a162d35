// The skeleton banners in the middle of the screen.
#include "Source/Game/render/SpineScreenMessage.h"

#include "core/UpdateTrace.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engDraw.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutSpine.h"
#include "framework/layout/engRequestParam.h"

namespace
{
// The banner's skeleton object, when the object is one.
engLayoutSpine* SpineOf(engLayoutObject* banner)
{
    // An object of another type under that name also gives null, so callers need just one test.
    return banner ? dynamic_cast<engLayoutSpine*>(banner->FindByName(SpineScreenMessage::kSpineName)) : nullptr;
}
} // namespace

// The source is asked only here, so it has to be installed before this object is made.
SpineScreenMessage::SpineScreenMessage() : m_layout(s_layoutSource ? s_layoutSource() : nullptr) {}

SpineScreenMessage::~SpineScreenMessage()
{
    // The timer calls this object: it is stopped with it.
    engTimerManager::Instance()->Remove(HashString(kTimerName));
}

void SpineScreenMessage::Show(const std::string& skin, const std::string& animation, const std::u16string& text,
                              float duration, bool force)
{
    if (m_showing)
    {
        if (!force)
            return;
        if (m_skin == skin && m_animation == animation && m_text == text)
            return;
        // The duration takes no part in either comparison: the same message with another duration
        // counts as a repeat, and the first duration stands.
        for (const Message& waiting : m_queue)
            if (waiting.skin == skin && waiting.animation == animation && waiting.text == text)
                return;
        m_queue.push_back(Message{skin, animation, text, duration});
        return;
    }
    // Set before the banner is looked up, with the timer started outside that block, so a missing
    // banner object still holds the queue back until OnEnd.
    m_showing = 1;
    m_animation = animation;
    m_skin = skin;
    m_text = text;
    if (engLayoutObject* banner = m_layout ? m_layout->FindObject(kObjectName) : nullptr)
    {
        // Only x is centred; y stays where the layout put it.
        banner->SetPosition(static_cast<float>(engGetScreenSize().x / 2), banner->GetPosition().y);
        banner->SetVisible(true);
        if (engLayoutSpine* spine = SpineOf(banner))
        {
            spine->SetSkin(skin);
            // The name is a stem: "win" plays "win_start" here and "win_end" in OnEnd.
            spine->SetAnimation(animation + "_start");
            spine->SetPlay(true);
        }
        if (engLayoutObject* line = banner->FindByName(kTextName))
        {
            line->SetVisible(true);
            // Transparent from the start, so the line does not rely on the delayed fade-in track
            // to hide it.
            line->SetAlpha(0.0f);
            line->DeliverRequest(nullptr, kTextRequest, engRequestParam(text));
            engLayoutAnimation fade;
            engLayoutAnimation::Value* in = fade.AddTrack(engLayoutAnimation::kFade, "SineIn");
            in->SetBegin(0.0f);
            in->SetEnd(1.0f);
            in->SetDelay(kFadeInDelay);
            in->SetTime(kFadeInTime);
            engLayoutAnimation::Value* out = fade.AddTrack(engLayoutAnimation::kFade, "SineIn");
            out->SetBegin(1.0f);
            out->SetEnd(0.0f);
            // For a duration of 3 the fade-out waits 2.7 and ends at 3, and OnEnd follows at 3.5.
            // Durations of at least 1.4 keep the fades apart, as the fade-in ends at 1.1.
            out->SetDelay(duration - kFadeOutTime);
            out->SetTime(kFadeOutTime);
            m_layout->AddAnimation(fade, false, line);
        }
    }
    engTimerManager::Instance()->StartTimer(
        new engCallMethodTimer<SpineScreenMessage>(HashString(kTimerName), this, &SpineScreenMessage::OnEnd),
        duration + kEndAfter, 1, true);
}

void SpineScreenMessage::Update(float dt)
{
    UpdateTrace::Record("SpineScreenMessage", dt);
    // OnEnd only clears the flag; the next banner starts from here.
    if (m_showing || m_queue.empty())
        return;
    // Copied, because the erase below would leave a reference to the front element dangling.
    const Message next = m_queue.front();
    m_queue.erase(m_queue.begin());
    // Needs no force: m_showing is 0 here, so Show neither drops nor requeues it.
    Show(next.skin, next.animation, next.text, next.duration, false);
}

void SpineScreenMessage::OnEnd()
{
    m_showing = 0;
    if (engLayoutSpine* spine = SpineOf(m_layout ? m_layout->FindObject(kObjectName) : nullptr))
    {
        // m_animation still names the ending banner, since only the next Show replaces it.
        spine->SetAnimation(m_animation + "_end");
        spine->SetPlay(true);
    }
}
