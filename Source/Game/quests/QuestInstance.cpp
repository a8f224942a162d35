// A quest task.
#include "Source/Game/quests/QuestInstance.h"

#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/quests/QuestRecordVersions.h"
#include "Source/Game/quests/QuestsHost.h"
#include "Source/Game/quests/QuestsManager.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/TextFormat.h"
#include "core/Utf8.h"
#include "core/XmlParam.h"
#include "framework/engLocal.h"
#include "framework/engXml.h"

#include <string_view>

namespace
{
// Seconds from a completion to the next automatic activation, and to the quest-complete window.
constexpr float kActivateNextDelay = 5.0f;
constexpr float kCompleteWindowDelay = 1.5f;

// A missing node, a missing attribute and an empty one all give the empty string, so callers
// cannot tell them apart.
std::string Attribute(const engXmlNode& node, const char* name)
{
    const char* text = node.IsValid() ? node.GetAttributeText(name) : nullptr;
    return text ? std::string(text) : std::string();
}

// Only the space character is cut; tabs and line breaks stay. Text made of spaces alone becomes
// empty.
std::string TrimSpaces(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TechText(const std::string& key)
{
    std::string text;
    QuestsHost::Get().TechText(HashName(key), text);
    return text;
}

} // namespace

// In tech tree mode the host's tech text is tried first, and the language table answers when the
// host has none.
std::string QuestInstance::LocalizeKey(const std::string& key)
{
    if (Reciper::IsTechTreeMode())
    {
        std::string text;
        if (QuestsHost::Get().TechText(HashName(key), text))
            return text;
    }
    return WideToUtf8(engLocal::Instance()->Localize(key)).c_str();
}

// Reads the task in two steps: the core (name, requirements, awards) and, unless coreOnly is set,
// the texts. Each step is done once, so a task can be read with coreOnly first and completed by a
// later call.
void QuestInstance::Parse(const TiXmlElement* element, bool coreOnly)
{
    if (m_textsRead)
        return;
    const engXmlNode node(element);
    // Without this guard the later call for the texts would append the requirements a second time.
    if (!m_coreRead)
    {
        m_name = Attribute(node, "name");
        m_autoCandidate = 1;
        m_techHash = HashName(Attribute(node, "tech"));
        if (node.IsValid())
        {
            const engXmlNode require = node.GetChild("require");
            for (engXmlNode child = require.IsValid() ? require.GetFirstChild() : engXmlNode(); child.IsValid();
                 child = child.GetNext())
            {
                const char* kind = child.GetName();
                // A kind that Create does not know gives null and is left out, so the task goes on
                // without that requirement.
                Ref<QuestRequire> made = QuestRequire::Create(HashName(kind ? kind : ""));
                if (!made)
                    continue;
                made->Load(child);
                m_requirements.push_back(made);
            }
        }
        m_award.Load(node.IsValid() ? node.GetChild("awards").Element() : nullptr);
        m_coreRead = 1;
    }
    // SaveState does not write this flag, so a loaded task whose texts are still unread gets it
    // back here.
    m_activateOnProgress = XmlParam::GetBool(element, "activate_on_process", false) ? 1 : 0;
    if (coreOnly)
        return;
    m_textsRead = 1;
    m_desc = TrimSpaces(Attribute(node, "desc"));
    m_title = TrimSpaces(Attribute(node, "title"));
    m_file = Attribute(node, "file");
    m_important = XmlParam::GetBool(element, "important", true) ? 1 : 0;
    RebuildTexts();
}

// Makes the displayed texts from the raw ones, which stay unchanged, so it can be run again at any
// time. Parse and LoadState call it after filling the raw texts.
void QuestInstance::RebuildTexts()
{
    // A title starting with % is a key followed by arguments, separated by commas: "%key,#tech,5"
    // gives the text of key with the tech text of "tech" and then "5" put in.
    if (!m_title.empty() && m_title[0] == '%')
    {
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;)
        {
            const size_t comma = m_title.find(',', start);
            parts.push_back(m_title.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        std::string text = LocalizeKey(parts[0].substr(1));
        for (size_t i = 1; i < parts.size(); ++i)
        {
            // The first character chooses the argument's source: # a tech text, % a localized key,
            // anything else the part itself. The order matters, as each part is put into the text
            // left by the one before.
            const std::string& part = parts[i];
            if (!part.empty() && part[0] == '#')
                ReplaceArg(text, TechText(part.substr(1)));
            else if (!part.empty() && part[0] == '%')
                ReplaceArg(text, LocalizeKey(part.substr(1)));
            else
                ReplaceArg(text, part);
        }
        m_displayTitle = text;
    }
    else
        m_displayTitle = m_title;
    // The description takes no arguments: all that follows the % is one key, commas included.
    if (!m_desc.empty() && m_desc[0] == '%')
        m_displayDesc = LocalizeKey(m_desc.substr(1));
    else
        m_displayDesc = m_desc;
}

void QuestInstance::OnEvent(QuestEventCode code, const engRequestParam& data)
{
    if (m_finished || m_held)
        return;
    if (m_active)
    {
        // A task without requirements starts as not met, so no event completes it.
        bool allMet = !m_requirements.empty();
        for (const Ref<QuestRequire>& requirement : m_requirements)
        {
            if (requirement->IsComplete())
                continue;
            // The loop does not stop at an unmet requirement, because the ones after it must count
            // this event too.
            if (!requirement->OnEvent(code, data))
                allMet = false;
        }
        if (!allMet)
            return;
        // The second value of such an event is the cell. When it is missing or is no cell, the
        // completion cell keeps its earlier value.
        if (IsPositionalQuestEvent(code))
        {
            std::vector<engRequestParam> values;
            vec2i cell;
            if (data.GetChildren(values) && values.size() >= 2 && values[1].ToCell(cell))
                m_completionCell = cell;
        }
        Complete();
        return;
    }
    if (!m_activateOnProgress)
        return;
    // A waiting task that may start by progress offers the event to its requirements in turn. The
    // first one found with progress activates the task and ends the walk, so the requirements
    // after it do not get this event.
    for (const Ref<QuestRequire>& requirement : m_requirements)
    {
        requirement->OnEvent(code, data);
        if (requirement->IsComplete() || requirement->GetProgress() > 0)
        {
            // Kept alive through the activation, which may hand it to other lists only.
            Ref<QuestInstance> self(this);
            if (QuestsManager* quests = QuestsManager::InstanceIfExists())
                quests->ActivateTask(this);
            return;
        }
    }
}

void QuestInstance::Complete()
{
    // The lists and notifications below may drop the last other reference.
    Ref<QuestInstance> self(this);
    // Set before the calls below, so that an event they raise finds the task finished and OnEvent
    // ignores it.
    m_finished = 1;
    m_discard = 0;
    QuestsManager* quests = QuestsManager::InstanceIfExists();
    if (quests)
    {
        quests->ParseTexts(this);
        quests->RemoveActive(this);
        // An equal activation still in the queue is replaced, so its delay starts again from this
        // completion.
        NotifyManager::Instance()->Add(
            Ref<INotify>(new Notify<QuestsManager>(quests, &QuestsManager::ActivateNext, kActivateNextDelay)), true);
    }
    // The recipe step belongs to the craft tree mode only; -1 means that the task has no recipe.
    if (Reciper::Services().GetTechMode() == RecipeServices::kCraftTree && m_recipe != -1)
    {
        m_ownRecipes.push_back(m_recipe);
        if (Reciper* book = Reciper::InstanceIfExists())
            book->CompleteVoduvTreeStep(m_recipe, m_unlockedRecipes);
    }
    QuestsHost::Get().PostTaskComplete(this, kCompleteWindowDelay);
    QuestsHost::Get().RefreshTaskIndicator();
    QuestsHost::Get().StartTutorialOnTaskCompleted(m_name);
}

bool QuestInstance::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteRaw8(stream, m_held);
    ok = FileUtils::WriteInt(stream, m_completionCell.x) && ok;
    ok = FileUtils::WriteInt(stream, m_completionCell.y) && ok;
    for (uint8_t flag :
         {m_active, m_finished, m_reserved, m_autoCandidate, m_textsRead, m_coreRead, m_discard, m_prepareAwards})
        ok = FileUtils::WriteRaw8(stream, flag) && ok;
    // The recipe is stored by the hash of its name and not by its index, so it is found again even
    // when the recipes are numbered differently at loading. 0 stands for no recipe.
    const uint32_t recipeHash = m_recipe == -1 ? 0u : Reciper::GetRecipeName(m_recipe).Hash();
    ok = FileUtils::WriteRaw64(stream, recipeHash) && ok;
    ok = m_award.SaveState(stream) && ok;
    ok = SaveRequirements(stream) && ok;
    for (const std::string* text : {&m_name, &m_desc, &m_file, &m_title})
        ok = FileUtils::WriteString(stream, *text) && ok;
    return FileUtils::WriteRaw32(stream, m_techHash) && ok;
}

bool QuestInstance::SaveRequirements(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_requirements.size()));
    for (const Ref<QuestRequire>& requirement : m_requirements)
    {
        // Each requirement is a record that begins with its end position, filled in once its data
        // is written. This lets LoadRequirements step over a record it cannot read.
        const int end = FileUtils::BeginRecord(stream);
        ok = end >= 0 && ok;
        ok = requirement->WriteKind(stream) && ok;
        ok = requirement->SaveState(stream) && ok;
        FileUtils::PatchInt(stream, end);
    }
    return ok;
}

bool QuestInstance::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (!FileUtils::ReadRaw8(stream, m_held) || !FileUtils::ReadInt(stream, m_completionCell.x) ||
        !FileUtils::ReadInt(stream, m_completionCell.y) || !FileUtils::ReadRaw8(stream, m_active) ||
        !FileUtils::ReadRaw8(stream, m_finished) || !FileUtils::ReadRaw8(stream, m_reserved))
        return false;
    // A file older than these flags has neither them nor the recipe, and the fields keep their
    // values.
    if (version >= SaveVersion::kQuestTaskFlags)
    {
        for (uint8_t* flag : {&m_autoCandidate, &m_textsRead, &m_coreRead, &m_discard, &m_prepareAwards})
            if (!FileUtils::ReadRaw8(stream, *flag))
                return false;
        // Files before the recipe keys hold the index itself.
        if (version < SaveVersion::kQuestRecipeKeys)
        {
            int32_t index = -1;
            if (!FileUtils::ReadInt(stream, index))
                return false;
            m_recipe = index;
        }
        else
        {
            uint64_t key = 0;
            if (!FileUtils::ReadRaw64(stream, key))
                return false;
            // A key that matches no recipe ends as -1, the same as no recipe at all.
            const Recipe* recipe = key == 0 ? nullptr : Reciper::FindRecipeByName(static_cast<uint32_t>(key));
            m_recipe = recipe ? recipe->index : -1;
        }
    }
    if (!m_award.LoadState(stream) || !LoadRequirements(stream))
        return false;
    for (std::string* text : {&m_name, &m_desc, &m_file, &m_title})
        if (!FileUtils::ReadString(stream, *text))
            return false;
    if (version >= SaveVersion::kQuestTechHash && !FileUtils::ReadRaw32(stream, m_techHash))
        return false;
    // The displayed texts are not in the record and have to be made from the raw ones just read.
    RebuildTexts();
    return true;
}

// Adds to m_requirements without clearing it, so the task must have none when it is loaded.
bool QuestInstance::LoadRequirements(IByteStream& stream)
{
    int32_t count = 0;
    // Each record holds at least its end position and its kind.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 8))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int end = 0;
        int32_t kind = 0;
        // An end that lies before the current position is refused, as skipping to it would go back
        // in the stream.
        if (!FileUtils::ReadRecordEnd(stream, end) || !FileUtils::ReadInt(stream, kind) || end < stream.Tell())
            return false;
        Ref<QuestRequire> requirement = QuestRequire::Create(static_cast<uint32_t>(kind));
        // A requirement counts as read whole only when it stops exactly at the end of its record.
        if (requirement && requirement->LoadState(stream) && stream.Tell() == end)
        {
            m_requirements.push_back(requirement);
            continue;
        }
        // One that failed or stopped elsewhere is kept with what it has read, while an unknown
        // kind is dropped. Either way the stream moves to the record's end, so the next record is
        // read from its true start.
        if (requirement)
            m_requirements.push_back(requirement);
        if (!FileUtils::SkipToRecordEnd(stream, end))
            return false;
    }
    return true;
}
