// The burning task of a light that went out.
#include "Source/Game/ai/BurnLightTask.h"

#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"

void BurnLightTask::Update(float dt)
{
    (void)dt;
    if (m_finished)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (world && (world->GetCellFlags(cell.x, cell.y) & kLightOffFlag) == 0)
        m_finished = 1;
}

bool BurnLightTask::IsSameAs(const ITask& other) const
{
    const auto* burn = dynamic_cast<const BurnLightTask*>(&other);
    return burn && burn->cell == cell;
}

bool BurnLightTask::Save(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, cell.x);
    ok = FileUtils::WriteInt(stream, cell.y) && ok;
    ok = FileUtils::WriteRaw8(stream, jobIssued) && ok;
    return FileUtils::WriteRaw8(stream, m_finished) && ok;
}

bool BurnLightTask::Load(IByteStream& stream)
{
    return FileUtils::ReadInt(stream, cell.x) && FileUtils::ReadInt(stream, cell.y) &&
           FileUtils::ReadRaw8(stream, jobIssued) && FileUtils::ReadRaw8(stream, m_finished);
}
