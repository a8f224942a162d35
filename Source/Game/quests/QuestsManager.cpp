// The quest dispatcher.
#include "Source/Game/quests/QuestsManager.h"

#include "Source/Game/items/Reciper.h"

#include "core/FileUtils.h"
#include "core/UpdateTrace.h"

void QuestsManager::Update(float dt) { UpdateTrace::Record("QuestsManager", dt); }

bool QuestsManager::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, 0);
    ok = FileUtils::WriteInt(stream, 0) && ok;
    return FileUtils::WriteInt(stream, 0) && ok;
}

void QuestsManager::OnEvent(int32_t event, const std::vector<int32_t>& parameters)
{
    m_events.push_back({event, parameters});
    if (event != 2 || parameters.empty())
        return;
    for (size_t i = 0; i < m_generated.size(); ++i)
    {
        GeneratedTask& task = m_generated[i];
        if (!task.active)
            continue;
        bool done = true;
        for (size_t r = 0; r < task.quest.requirements.size(); ++r)
        {
            const RecipeQuest::Requirement& requirement = task.quest.requirements[r];
            if (requirement.kind != RecipeQuest::Require::Craft)
            {
                done = false;
                continue;
            }
            if (!requirement.values.empty() && requirement.values[0] == parameters[0])
                ++task.progress[r];
            if (task.progress[r] < requirement.count)
                done = false;
        }
        if (done)
            CompleteGeneratedTask(i, Reciper::Services().GetTechMode() == RecipeServices::kCraftTree);
    }
}

void QuestsManager::StartGeneratedTask(const RecipeQuest& quest)
{
    GeneratedTask task;
    task.quest = quest;
    task.progress.assign(quest.requirements.size(), 0);
    m_generated.push_back(std::move(task));
}

void QuestsManager::CompleteGeneratedTask(size_t index, bool craftTreeMode)
{
    if (index >= m_generated.size() || !m_generated[index].active)
        return;
    m_generated[index].active = false;
    const int32_t recipe = m_generated[index].quest.linkedRecipe;
    if (craftTreeMode && recipe != -1)
    {
        std::vector<int32_t> opened;
        // Completing the step may start further tasks, which grows the list.
        Reciper::Instance()->CompleteVoduvTreeStep(recipe, opened);
        m_generated[index].opened = std::move(opened);
    }
}

bool QuestsManager::IsRecipeTaskActive(int32_t recipeIndex) const
{
    for (const GeneratedTask& task : m_generated)
        if (task.active && task.quest.linkedRecipe == recipeIndex)
            return true;
    return false;
}
