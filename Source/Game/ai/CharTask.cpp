// A job of the colony.
#include "Source/Game/ai/CharTask.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/TaskPresets.h"
#include "Source/Game/objects/WorldClock.h"

CharTask::CharTask(int32_t x, int32_t y, uint32_t type_) : cell{x, y}, type(type_) {}

CharTask::CharTask(int32_t x, int32_t y, uint32_t type_, int32_t placeResource_, int32_t removeBlock_,
                   ItemEntity* target_)
    : cell{x, y}, type(type_), placeResource(placeResource_), removeBlock(removeBlock_)
{
    target.Set(target_);
    category = TaskPresets::CategoryOf(type, placeResource, removeBlock);
}

CharTask::CharTask(const CharTask& other) : ReferenceCount(other), TaskAttributes(other) { *this = other; }

CharTask& CharTask::operator=(const CharTask& other)
{
    if (this == &other)
        return *this;
    TaskAttributes::operator=(other);
    cell = other.cell;
    type = other.type;
    placeResource = other.placeResource;
    removeBlock = other.removeBlock;
    holdTime = other.holdTime;
    keepMarker = other.keepMarker;
    layer = other.layer;
    target.Set(other.target.Get());
    waitingForResource = other.waitingForResource;
    objectId = other.objectId;
    newInSelection = other.newInSelection;
    workplace = other.workplace;
    dropped = other.dropped;
    collectCell = other.collectCell;
    refusedBy = other.refusedBy;
    waitingWorkers = other.waitingWorkers;
    valid = other.valid;
    started = other.started;
    quiet = other.quiet;
    cost = other.cost;
    category = other.category;
    serviceValue = other.serviceValue;
    paths = other.paths;
    return *this;
}

void CharTask::SetActive(bool on)
{
    if (active != 0 && !on)
        inactiveSince = WorldClock;
    active = on ? 1 : 0;
}

float CharTask::InactiveTime() const { return active != 0 ? 0.0f : WorldClock - inactiveSince; }

void CharTask::OnPathFound(bool found, PathMaker* maker)
{
    (void)found;
    if (maker && maker->GetContainer())
        paths.push_back(Ref<PathContainer>(new PathContainer(*maker->GetContainer())));
}

int32_t CharTask::UpdateCategory()
{
    if (category == -1)
        category = TaskPresets::CategoryOf(type, placeResource, removeBlock);
    return category;
}
