// The quest dispatcher.
#include "Source/Game/quests/QuestsManager.h"

#include "Source/Game/items/Reciper.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/NewQuestEvent.h"
#include "Source/Game/quests/QuestRecordVersions.h"
#include "Source/Game/quests/QuestRequireBuildBlock.h"
#include "Source/Game/quests/QuestRequireCastSpell.h"
#include "Source/Game/quests/QuestRequireCharItemClass.h"
#include "Source/Game/quests/QuestRequireTechnology.h"
#include "Source/Game/quests/QuestRequireVoduv.h"
#include "Source/Game/quests/QuestsHost.h"
#include "Source/Game/world/WorldQuestEvents.h"
#include "core/CoreServices.h"
#include "core/FileUtils.h"
#include "core/HashNoCaseSdbm.h"
#include "core/UpdateTrace.h"
#include "framework/engFileSys.h"

#include <algorithm>
#include <cstddef>

namespace
{
constexpr const char* kQuestFile = "data/quests.xml";
// File tasks that may be active at once before the automatic step waits.
constexpr int32_t kMaxActiveFileTasks = 2;

// Folds only A to Z, so other bytes must match exactly. The size test comes first because this
// form of std::equal has no end for b and would read past a shorter one.
bool EqualsNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
               return lower(x) == lower(y);
           });
}

// A requirement of the recipe book's description.
Ref<QuestRequire> MakeRequirement(const RecipeQuest::Requirement& from)
{
    // A description without values gives -1 here instead of reading an empty list.
    const int32_t first = from.values.empty() ? -1 : from.values[0];
    switch (from.kind)
    {
    case RecipeQuest::Require::Craft:
    {
        Ref<QuestRequireVoduv> made(new QuestRequireVoduv());
        made->AddResource(first);
        made->SetRequired(from.count);
        // The count lives in the object (ReferenceCount), so a second Ref made from the raw
        // pointer shares it, and the object outlives the local handle.
        return Ref<QuestRequire>(made.Get());
    }
    case RecipeQuest::Require::BuildBlock:
    {
        Ref<QuestRequireBuildBlock> made(new QuestRequireBuildBlock());
        made->AddBlockType(first);
        made->SetRequired(from.count);
        return Ref<QuestRequire>(made.Get());
    }
    case RecipeQuest::Require::CastSpell:
    {
        Ref<QuestRequireCastSpell> made(new QuestRequireCastSpell());
        made->AddProperty(first);
        made->SetRequired(from.count);
        return Ref<QuestRequire>(made.Get());
    }
    case RecipeQuest::Require::WearItemClass:
    {
        Ref<QuestRequireCharItemClass> made(new QuestRequireCharItemClass());
        made->AddResource(first);
        made->SetRequired(from.count);
        return Ref<QuestRequire>(made.Get());
    }
    case RecipeQuest::Require::TechnologyOpened:
    {
        Ref<QuestRequireTechnology> made(new QuestRequireTechnology());
        made->SetNode(first, from.values.size() > 1 ? from.values[1] : 0);
        // Met on the event of its technology only.
        made->SetRequired(1);
        return Ref<QuestRequire>(made.Get());
    }
    }
    return Ref<QuestRequire>();
}
// The block world's reports go to the current dispatcher.
void OnWorldEvent(int32_t code, const std::vector<int32_t>& values)
{
    if (QuestsManager* quests = QuestsManager::InstanceIfExists())
        quests->OnEvent(code, values);
}
void OnWorldStep()
{
    if (QuestsManager* quests = QuestsManager::InstanceIfExists())
        quests->ActivateNext();
}
// The comma expression runs Install during static initialisation and yields true only to have a
// value to store. The hooks look the manager up on each call, so reports that come while there is
// none are ignored.
const bool s_worldHooksInstalled = (WorldQuestEvents::Install(&OnWorldEvent, &OnWorldStep), true);
} // namespace

QuestsManager::QuestsManager()
{
    m_recent.reserve(kRecentEvents);
    m_spareParameters.resize(kRecentEvents);
    for (std::vector<int32_t>& parameters : m_spareParameters)
        parameters.reserve(kEventValuesRoom);
    // No file is no quests; a file that does not parse is said so in the log.
    if (!engFileSys::Instance()->IsFileExist(std::string(kQuestFile)))
        return;
    if (!m_document.LoadFile(kQuestFile) || !m_document.IsLoaded())
    {
        CoreServices::Log(CoreServices::kError, std::string("QuestsManager: '") + kQuestFile + "' cannot be read");
        return;
    }
    // Only the names are collected here; tasks come later from CreateFromFile or LoadState.
    // LoadState needs the names to tell which saved tasks the file still has.
    const engXmlNode root = m_document.GetRoot();
    for (engXmlNode quest = root.IsValid() ? root.GetChild("quest") : engXmlNode(); quest.IsValid();
         quest = quest.GetNextNamed("quest"))
    {
        const char* name = quest.GetAttributeText("name");
        m_names.emplace_back(name ? name : "");
    }
}

void QuestsManager::CreateFromFile()
{
    const engXmlNode root = m_document.GetRoot();
    if (!m_document.IsLoaded() || !root.IsValid())
        return;
    for (engXmlNode quest = root.GetChild("quest"); quest.IsValid(); quest = quest.GetNextNamed("quest"))
    {
        Ref<QuestInstance> task(new QuestInstance());
        // Marks the texts as still to be read: only the core keys are parsed now, and ActivateTask
        // fetches the rest through ParseTexts.
        task->SetTextsRead(false);
        task->Parse(quest, true);
        m_tasks.push_back(task);
    }
}

// The returned pointer is borrowed: the reference is held by m_tasks, so it is good only while a
// list still holds the task.
QuestInstance* QuestsManager::AddInstance(const std::string& name)
{
    Ref<QuestInstance> task(new QuestInstance());
    task->SetName(name);
    m_tasks.push_back(task);
    return task.Get();
}

void QuestsManager::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    // By index: a completion may activate tasks and a run-time task may be added meanwhile.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        // A Ref of its own keeps the task alive and reachable even if its answer makes m_tasks
        // grow and move its elements.
        Ref<QuestInstance> task = m_tasks[i];
        if (!task->IsFinished())
            task->OnEvent(code, data);
    }
}

// Records the event before the tasks see it, so an event raised by a task's answer is listed after
// its cause. With 32 records kept, events 1 to 32 rotate to 2 to 32 and 1, and the last place is
// then overwritten with event 33.
void QuestsManager::OnEvent(int32_t code, const std::vector<int32_t>& values)
{
    // The oldest record makes room and is written again, with its storage.
    if (m_recent.size() >= kRecentEvents)
        std::rotate(m_recent.begin(), m_recent.begin() + 1, m_recent.end());
    else
    {
        RaisedEvent& fresh = m_recent.emplace_back();
        if (!m_spareParameters.empty())
        {
            fresh.parameters = std::move(m_spareParameters.back());
            m_spareParameters.pop_back();
        }
    }
    // Use this reference only before the tasks are called: a nested event may rotate the records,
    // and it would then name another one.
    RaisedEvent& raised = m_recent.back();
    raised.event = code;
    raised.parameters.assign(values.begin(), values.end());
    const QuestEventCode typed = static_cast<QuestEventCode>(code);
    // The kept value, unless a task's answer raised this event while an outer one still reads it.
    if (m_eventDepth > 0)
    {
        OnEvent(typed, MakeQuestEventData(typed, values));
        return;
    }
    FillQuestEventData(typed, values, m_eventData);
    // Raised around the whole loop over the tasks, so that a nested event builds its own value and
    // later tasks still get the outer one unchanged.
    ++m_eventDepth;
    OnEvent(typed, m_eventData);
    --m_eventDepth;
}

// Membership of m_active decides, by identity; the task's own active flag is not consulted.
bool QuestsManager::IsActive(const QuestInstance* task) const
{
    for (const Ref<QuestInstance>& listed : m_active)
        if (listed.Get() == task)
            return true;
    return false;
}

int32_t QuestsManager::ActivateTask(QuestInstance* task)
{
    if (!task || IsActive(task))
        return 0;
    // Holds the task through the calls below, whatever they do to the lists.
    Ref<QuestInstance> keep(task);
    if (m_document.IsLoaded() && !task->AreTextsRead())
        ParseTexts(task);
    task->SetActive(true);
    if (task->PreparesAwards())
        task->GetAward().Prepare();
    // Listed before the event, the indicator refresh and the tutorial go out, so that whatever
    // looks at the active list in response finds the task there.
    m_active.push_back(keep);
    EventsManager::Instance()->AddEvent(new NewQuestEvent());
    QuestsHost::Get().RefreshTaskIndicator();
    QuestsHost::Get().ShowTutorial("first_task");
    return 1;
}

void QuestsManager::ActivateByName(const std::string& name)
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        QuestInstance* task = m_tasks[i].Get();
        // Finished and active tasks are passed over, so with two tasks of one name a second call
        // activates the second.
        if (!task->IsFinished() && !IsActive(task) && task->GetName() == name)
        {
            ActivateTask(task);
            return;
        }
    }
}

// Goes on after a match, since one technology may start several tasks. Held tasks are skipped
// here, while ActivateByName does not test for that.
void QuestsManager::ActivateByTech(uint32_t techHash)
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        QuestInstance* task = m_tasks[i].Get();
        if (!task->IsFinished() && !IsActive(task) && !task->IsHeld() && task->IsCoreRead() &&
            task->GetTechHash() == techHash)
            ActivateTask(task);
    }
}

void QuestsManager::ActivateTechTasks(const String& key) { ActivateByTech(HashName(key.c_str())); }

bool QuestsManager::CompleteByName(const std::string& name)
{
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        QuestInstance* task = m_tasks[i].Get();
        if (IsActive(task) && !task->IsFinished() && task->GetName() == name)
        {
            // Returns straight after completing, so the list is not walked any further once
            // Complete may have changed it.
            task->Complete();
            return true;
        }
    }
    return false;
}

void QuestsManager::ActivateNext()
{
    if (Reciper::IsTechTreeMode())
        return;
    // Only tasks read from the file count towards the limit of two: with one of them and five
    // recipe tasks active, the step still goes ahead.
    int32_t running = 0;
    for (const Ref<QuestInstance>& task : m_active)
        if (task->IsActive() && !task->IsFinished() && task->IsCoreRead())
            if (++running >= kMaxActiveFileTasks)
                return;
    // List order decides which candidate comes first, and one call starts at most one task.
    for (size_t i = 0; i < m_tasks.size(); ++i)
    {
        QuestInstance* task = m_tasks[i].Get();
        if (!task->IsFinished() && !IsActive(task) && !task->IsHeld() && task->IsAutoCandidate() && task->IsCoreRead())
        {
            ActivateTask(task);
            return;
        }
    }
}

void QuestsManager::ParseTexts(QuestInstance* task)
{
    if (!task || task->AreTextsRead() || !m_document.IsLoaded())
        return;
    const engXmlNode root = m_document.GetRoot();
    for (engXmlNode quest = root.IsValid() ? root.GetChild("quest") : engXmlNode(); quest.IsValid();
         quest = quest.GetNextNamed("quest"))
    {
        const char* name = quest.GetAttributeText("name");
        // A missing name compares as an empty one, as in the constructor. The first element of the
        // name wins, and a task the file does not name is left as it was.
        if (task->GetName() == (name ? name : ""))
        {
            task->Parse(quest, false);
            return;
        }
    }
}

void QuestsManager::RebuildTexts()
{
    for (const Ref<QuestInstance>& task : m_tasks)
        task->RebuildTexts();
}

void QuestsManager::RefreshQuestList()
{
    ++m_refreshes;
    RebuildTexts();
}

bool QuestsManager::Contains(const QuestInstance* task) const
{
    if (!task)
        return false;
    for (const Ref<QuestInstance>& listed : m_tasks)
        if (listed.Get() == task)
            return true;
    return false;
}

// The document and its quest names stay, so the lists can be filled again by CreateFromFile or
// LoadState without reading the file anew.
void QuestsManager::Clear()
{
    m_active.clear();
    m_reserved.clear();
    m_tasks.clear();
    for (RaisedEvent& raised : m_recent)
        m_spareParameters.push_back(std::move(raised.parameters));
    m_recent.clear();
}

// Changes the order of the list: taking B from A, B, C, D leaves A, D, C. The task's own active
// flag is not touched, and m_tasks still holds the task if it is listed there.
void QuestsManager::RemoveActive(QuestInstance* task)
{
    for (size_t i = 0; i < m_active.size(); ++i)
        if (m_active[i].Get() == task)
        {
            m_active[i] = m_active.back();
            m_active.pop_back();
            return;
        }
}

void QuestsManager::Update(float dt)
{
    UpdateTrace::Record("QuestsManager", dt);
    m_countdown -= dt;
    if (m_countdown > 0.0f)
        return;
    // Set afresh instead of adding a second, so any overshoot is lost: with steps of 0.3 the sweep
    // runs each fourth step, every 1.2 seconds. As the countdown begins at 0, the first update
    // sweeps at once.
    m_countdown = 1.0f;
    for (size_t i = 0; i < m_tasks.size();)
    {
        if (m_tasks[i]->IsFinished() && m_tasks[i]->HasDiscardMark())
        {
            // The last task moves into the gap and i stays, so that the moved task is tested too.
            // This changes the order that OnEvent and ActivateNext follow.
            m_tasks[i] = m_tasks.back();
            m_tasks.pop_back();
        }
        else
            ++i;
    }
}

QuestInstance* QuestsManager::StartGeneratedTask(const RecipeQuest& quest)
{
    QuestInstance* task = AddInstance(quest.id.c_str());
    task->SetFile(quest.image.c_str());
    task->SetTexts(quest.title.c_str(), quest.description.c_str());
    task->RebuildTexts();
    task->SetRecipe(quest.linkedRecipe);
    // The book's tasks pay the fixed experience it gives them; activation completes no award.
    task->SetPrepareAwards(false);
    task->GetAward().SetExperience(quest.setting);
    for (const RecipeQuest::Requirement& requirement : quest.requirements)
        task->AddRequirement(MakeRequirement(requirement));
    // Comes last because activation announces the task: its texts, recipe, award and requirements
    // must be in place by then.
    ActivateTask(task);
    return task;
}

bool QuestsManager::IsRecipeTaskActive(int32_t recipeIndex) const
{
    // A finished task may still be on the active list, so it is ruled out here and does not block
    // its recipe.
    for (const Ref<QuestInstance>& task : m_active)
        if (!task->IsFinished() && task->GetRecipe() == recipeIndex)
            return true;
    return false;
}

bool QuestsManager::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_tasks.size()));
    // The write stands before "&& ok" so that a failure does not skip the records that follow.
    for (const Ref<QuestInstance>& task : m_tasks)
        ok = task->SaveState(stream) && ok;
    // The lists are stored as names that ReadNameList looks up in m_tasks, so the task records
    // must come first in the stream.
    for (const std::vector<Ref<QuestInstance>>* list : {&m_active, &m_reserved})
    {
        ok = FileUtils::WriteInt(stream, static_cast<int32_t>(list->size())) && ok;
        for (const Ref<QuestInstance>& task : *list)
            ok = FileUtils::WriteString(stream, task->GetName()) && ok;
    }
    return ok;
}

bool QuestsManager::IsFileQuestName(const std::string& name) const
{
    const uint32_t hash = HashName(name);
    // The hash is a quick filter; the text comparison then rules out two names that merely share a
    // hash.
    for (const HashString& listed : m_names)
        if (listed.Hash() == hash && EqualsNoCase(listed.Text().c_str(), name))
            return true;
    return false;
}

// Loaded tasks are appended to m_tasks, while the active and reserved lists are replaced. A
// failure part of the way leaves the tasks read so far in the list.
bool QuestsManager::LoadState(IByteStream& stream)
{
    int32_t count = 0;
    // A task record is at least 35 bytes: flags, cell, award, requirement count and four strings.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 35))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<QuestInstance> task(new QuestInstance());
        if (!task->LoadState(stream))
            return false;
        // Tested only after the whole record is read, so that skipping a task leaves the stream at
        // the next one. Run-time tasks are not in the file and pass without the name check.
        if (task->IsCoreRead() && !IsFileQuestName(task->GetName()))
        {
            CoreServices::Log(CoreServices::kInfo,
                              "QuestsManager: the saved task '" + task->GetName() + "' is no longer a quest");
            continue;
        }
        m_tasks.push_back(task);
    }
    m_active.clear();
    if (!ReadNameList(stream, m_active))
        return false;
    m_reserved.clear();
    return ReadNameList(stream, m_reserved);
}

bool QuestsManager::ReadNameList(IByteStream& stream, std::vector<Ref<QuestInstance>>& list)
{
    int32_t count = 0;
    // Older records hold an 8-byte hash of the name instead of the name itself, which also changes
    // the least size of an entry given to CountFits.
    const bool names = FileUtils::GetLoadVersion() >= SaveVersion::kQuestListNames;
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, names ? 4 : 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        uint64_t key = 0;
        if (names ? !FileUtils::ReadString(stream, name) : !FileUtils::ReadRaw64(stream, key))
            return false;
        // An entry without a matching task, such as one that LoadState has just dropped, adds
        // nothing, so the list may end up shorter than the stored count.
        for (const Ref<QuestInstance>& task : m_tasks)
            if (names ? task->GetName() == name : HashNoCaseSdbm(task->GetName()) == key)
                list.push_back(task);
    }
    return true;
}
