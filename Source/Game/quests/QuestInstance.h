// One quest task: a named goal with its texts, the requirements that count game events, its award
// and the flags of its life (waiting, active, finished), read from its "quest" element in two
// stages and kept in the world file.
#pragma once

#include "Source/Game/quests/Award.h"
#include "Source/Game/quests/QuestEventCode.h"
#include "Source/Game/quests/QuestRequire.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <string>
#include <vector>

class IByteStream;
class TiXmlElement;

class QuestInstance : public ReferenceCount
{
public:
    // Texts read and prepare awards on, every other flag off, no cell, no recipe.
    QuestInstance() = default;
    ~QuestInstance() override = default;

    // Reads the keys of the task's "quest" element: nothing once the texts were read; the core keys
    // (name, tech, require, awards) the first time; "activate_on_process" on every call; the texts
    // ("desc", "title", "file", "important") unless coreOnly. A null element reads as empty.
    void Parse(const TiXmlElement* element, bool coreOnly);
    // One game event: ignored while finished or held; an active task hands it to each requirement
    // not yet complete and finishes once all are met; a waiting task with activate-on-progress set
    // activates itself on the first requirement that moves.
    void OnEvent(QuestEventCode code, const engRequestParam& data);
    // Finishes the task: leaves the active list, queues the next automatic activation and the
    // quest-complete window, opens its recipe in the craft-tree mode.
    void Complete();
    // The display title and description from the raw texts ("%" keys with their arguments).
    void RebuildTexts();
    // The text of a string-table key as UTF-8; in the technology-tree modes the technology texts
    // are asked first.
    static std::string LocalizeKey(const std::string& key);

    // The task record; false when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads the record at the load version. False when the stream fails or a count, string or
    // record end does not fit into what remains; a requirement that fails to read is still kept
    // and the stream moved to its end; an unknown requirement kind is skipped by its end.
    bool LoadState(IByteStream& stream);

    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetFile() const { return m_file; }
    void SetFile(const std::string& file) { m_file = file; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetDesc() const { return m_desc; }
    // Set by the technology tree on its tasks; the display texts follow on RebuildTexts.
    void SetTexts(const std::string& title, const std::string& desc)
    {
        m_title = title;
        m_desc = desc;
    }
    const std::string& GetDisplayTitle() const { return m_displayTitle; }
    const std::string& GetDisplayDesc() const { return m_displayDesc; }
    Award& GetAward() { return m_award; }
    const Award& GetAward() const { return m_award; }
    const std::vector<Ref<QuestRequire>>& GetRequirements() const { return m_requirements; }
    void AddRequirement(const Ref<QuestRequire>& requirement)
    {
        if (requirement)
            m_requirements.push_back(requirement);
    }

    bool IsHeld() const { return m_held != 0; }
    void SetHeld(bool held) { m_held = held ? 1 : 0; }
    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }
    bool IsFinished() const { return m_finished != 0; }
    void SetFinished(bool finished) { m_finished = finished ? 1 : 0; }
    const vec2i& GetCompletionCell() const { return m_completionCell; }
    bool IsImportant() const { return m_important != 0; }
    bool IsAutoCandidate() const { return m_autoCandidate != 0; }
    bool AreTextsRead() const { return m_textsRead != 0; }
    void SetTextsRead(bool read) { m_textsRead = read ? 1 : 0; }
    bool IsCoreRead() const { return m_coreRead != 0; }
    bool HasDiscardMark() const { return m_discard != 0; }
    void SetDiscardMark(bool on) { m_discard = on ? 1 : 0; }
    bool PreparesAwards() const { return m_prepareAwards != 0; }
    // Cleared by the recipe book on its tasks, whose award is a fixed experience.
    void SetPrepareAwards(bool on) { m_prepareAwards = on ? 1 : 0; }
    int32_t GetRecipe() const { return m_recipe; }
    void SetRecipe(int32_t recipe) { m_recipe = recipe; }
    bool ActivatesOnProgress() const { return m_activateOnProgress != 0; }
    uint32_t GetTechHash() const { return m_techHash; }
    const std::vector<int32_t>& GetOwnRecipes() const { return m_ownRecipes; }
    const std::vector<int32_t>& GetUnlockedRecipes() const { return m_unlockedRecipes; }

    // The task's own display flag, read by the task-complete window for its buttons; not saved.
    bool HasDisplayFlag() const { return m_displayFlag != 0; }
    void SetDisplayFlag(bool on) { m_displayFlag = on ? 1 : 0; }
    // Set by the task-complete window once it showed the task; not saved.
    bool IsShown() const { return m_shown != 0; }
    void SetShown(bool shown) { m_shown = shown ? 1 : 0; }
    // Set by the diary once it showed the task: its "new" mark goes. Not saved yet: the task
    // record has no place for it.
    bool IsSeen() const { return m_seen != 0; }
    void SetSeen(bool seen) { m_seen = seen ? 1 : 0; }

private:
    bool SaveRequirements(IByteStream& stream) const;
    bool LoadRequirements(IByteStream& stream);

    std::string m_name;
    std::string m_file;
    std::string m_displayTitle;
    std::string m_displayDesc;
    std::string m_title;
    std::string m_desc;
    Award m_award;
    std::vector<Ref<QuestRequire>> m_requirements;
    uint8_t m_held = 0;
    uint8_t m_active = 0;
    uint8_t m_reserved = 0;
    uint8_t m_finished = 0;
    vec2i m_completionCell{0, 0};
    uint8_t m_important = 0;
    uint8_t m_autoCandidate = 0;
    uint8_t m_textsRead = 1;
    uint8_t m_coreRead = 0;
    uint8_t m_discard = 0;
    uint8_t m_prepareAwards = 1;
    int32_t m_recipe = -1;
    uint8_t m_activateOnProgress = 0;
    std::vector<int32_t> m_unlockedRecipes;
    std::vector<int32_t> m_ownRecipes;
    uint32_t m_techHash = 0;
    uint8_t m_displayFlag = 0;
    uint8_t m_shown = 0;
    uint8_t m_seen = 0;
};
