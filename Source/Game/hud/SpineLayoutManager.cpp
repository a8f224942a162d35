// The registry of skeleton-drawn dialog elements.
#include "Source/Game/hud/SpineLayoutManager.h"

#include "core/UpdateTrace.h"

// The index maps a name's hash to a slot in m_buttons. A button added under a known name takes
// over the old slot, so its place in the drawing order stays.
SpineButton* SpineLayoutManager::Add(const HashString& name, SpineButton* button)
{
    if (!button)
        return nullptr;
    button->SetName(name);
    if (auto it = m_index.find(name.Hash()); it != m_index.end())
        m_buttons[it->second] = Ref<SpineButton>(button);
    else
    {
        m_index[name.Hash()] = m_buttons.size();
        m_buttons.emplace_back(button);
    }
    return button;
}

SpineButton* SpineLayoutManager::Find(const HashString& name) const
{
    auto it = m_index.find(name.Hash());
    return it == m_index.end() ? nullptr : m_buttons[it->second].Get();
}

// Returns a copy, so the result outlives the button.
HashString SpineLayoutManager::GetAnimation(const HashString& name) const
{
    const SpineButton* button = Find(name);
    return button ? button->GetCurrentAnimation() : HashString();
}

void SpineLayoutManager::Play(const HashString& name, const HashString& animation, int32_t loop, float delay)
{
    if (SpineButton* button = Find(name))
        button->Play(animation, loop, delay);
}

void SpineLayoutManager::SetSkin(const HashString& name, const String& skin)
{
    if (SpineButton* button = Find(name))
        button->SetSkin(skin);
}

void SpineLayoutManager::RemoveAt(size_t index)
{
    // The name is read before the slot is erased, as the erase may free the button. It must still
    // be the name given in Add, or the index keeps a stale entry.
    m_index.erase(m_buttons[index]->GetName().Hash());
    m_buttons.erase(m_buttons.begin() + static_cast<std::ptrdiff_t>(index));
    // The later buttons have moved down one slot: with A, B, C in 0, 1, 2, removing B turns C's
    // entry from 2 into 1.
    for (auto& entry : m_index)
        if (entry.second > index)
            --entry.second;
}

void SpineLayoutManager::Remove(const HashString& name)
{
    if (auto it = m_index.find(name.Hash()); it != m_index.end())
        RemoveAt(it->second);
}

void SpineLayoutManager::MarkRemove(const HashString& name)
{
    // Only sets a flag, so no slot moves. A new button added under the name before the next update
    // replaces the marked one and stays.
    if (SpineButton* button = Find(name))
        button->SetRemovePending(true);
}

bool SpineLayoutManager::Draw(const engLayoutObject* object)
{
    bool drew = false;
    // The call stands left of the "||" so that it runs for each button; the other way round, the
    // first that drew would keep the later ones from drawing.
    for (const Ref<SpineButton>& button : m_buttons)
        drew = button->Draw(object) || drew;
    return drew;
}

void SpineLayoutManager::RefreshScales()
{
    for (const Ref<SpineButton>& button : m_buttons)
        button->RefreshScale();
}

void SpineLayoutManager::Update(float dt)
{
    UpdateTrace::Record("SpineLayoutManager", dt);
    // Goes by index and reads the size anew each round, because a listener may grow the vector and
    // invalidate iterators.
    for (size_t i = 0; i < m_buttons.size();)
    {
        if (m_buttons[i]->IsRemovePending())
        {
            // The next button has moved into slot i, so i stays as it is.
            RemoveAt(i);
            continue;
        }
        // A listener may add or remove buttons: the button lives through its own update.
        const Ref<SpineButton> button = m_buttons[i];
        button->Update(dt);
        ++i;
    }
}
