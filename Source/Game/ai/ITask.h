// A timed world task: a small piece of delayed world logic that the task manager updates once a
// frame, drops once it reports that it has finished, and writes into the saved game by its type
// name.
#pragma once

#include "core/ReferenceCount.h"

#include <cstdint>
#include <string>

class IByteStream;

class ITask : public ReferenceCount
{
public:
    ~ITask() override = default;

    // One step with the frame time in seconds.
    virtual void Update(float dt) = 0;
    bool IsFinished() const { return m_finished != 0; }
    // The class's type name, written into saves before the task's own record.
    virtual std::string GetTypeName() const = 0;
    // Whether this task duplicates the other; an unnamed duplicate is not added twice.
    virtual bool IsSameAs(const ITask& other) const
    {
        (void)other;
        return false;
    }
    // The task's own record. Save is false when a write failed, Load when a read failed.
    virtual bool Save(IByteStream& stream) const = 0;
    virtual bool Load(IByteStream& stream) = 0;
    // Whether a task just read from a save may join the list (its record named a place that
    // exists); a refused task is dropped and the list goes on with the next record.
    virtual bool IsUsable() const { return true; }

protected:
    uint8_t m_finished = 0;
};
