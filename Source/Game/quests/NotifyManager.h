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
    // Counts every delay down and fires the due notifications in queue order; one queued while
    // they fire waits for the next update.
    void Update(float dt);

    const std::vector<Ref<INotify>>& GetQueue() const { return m_queue; }

private:
    std::vector<Ref<INotify>> m_queue;
    // Storage for the due notifications of an update, kept empty between updates.
    std::vector<Ref<INotify>> m_due;
};
