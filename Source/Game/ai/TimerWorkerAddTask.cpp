// The delayed dwarf.
#include "Source/Game/ai/TimerWorkerAddTask.h"

#include "Source/Game/ai/TimedTaskServices.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

// Counts a delay down, then asks for a dwarf on every update until a service reports 1, since the
// timer is not reset after it runs out. While atTemple is set the temples are asked; a refusal
// keeps it set.
void TimerWorkerAddTask::Update(float dt)
{
    if (m_finished)
        return;
    timer -= dt;
    if (timer > 0.0f)
        return;
    if (atTemple)
    {
        switch (TimedTaskServices::SpawnAtTemple())
        {
        case 0: atTemple = 0; return;
        case 1: m_finished = 1; return;
        default: return;
        }
    }
    if (TimedTaskServices::StartArrival() == 1)
        m_finished = 1;
}

bool TimerWorkerAddTask::Save(IByteStream& stream) const
{
    bool ok = FileUtils::WriteFloat32(stream, timer);
    ok = FileUtils::WriteRaw8(stream, atTemple) && ok;
    return FileUtils::WriteRaw8(stream, m_finished) && ok;
}

bool TimerWorkerAddTask::Load(IByteStream& stream)
{
    if (!FileUtils::ReadFloat32(stream, timer))
        return false;
    // The version is tested first, so for an older save no byte is consumed here and the next one
    // is read as m_finished.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kTimerWorkerAtTemple && !FileUtils::ReadRaw8(stream, atTemple))
        return false;
    return FileUtils::ReadRaw8(stream, m_finished);
}
