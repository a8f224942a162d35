// The dwarf, for now a recorder of the orders it gets.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/IInvulnerable.h"

namespace
{
bool CarriesInvulnerability(const GameObject* object)
{
    if (dynamic_cast<const IInvulnerable*>(object))
        return true;
    for (const GameBehaviour* behaviour : object->GetBehaviours())
        if (dynamic_cast<const IInvulnerable*>(behaviour))
            return true;
    for (const Transform* child : object->GetTransform()->GetChildren())
        if (child->GetOwner() && CarriesInvulnerability(child->GetOwner()))
            return true;
    return false;
}
} // namespace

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

bool Worker::IsInvulnerable() const { return CarriesInvulnerability(this); }

void Worker::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    if (IsInvulnerable())
        return;
    IEnemyBase::ApplyDamage(attacker, amount, kind);
}
