// The named timed world tasks.
// Stand-in: its per-frame update does nothing yet and only records that it ran for the frame's
// order; tasks and their saved record come with its subsystem.
#pragma once

#include "core/Singleton.h"

class IByteStream;

class TaskManager : public IInstance<TaskManager>
{
public:
    void Update(float dt);
    // The saved record: the number of saved tasks, then each one's type name and record. No
    // tasks exist yet, so the count is 0. False when a write failed.
    bool Save(IByteStream& stream) const;
};
