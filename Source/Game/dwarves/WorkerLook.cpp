// The dwarf's display name, action icon, armed poses, shield and ranged animation speed.
#include "Source/Game/dwarves/WorkerLook.h"

#include "Source/Game/ai/Activities.h"
#include "Source/Game/items/VoduvResource.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Derives what is shown of the dwarf from its current answers, asked through the host on each
// call, so nothing here is cached or can go stale. Each query also works before a host is set and
// then falls back to a neutral result: the plain name text, icon 0, no weapon, no shield or speed
// 1.
bool LookBetween(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }
} // namespace

std::u16string WorkerLook::GetDisplayName() const
{
    if (nameText.empty() && m_host)
    {
        const int32_t gender = m_host->GetGender();
        const std::vector<std::string>* names = gender == 0 || gender == 1 ? m_host->GetNames(gender) : nullptr;
        // Index -1 means no name was chosen, so it is excluded here and does not pick the last
        // entry as other negative indexes would.
        if (names && !names->empty() && nameIndex != -1)
        {
            // A negative index counts from the end of the list rather than outside it.
            const auto count = static_cast<int64_t>(names->size());
            // With 10 names, index -3 gives remainder -3, then 7, and entry 7; index 12 gives 2.
            // The second remainder brings non-negative indexes back into range.
            const int64_t entry = ((static_cast<int64_t>(nameIndex) % count) + count) % count;
            return Utf8ToWideString((*names)[static_cast<size_t>(entry)]);
        }
    }
    return Localize(nameText);
}

int32_t WorkerLook::GetActionIcon() const
{
    if (!m_host)
        return 0;
    // Tested before the activity, so a click target hides whatever the dwarf is doing.
    if (m_host->HasClickTarget())
        return 3;
    switch (m_host->GetActivity())
    {
    case Activities::kActivityDig: return m_host->IsDiggingTree() ? 4 : 5;
    case Activities::kActivityBuild:
    case Activities::kActivityCraft: return 2;
    case Activities::kActivityGoToBed:
    case Activities::kActivitySleep: return 8;
    case Activities::kActivityUnload: return m_host->IsSharedStockLoad() ? 9 : 10;
    case Activities::kActivityFetchForBuild: return 7;
    case Activities::kActivityFight: return m_host->IsHunting() ? 11 : 1;
    case Activities::kActivityEatItem:
    case Activities::kActivityDrinkItem: return 6;
    default: return 0;
    }
}

bool WorkerLook::IsArmedPose(int32_t index) const
{
    const int32_t weapon = m_host ? m_host->GetHeldWeapon() : -1;
    if (VoduvResource::HasProperty(weapon, Prop_pistol) || VoduvResource::HasProperty(weapon, Prop_rifle))
        return LookBetween(index, 46, 51) || LookBetween(index, 69, 81);
    return index == 1 || index == 2 || index == 12 || index == 20 || LookBetween(index, 23, 25) || index == 36 ||
           LookBetween(index, 40, 55) || index == 57 || LookBetween(index, 96, 110);
}

bool WorkerLook::HasShield() const
{
    if (!m_host)
        return false;
    for (int32_t slot : {6, 7})
        if (VoduvResource::HasProperty(m_host->GetSlotItem(slot), Prop_armor))
            return true;
    return false;
}

float WorkerLook::GetRangedAnimationSpeed() const
{
    const float value = m_host ? m_host->GetSkillValue(Prop_archer) : 0.0f;
    const float skill = std::clamp(value / 100.0f, 0.0f, 1.0f);
    // The sine rises fast at first and flattens towards mastery: skill 50 already gives about
    // 1.57, skill 100 gives 1.8.
    return 1.0f + 0.8f * std::sin(skill * std::numbers::pi_v<float> / 2.0f);
}
