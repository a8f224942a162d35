// The dwarf, for now a recorder of the orders it gets.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"

Worker::Worker(const String& kindName) : AI(kindName) {}

Worker::~Worker()
{
    if (AIManager* manager = AIManager::InstanceIfExists())
        manager->RemoveWorker(this);
}

void Worker::Order(const char* name, bool force) { m_orders.push_back(std::string(name) + (force ? "!" : "")); }

void Worker::GoSleep(bool force) { Order("bed", force); }

void Worker::GoTrain(bool force, GameObject* target)
{
    (void)target;
    Order("train", force);
}
