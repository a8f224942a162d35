// The night creature's delayed arrival.
#include "Source/Game/ai/TimerCreatureAddTask.h"

#include "Source/Game/ai/TimedTaskServices.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/WorldDayNight.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"

// Counts a delay down while it is night and ends with one attempt at a creature and one portal
// flash. Both endings, the night being over and the delay running out, set m_finished, which makes
// later updates return at once. Save and Load walk the same five fields in the same order, so a
// change to one needs the same change in the other.
void TimerCreatureAddTask::Update(float dt)
{
    if (m_finished)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world || world->GetDayPhase() != WorldDayNight::kPhaseNight)
    {
        m_finished = 1;
        return;
    }
    timer -= dt;
    if (timer > 0.0f)
        return;
    m_finished = 1;
    // The cell's corner plus half a cell is its centre: with a cell size of 20, cell (3, 2) gives
    // (70, 50).
    const float size = static_cast<float>(world->GetCellSize());
    const vec2f centre(static_cast<float>(cell.x) * size + size * 0.5f,
                       static_cast<float>(cell.y) * size + size * 0.5f);
    TimedTaskServices::CreateCreature(kind, cell, centre);
    Effecter::Instance()->Play(kEffect, &centre, false, false, 2.0f, 97, 0.0f, false, true, 0.0f, 0.0f);
}

bool TimerCreatureAddTask::Save(IByteStream& stream) const
{
    bool ok = FileUtils::WriteString(stream, kind);
    // Each write stands before "&& ok" so that it still runs after an earlier one failed.
    ok = FileUtils::WriteFloat32(stream, timer) && ok;
    ok = FileUtils::WriteInt(stream, cell.x) && ok;
    ok = FileUtils::WriteInt(stream, cell.y) && ok;
    return FileUtils::WriteRaw8(stream, m_finished) && ok;
}

bool TimerCreatureAddTask::Load(IByteStream& stream)
{
    std::string name;
    if (!FileUtils::ReadString(stream, name))
        return false;
    kind = name;
    return FileUtils::ReadFloat32(stream, timer) && FileUtils::ReadInt(stream, cell.x) &&
           FileUtils::ReadInt(stream, cell.y) && FileUtils::ReadRaw8(stream, m_finished);
}
