// The slug's delayed offspring (its record).
#include "Source/Game/ai/AddSlugTask.h"

#include "core/FileUtils.h"

void AddSlugTask::Update(float dt)
{
    (void)dt;
    m_finished = 1;
}

bool AddSlugTask::Save(IByteStream& stream) const { return FileUtils::WriteRaw8(stream, m_finished); }

bool AddSlugTask::Load(IByteStream& stream) { return FileUtils::ReadRaw8(stream, m_finished); }
