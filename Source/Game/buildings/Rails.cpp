// A rail segment's members and the railway achievement.
#include "Source/Game/buildings/Rails.h"

#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/buildings/TrolleySwitchEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/PropertyEnum.h"

#include <cstdlib>

// Holds a range of cells in one row and references to the trolleys and switches standing there.
// Rescan lets go of the old members, collects new ones from the current world and gives each a
// back pointer, which ReleaseMembers clears again. SetRange does not refresh the lists, so a
// Rescan has to follow it.
Rails::Rails(int32_t row, int32_t first, int32_t last) : m_y(row), m_first(first), m_last(last) {}

Rails::~Rails() { ReleaseMembers(); }

void Rails::ReleaseMembers()
{
    for (const Ref<TrolleyEntity>& trolley : m_trolleys)
        if (trolley->GetSegment() == this)
            trolley->SetSegment(nullptr);
    for (const Ref<TrolleySwitchEntity>& turnout : m_switches)
        if (turnout->GetSegment() == this)
            turnout->SetSegment(nullptr);
    m_trolleys.clear();
    m_switches.clear();
}

void Rails::Rescan()
{
    // The difference is one less than the cell count: 0..99 gives 99 and does not qualify, 0..100
    // does.
    if (std::abs(m_last - m_first) > kRailwayLength)
        StoreAchievements::SetAchievement("ACH_RAILWAYMAN");
    // Done before the world test, so without a world the lists end up empty.
    ReleaseMembers();
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return;
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        if (!entity || entity->IsDestroyed() || entity->IsRemoveMarked() || entity->IsFinishing() ||
            !Contains(entity->GetCellPos()))
            continue;
        if (entity->HasProperty(Prop_trolley))
        {
            // The property selects the list, and the cast skips entities of another class.
            if (auto* trolley = dynamic_cast<TrolleyEntity*>(entity.Get()))
            {
                m_trolleys.push_back(Ref<TrolleyEntity>(trolley));
                trolley->SetSegment(this);
            }
        }
        else if (entity->HasProperty(Prop_trolley_switch))
        {
            if (auto* turnout = dynamic_cast<TrolleySwitchEntity*>(entity.Get()))
            {
                m_switches.push_back(Ref<TrolleySwitchEntity>(turnout));
                turnout->SetSegment(this);
            }
        }
    }
}
