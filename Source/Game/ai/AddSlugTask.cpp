// The end of a magic transformation, and its record.
#include "Source/Game/ai/AddSlugTask.h"

#include "Source/Game/ai/AI.h"
#include "core/FileUtils.h"

// Counts a delay down, then calls the installed conversion with the target's last known place. The
// constructor and Update record that place while the target exists, so the conversion can still
// run after it is gone.
AddSlugTask::AddSlugTask(AI* target, float delay, const String& kind) : m_target(target), m_delay(delay), m_kind(kind)
{
    if (target)
    {
        m_cell = target->GetCell();
        m_position = target->GetExactPosition();
        m_hasPlace = true;
    }
}

void AddSlugTask::Update(float dt)
{
    m_delay -= dt;
    if (AI* target = m_target.Get())
    {
        m_cell = target->GetCell();
        m_position = target->GetExactPosition();
        m_hasPlace = true;
    }
    if (m_finished || m_delay > 0.0f)
        return;
    if (s_convert && (m_hasPlace || m_target.Get()) && !m_kind.empty())
        s_convert(m_target.Get(), m_kind, m_cell, m_position);
    // Set even when the conversion was skipped, for instance for an empty kind, so it is not tried
    // again.
    m_finished = 1;
}

bool AddSlugTask::Save(IByteStream& stream) const { return FileUtils::WriteRaw8(stream, m_finished); }

bool AddSlugTask::Load(IByteStream& stream) { return FileUtils::ReadRaw8(stream, m_finished); }
