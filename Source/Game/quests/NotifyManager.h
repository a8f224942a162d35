// The queue of notifications of the running game: each fires once its delay has run out.
#pragma once

#include "Source/Game/quests/INotify.h"
#include "core/Singleton.h"

#include <vector>

class NotifyManager : public IInstance<NotifyManager>
{
public:
    // Queues the notification (null: nothing). When an equal one is queued already: replace puts
    // the new one in its place; otherwise the queued one merges the new one, which is dropped.
    void Add(const Ref<INotify>& notification, bool replace);
    // Walks the queue by index, counting each delay down. A due notification is taken out by
    // moving the last queued one into its place and then fired; the same place is looked at
    // again, so the moved one is counted down in this update too. One queued by a fired call is
    // appended and counted down when the walk reaches it, unless it equals a notification fired
    // in this update (a call that queues itself again): that one is counted from the next update.
    void Update(float dt);

    const std::vector<Ref<INotify>>& GetQueue() const { return m_queue; }

private:
    bool FiredInThisUpdate(const INotify& notification) const;

    std::vector<Ref<INotify>> m_queue;
    // The notifications fired in the running update, kept empty between updates (its storage
    // stays, so that steady frames allocate nothing).
    std::vector<Ref<INotify>> m_fired;
};
