// The slug's delayed offspring: after its delay a creature of its kind appears at its source
// creature with a random push.
// Stand-in: only the record (the finished flag) and the end; the slug species makes and runs the
// task. A loaded task has lost its source creature, so it finishes at its first update.
#pragma once

#include "Source/Game/ai/ITask.h"

class AddSlugTask : public ITask
{
public:
    static constexpr const char* kTypeName = "AddSlugTask";

    void Update(float dt) override;
    std::string GetTypeName() const override { return kTypeName; }
    bool Save(IByteStream& stream) const override;
    bool Load(IByteStream& stream) override;
};
