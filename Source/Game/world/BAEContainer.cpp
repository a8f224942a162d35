// The world's block animation effects, by cell.
#include "Source/Game/world/BAEContainer.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BAEQuake.h"
#include "Source/Game/world/World.h"
#include "core/NetNotifyFlag.h"

#include <array>

namespace
{
// Keeps effects in densely numbered slots, one list for each occupied cell, found through a map
// from grid index to slot. The map, m_slots and m_slotIndices must agree on the numbering:
// AddEffect extends all three and RemoveSlot shrinks all three. Ended slots leave their map nodes
// and lists in kept pools, which AddEffect uses up before it allocates. ApplyEffectMessage feeds a
// peer's message through AddEffect as well; its numbers travel low byte first.
int32_t EffectWord(const uint8_t* data, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void PutEffectWord(uint8_t* data, size_t at, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        data[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A static list, so that GetEffectsAt can return a reference that outlives the call.
const BAEContainer::EffectList& NoEffects()
{
    static const BAEContainer::EffectList s_none;
    return s_none;
}
} // namespace

// Unique only while x lies inside the grid: with a width of 100, (3, 2) gives 203, and so would
// (103, 1).
int32_t BAEContainer::GridIndex(const CellPos& cell) const { return cell.x + cell.y * m_world.GetWidth(); }

int32_t BAEContainer::GetSlotOf(const CellPos& cell) const
{
    const auto it = m_slotByIndex.find(GridIndex(cell));
    return it == m_slotByIndex.end() ? -1 : it->second;
}

void BAEContainer::AddEffect(const CellPos& cell, const Ref<BlocksAniEffect>& effect)
{
    if (!effect)
        return;
    if (GameSession::IsNetworkGame() && NetNotifyFlag)
    {
        if (NetworkHelper::HlkClientExists())
        {
            // The id takes byte 0 and the three words start at 1, 5 and 9, which fills the 13
            // bytes.
            std::array<uint8_t, kEffectMessageSize> message{};
            message[0] = kEffectMessage;
            PutEffectWord(message.data(), 1, cell.x);
            PutEffectWord(message.data(), 5, cell.y);
            PutEffectWord(message.data(), 9, effect->GetKind());
            NetworkHelper::SendMessage(message.data(), message.size(), true);
        }
        else
            m_effectsToSend.push_back(PendingEffect{cell.x, cell.y, effect->GetKind()});
    }
    effect->SetCell(cell);
    const int32_t index = GridIndex(cell);
    if (const auto it = m_slotByIndex.find(index); it != m_slotByIndex.end())
    {
        m_slots[static_cast<size_t>(it->second)].push_back(effect);
        return;
    }
    // The old count becomes the new number, which keeps the numbering dense; it must be read
    // before m_slots grows.
    const int32_t slot = static_cast<int32_t>(m_slots.size());
    if (m_keptEntries.empty())
        m_slotByIndex.emplace(index, slot);
    else
    {
        // An extracted map node may have its key rewritten, and inserting it again allocates
        // nothing.
        SlotMap::node_type entry = std::move(m_keptEntries.back());
        m_keptEntries.pop_back();
        entry.key() = index;
        entry.mapped() = slot;
        m_slotByIndex.insert(std::move(entry));
    }
    if (m_keptLists.empty())
        m_slots.emplace_back();
    else
    {
        // RemoveSlot emptied this list before keeping it, so no old effect comes back with its
        // storage.
        m_slots.push_back(std::move(m_keptLists.back()));
        m_keptLists.pop_back();
    }
    m_slots.back().push_back(effect);
    m_slotIndices.push_back(index);
}

const BAEContainer::EffectList& BAEContainer::GetEffectsAt(const CellPos& cell) const
{
    const int32_t slot = GetSlotOf(cell);
    return slot < 0 ? NoEffects() : m_slots[static_cast<size_t>(slot)];
}

BAEContainer::BAEContainer(const World& world) : m_world(world)
{
    m_slots.reserve(kSlotsRoom);
    m_slotIndices.reserve(kSlotsRoom);
    m_keptEntries.reserve(kSlotsRoom);
    m_keptLists.reserve(kSlotsRoom);
}

void BAEContainer::RemoveSlot(size_t slot)
{
    // The map entry is looked up by this slot's grid index, so it has to go before m_slotIndices
    // is erased below.
    if (const auto it = m_slotByIndex.find(m_slotIndices[slot]); it != m_slotByIndex.end())
        m_keptEntries.push_back(m_slotByIndex.extract(it));
    m_slots[slot].clear();
    m_keptLists.push_back(std::move(m_slots[slot]));
    m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(slot));
    m_slotIndices.erase(m_slotIndices.begin() + static_cast<std::ptrdiff_t>(slot));
    // Later slots have moved down by one. Removing slot 1 of 0 to 3 turns 2 and 3 into 1 and 2.
    for (auto& entry : m_slotByIndex)
        if (entry.second > static_cast<int32_t>(slot))
            --entry.second;
}

void BAEContainer::RemoveAt(const CellPos& cell)
{
    const int32_t slot = GetSlotOf(cell);
    if (slot >= 0)
        RemoveSlot(static_cast<size_t>(slot));
}

void BAEContainer::Update(float dt)
{
    for (size_t slot = 0; slot < m_slots.size();)
    {
        bool ended = false;
        for (const Ref<BlocksAniEffect>& effect : m_slots[slot])
        {
            effect->Update(dt);
            if (effect->GetRemaining() <= 0.0f)
            {
                ended = true;
                // The rest of the list goes unadvanced, since the whole list is about to be
                // dropped.
                break;
            }
        }
        // After a removal the next list has slid into this same number, so the index must stay put
        // or that cell would miss a frame.
        if (ended)
            RemoveSlot(slot);
        else
            ++slot;
    }
}

bool BAEContainer::ApplyEffectMessage(const uint8_t* data, size_t size)
{
    if (!data || size != kEffectMessageSize || data[0] != kEffectMessage)
        return false;
    const CellPos cell{EffectWord(data, 1), EffectWord(data, 5)};
    if (!m_world.IsInside(cell))
        return false;
    // The kind travels as a byte widened to four.
    const uint8_t kind = static_cast<uint8_t>(EffectWord(data, 9));
    // With the switch off, AddEffect does not announce the received effect again; the pop must
    // follow the push.
    PushNetworkSendSwitch();
    AddEffect(cell, Ref<BlocksAniEffect>(new BAEQuake(kind)));
    PopNetworkSendSwitch();
    return true;
}
