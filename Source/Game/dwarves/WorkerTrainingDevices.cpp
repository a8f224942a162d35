// The dwarves' list of training devices: every placed entity with "training_device" in the order
// of the world's index of that property, installed before the program's entry runs.
#include "Source/Game/dwarves/WorkerTrainingDevices.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/PropertyEnum.h"

void ListPlacedTrainingDevices(std::vector<Worker::TrainingDevice>& out)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return;
    for (ItemEntity* entity : world->CollectItemEntities(Prop_training_device))
    {
        auto* device = dynamic_cast<IEnemyBase*>(entity);
        const Item* item = entity->GetItem();
        if (!device || !item)
            continue;
        Worker::TrainingDevice record;
        record.device = device;
        record.cell = CellPos{entity->GetCellPos().x, entity->GetCellPos().y};
        record.active = entity->GetSecondFlag() != 0;
        record.broken = entity->IsRemoveMarked();
        const PropertyValue& skills = item->properties.FindValue(Prop_skill);
        record.skill = skills.props.empty() ? 0 : static_cast<int32_t>(skills.props.front());
        record.efficiency = entity->GetParam(HashString("efficiency"), 0.0f);
        out.push_back(record);
    }
}

namespace
{
[[maybe_unused]] const bool s_trainingDevicesListed =
    (Worker::SetTrainingDeviceLister(&ListPlacedTrainingDevices), true);
} // namespace
