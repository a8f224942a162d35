// The colony's dwarves.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/UpdateTrace.h"
#include "framework/engDateTime.h"
#include "framework/engDraw.h"

#include <algorithm>

namespace
{
// The draw layers of the job marks (under the ordinary blocks, and above them) and the marks'
// inset from the cell edge.
constexpr int32_t kJobMarkLayer = 14;
constexpr int32_t kUpperJobMarkLayer = 82;
constexpr float kMarkInset = 3.0f;
} // namespace

void AIManager::AddWorker(Worker* worker)
{
    if (worker && std::find(m_workers.begin(), m_workers.end(), worker) == m_workers.end())
        m_workers.push_back(worker);
}

void AIManager::RemoveWorker(Worker* worker) { std::erase(m_workers, worker); }

int32_t AIManager::CountLivingWorkers() const
{
    return static_cast<int32_t>(
        std::count_if(m_workers.begin(), m_workers.end(), [](const Worker* w) { return w->IsAlive(); }));
}

void AIManager::StartDance()
{
    // Indexed: a reaction may change the list.
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (m_workers[i]->IsAlive())
            m_workers[i]->Dance();
}

void AIManager::Update(float dt) { UpdateTrace::Record("AIManager", dt); }

CharTask* AIManager::AddTask(const CellPos& cell, uint32_t type, bool backLayer)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell))
        return nullptr;
    m_tasks.push_back(Ref<CharTask>(new CharTask(cell, type, backLayer)));
    world->SetCellFlags(cell.x, cell.y, CellFlags::kOrdered);
    return m_tasks.back().Get();
}

CharTask* AIManager::AddDigTask(const CellPos& cell)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell) || !world->GetFrontBlock(cell.x, cell.y))
        return nullptr;
    return AddTask(cell, CharTask::kDig, false);
}

CharTask* AIManager::AddDigWallTask(const CellPos& cell)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(cell) || !world->GetBackBlock(cell.x, cell.y))
        return nullptr;
    return AddTask(cell, CharTask::kDig, true);
}

CharTask* AIManager::AddDigEntityTask(const CellPos& cell, ItemEntity* entity)
{
    if (!entity)
        return nullptr;
    CharTask* task = AddTask(cell, CharTask::kDig, false);
    if (task)
        task->SetEntity(entity);
    return task;
}

CharTask* AIManager::AddExtinguishTask(const CellPos& cell)
{
    CancelTasksAt(cell, CharTask::kExtinguish);
    return AddTask(cell, CharTask::kExtinguish, false);
}

bool AIManager::CancelTasksAt(const CellPos& cell, uint32_t mask)
{
    const size_t before = m_tasks.size();
    std::erase_if(m_tasks, [&](const Ref<CharTask>& task) { return task->GetCell() == cell && task->Matches(mask); });
    if (m_tasks.size() == before)
        return false;
    World* world = CurrentWorld;
    if (world && world->IsInside(cell))
        world->ClearCellFlags(cell.x, cell.y, CellFlags::kJob | CellFlags::kOrdered);
    return true;
}

CharTask* AIManager::FindEntityTask(const ItemEntity* entity) const
{
    if (!entity)
        return nullptr;
    for (const Ref<CharTask>& task : m_tasks)
        if (task->GetEntity() == entity)
            return task.Get();
    return nullptr;
}

void AIManager::RemoveTask(CharTask* task)
{
    const auto it =
        std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Ref<CharTask>& t) { return t.Get() == task; });
    if (it == m_tasks.end())
        return;
    const CellPos cell = task->GetCell();
    m_tasks.erase(it);
    if (std::any_of(m_tasks.begin(), m_tasks.end(), [&](const Ref<CharTask>& t) { return t->GetCell() == cell; }))
        return;
    World* world = CurrentWorld;
    if (world && world->IsInside(cell))
        world->ClearCellFlags(cell.x, cell.y, CellFlags::kJob | CellFlags::kOrdered);
}

int32_t AIManager::FindEnemiesAtCell(const CellPos& cell) const
{
    for (const auto& [at, count] : m_enemyCells)
        if (at == cell)
            return count;
    return 0;
}

void AIManager::SetEnemiesAtCell(const CellPos& cell, int32_t count)
{
    std::erase_if(m_enemyCells, [&](const std::pair<CellPos, int32_t>& entry) { return entry.first == cell; });
    if (count > 0)
        m_enemyCells.emplace_back(cell, count);
}

CharTask* AIManager::FindTask(const CellPos& cell, uint32_t mask) const
{
    for (const Ref<CharTask>& task : m_tasks)
        if (task->GetCell() == cell && task->Matches(mask))
            return task.Get();
    return nullptr;
}

void AIManager::ClearNewTaskMarks()
{
    for (const Ref<CharTask>& task : m_tasks)
        task->SetNewMark(false);
}

void AIManager::DrawJobMarks(int32_t layer) const
{
    World* world = CurrentWorld;
    if ((layer != kJobMarkLayer && layer != kUpperJobMarkLayer) || !world || m_tasks.empty())
        return;
    engDraw* draw = engDraw::Instance();
    const float size = static_cast<float>(world->GetCellSize());
    const vec2f& camera = world->GetCameraOffset();
    for (const Ref<CharTask>& task : m_tasks)
    {
        // A cell whose front block is drawn in the back level (or that holds only a back block)
        // is marked in the lower layer; any other cell above its blocks, so the mark shows.
        const CellPos& cell = task->GetCell();
        const BlockType* front = world->GetFrontBlock(cell.x, cell.y);
        const bool lower =
            front ? front->drawLayer == BlockType::kDrawBack : world->GetBackBlock(cell.x, cell.y) != nullptr;
        if (lower != (layer == kJobMarkLayer))
            continue;
        if (task->Matches(CharTask::kExtinguish))
            draw->SetColorRGBA(80, 160, 255, 255);
        else if (task->IsBackLayer())
            draw->SetColorRGBA(200, 140, 60, 255);
        else
            draw->SetColorRGBA(255, 220, 40, 255);
        const vec2f corner(static_cast<float>(task->GetCell().x) * size + camera.x + kMarkInset,
                           static_cast<float>(task->GetCell().y) * size + camera.y + kMarkInset);
        Render::DrawSquareFrameNow(corner.x, corner.y, size - 2.0f * kMarkInset);
    }
    draw->SetColorRGBA(255, 255, 255, 255);
}

bool AIManager::SaveState(IByteStream& stream) const
{
    bool ok = true;
    // Saved int, job count, dwarf counter, dwarf count.
    for (int i = 0; i < 4; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    // The last dug cell: pending flag, cell, dwarf (always written as none).
    ok = FileUtils::WriteRaw8(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = FileUtils::WriteInt(stream, -1) && ok;
    // Second saved int, revive count, crafting-queue count.
    for (int i = 0; i < 3; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    // Respawn countdown (float 0), dwarf number counter, death counter.
    for (int i = 0; i < 3; ++i)
        ok = FileUtils::WriteInt(stream, 0) && ok;
    ok = MonstersManager::Instance()->SaveState(stream) && ok;
    engDateTime now;
    now.Now();
    return FileUtils::WriteInt(stream, now.ToTimestamp()) && ok;
}
