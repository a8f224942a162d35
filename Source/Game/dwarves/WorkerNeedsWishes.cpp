// The dwarf's list of thought bubbles: showing and removing wishes, and the frame step that
// shows one wish at a time and follows a drowning dwarf with its "inwater" wish.
#include "Source/Game/dwarves/Worker.h"

// Removes the first entity made from the definition.
void Worker::RemoveWish(const Wish* wish)
{
    for (size_t i = 0; i < m_record.wishes.size(); ++i)
        if (m_record.wishes[i]->GetDefinition() == wish)
        {
            m_record.wishes[i] = m_record.wishes.back();
            m_record.wishes.pop_back();
            return;
        }
}

// Wishes. Shows the wish as a thought: nothing (null) while steered,
// out of play or for null; the entity already shown for the definition, else a new one.
WishEntity* Worker::AddWish(Wish* wish, uint8_t finishedMark, bool noDelay, int32_t bubbleImage)
{
    if (!wish || IsSteered() || IsOutOfPlay())
        return nullptr;
    for (const Ref<WishEntity>& entity : m_record.wishes)
        if (entity->GetDefinition() == wish)
            return entity.Get();
    m_record.wishes.push_back(Ref<WishEntity>(new WishEntity(wish, finishedMark, noDelay, bubbleImage)));
    return m_record.wishes.back().Get();
}

// Removes every entity (all) or only those with the finished mark.
void Worker::RemoveWishes(bool all)
{
    for (size_t i = 0; i < m_record.wishes.size();)
        if (all || m_record.wishes[i]->GetFinishedMark())
        {
            m_record.wishes[i] = m_record.wishes.back();
            m_record.wishes.pop_back();
        }
        else
            ++i;
}

// Steps the wishes (only one is shown at a time) and drops the finished ones; the "inwater"
// wish follows a drowning dwarf.
void Worker::UpdateWishesAndWater(float dt)
{
    if (IsOutOfPlay())
    {
        m_record.wishes.clear();
        return;
    }
    bool anyVisible = false;
    for (const Ref<WishEntity>& entity : m_record.wishes)
        anyVisible = anyVisible || entity->IsVisible();
    for (size_t i = 0; i < m_record.wishes.size();)
    {
        WishEntity* entity = m_record.wishes[i].Get();
        if (anyVisible && !entity->IsVisible())
        {
            ++i;
            continue;
        }
        entity->Update(dt);
        const bool shown = entity->IsVisible();
        if (!entity->IsAlive())
        {
            m_record.wishes[i] = m_record.wishes.back();
            m_record.wishes.pop_back();
        }
        else
            ++i;
        if (shown)
            break;
    }
    const int32_t state = GetState();
    if (state != kStateStanding && state != kStateTimedIdle)
        RemoveWishes(false);

    // The drowning dwarf: its in-water notification once per episode, and the wish every frame.
    const bool deepWater = GetWaterLevel() > 3;
    const bool drowning = ((IsSwimming() && GetSwimTime() > 5.5f) || deepWater) && GetVelocity().x == 0.0f &&
                          GetVelocity().y == 0.0f && m_health < m_maxHealth / 3.0f;
    Wish* inWater = GetNeedWish("inwater");
    if (drowning)
    {
        if (!m_needs.inWaterFlag && !IsOutOfPlay())
            RaiseTroubleEvent(kEventInWater);
        m_needs.inWaterFlag = 1;
        AddWish(inWater, 0, false, -1);
    }
    else
        RemoveWish(inWater);
    if (!IsSwimming() && !deepWater)
        m_needs.inWaterFlag = 0;
}
