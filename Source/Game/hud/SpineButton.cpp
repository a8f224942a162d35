// A dialog element drawn as an animated skeleton.
#include "Source/Game/hud/SpineButton.h"

#include "Source/Game/render/SpineAnimator.h"
#include "core/Color4f.h"
#include "core/Color4i.h"
#include "core/IArguments.h"
#include "core/IContainer.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayoutObject.h"

#include <vector>

namespace
{
// Names compare by hash, then by text without regard to the case of A to Z.
bool SameName(const HashString& a, const HashString& b)
{
    // Equal hashes alone do not prove equal names, since two different texts can share one hash,
    // so the text is compared as well.
    if (a.Hash() != b.Hash())
        return false;
    const std::string& x = a.Text();
    const std::string& y = b.Text();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
    {
        char p = x[i], q = y[i];
        p = p >= 'A' && p <= 'Z' ? static_cast<char>(p - 'A' + 'a') : p;
        q = q >= 'A' && q <= 'Z' ? static_cast<char>(q - 'A' + 'a') : q;
        if (p != q)
            return false;
    }
    return true;
}
} // namespace

// The delegated constructor binds the skeleton and sets its scale first, so the body only has the
// skin left to set. The null test covers a catalogue that returned no entity.
SpineButton::SpineButton(engLayoutObject* object, const HashString& animation, const String& skin)
    : SpineButton(object, SpineAnimator::Instance()->CreateEntity(animation, 1))
{
    if (m_skeleton)
        m_skeleton->SetSkinByName(skin);
}

SpineButton::SpineButton(engLayoutObject* object, Ref<SpineAnimationEntity> skeleton)
    : m_skeleton(std::move(skeleton)), m_object(object)
{
    if (m_skeleton && m_object)
        m_skeleton->SetScale(m_object->GetScale().x);
}

SpineButton::~SpineButton()
{
    // The destructor body runs before the members are destroyed, so m_skeleton still holds its
    // entity and the resource can be reached here.
    if (SpineAnimation* resource = m_skeleton ? m_skeleton->GetResource() : nullptr)
        resource->UnloadImages();
}

// Takes ownership and deletes the previous listener at once; null leaves none, which Update tests
// for.
void SpineButton::SetFinishedListener(IContainer* listener) { m_finishedListener.reset(listener); }

void SpineButton::SetEventListener(IContainer* listener) { m_eventListener.reset(listener); }

int32_t SpineButton::Play(const HashString& animation, int32_t loop, float delay)
{
    // Asking again for the running animation does not restart it. The test comes before m_delay is
    // written, so such a call also leaves a delayed animation waiting.
    if (SameName(animation, m_current))
        return 0;
    // A call without delay overwrites a delay still running, so Update no longer starts the
    // animation that was waiting.
    m_delay = delay;
    if (delay <= 0.0f)
    {
        // The current name changes only when an animation really starts; during a delay the old
        // one stays current and goes on playing.
        m_current = animation;
        m_waitForEnd = 1;
        m_started = 1;
        if (m_skeleton)
        {
            // A single name (the usual case) is played as it stands, without a list made for it;
            // a chain is cut into the button's kept list, taken out for the while so that a Play
            // reached from the skeleton meanwhile cannot change it under the loop.
            std::vector<String> parts;
            parts.swap(m_chainParts);
            // Drops the names of the last chain but keeps the list's storage. For a single name
            // the list stays empty, which selects the first branch below.
            parts.clear();
            if (animation.Text().find('|') != String::npos)
                animation.Text().Split('|', parts);
            if (parts.size() < 2)
                m_skeleton->SetAnimationByName(animation.Text(), loop != 0);
            else
            {
                m_skeleton->SetAnimationByName(parts[0], false);
                // For "a|b|c", a and b are queued to play once and c to loop, whatever the loop
                // argument says.
                for (size_t i = 1; i < parts.size(); ++i)
                    m_skeleton->AddAnimationByName(parts[i], i + 1 == parts.size());
            }
            parts.swap(m_chainParts);
        }
    }
    else
        m_pending = animation;
    // Kept for Update, which hands it back to Play when the delay has run out.
    m_loop = loop != 0 ? 1 : 0;
    return loop;
}

void SpineButton::Update(float dt)
{
    if (m_delay > 0.0f)
    {
        // With a delay of 0.05 and steps of 0.03, the second update brings it to -0.01 and starts
        // the animation, which already advances in that same update.
        m_delay -= dt;
        if (m_delay <= 0.0f)
            Play(m_pending, m_loop, 0.0f);
    }
    if (m_started && m_skeleton)
    {
        m_skeleton->Update(dt, true);
        if (!m_skeleton->GetCurrentEvent().empty() && m_eventListener)
            m_eventListener->Invoke(
                Arguments2<HashString, HashString>(HashString(m_skeleton->GetCurrentEvent()), m_name));
    }
    if (m_waitForEnd && m_skeleton && m_skeleton->IsAnimationFinished())
    {
        // Cleared before the call, so that a listener that plays the next animation sets the wait
        // anew and it is not lost.
        m_waitForEnd = 0;
        if (m_finishedListener)
            m_finishedListener->Invoke(Arguments2<HashString, HashString>(m_current, m_name));
    }
}

bool SpineButton::Draw(const engLayoutObject* object)
{
    if (!m_started || !m_skeleton || !object || !m_object || object != GetDrawnWith())
        return false;
    // The scale is read again at each drawing, so a layout that animates its object's scale
    // carries the skeleton along.
    m_skeleton->SetScale(m_object->GetScale().x);
    const Color4f colour = Color4f::Scale(Color4f::FromColor4i(*m_object->GetColor()), m_object->GetAlpha());
    engDraw::Instance()->SetColor(Color4i::FromColor4f(colour));
    m_skeleton->Draw(m_object->GetWorldPosition(), false, 0.0f);
    return true;
}

void SpineButton::SetSkin(const String& skin)
{
    if (m_skeleton)
        m_skeleton->SetSkinByName(skin);
}

void SpineButton::RefreshScale()
{
    if (m_skeleton && m_object)
        m_skeleton->SetScale(m_object->GetScale().x);
}
