// The skill definitions of "data/skills.xml" and a dwarf's skill list with its saved record.
#pragma once

#include "core/Properties.h"
#include "core/ProtectedFloat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IByteStream;

// One "skill" element of the definition file. Definitions are read once and live for the run:
// skill entries point at them.
struct SkillDefinition
{
    // Flags say which skill ids the definition answers to; keyed values are its parameters.
    Properties properties;
    // The key by which saves, professions, heroes, the network and new dwarves name the skill.
    std::string name;
    // Shown to the player.
    std::u16string title;
    // The key of the first value record of the properties; kNoId when they hold none.
    int32_t id = -1;
};

// One skill of a dwarf.
struct SkillEntry
{
    // Not owned; a definition of the global list.
    const SkillDefinition* definition = nullptr;
    ProtectedFloat value;
    // What the next book or lesson adds; 0 means unset.
    ProtectedFloat step;
};

class Skills
{
public:
    static constexpr const char* kFile = "data/skills.xml";
    // The id of a definition whose properties hold no value record; no skill id is negative, so
    // the checks that compare ids never match it.
    static constexpr int32_t kNoId = -1;
    // The most skills a dwarf takes.
    static constexpr int32_t kDwarfMaximum = 3;
    // The skill value that counts as mastered, and the base of the cap.
    static constexpr float kMastered = 100.0f;

    explicit Skills(int32_t maximum) : m_maximum(maximum) {}
    virtual ~Skills() = default;
    Skills(const Skills&) = default;
    Skills& operator=(const Skills&) = default;

    // The record: the entry count, then per entry the value and step (floats) and the
    // definition's name. False when a write failed.
    virtual bool SaveState(IByteStream& stream) const;
    // Empties the list and reads the record at the load version. From the version that stores
    // names, each entry names its definition; before it, each holds the case-insensitive sdbm
    // hash of the name (8 bytes, or 4 before 8-byte ids), and the hash of the old misspelt
    // "minner" stands for "miner". An entry whose definition is unknown is dropped and reading
    // goes on. The maximum is not applied, so a list may load with more entries. A count below 1
    // is an empty list; a count whose entries cannot fit into what remains of the stream, or a
    // failed read, gives false (the entries read so far stay).
    virtual bool LoadState(IByteStream& stream);

    // ---- The definitions: one list for the program, filled on first use ----
    // Empties the list and reads the file: the first "skill" element below the root "skills"
    // and every element after it, whatever its name, one definition each, also for empty or
    // repeated names. A file that cannot be read leaves the list empty. Definitions read before
    // stay alive for the entries that point at them.
    static void LoadDefinitions();
    // Loads them when the list is empty.
    static void EnsureDefinitions();
    // After a change of language: when the list is not empty, reads the file again and gives the
    // first definition of each element's "name" that element's "title".
    static void ReloadTitles();
    // The first definition of exactly that name (no loading), or null.
    static const SkillDefinition* FindDefinition(const std::string& name);
    static const std::vector<std::unique_ptr<SkillDefinition>>& GetDefinitions();
    // 100 plus the colony's "library_skill" bonus on the blackboard (0 without one).
    static float GetCap();

    // ---- The list ----
    // The one rule that adds or raises a skill. With an entry below the cap: the step becomes
    // the amount when it is unset or larger, then ceil(step * 0.9); the value grows by the step,
    // held at the cap; true. With an entry at or above the cap: the value is set to the cap;
    // false. Without an entry: a new entry of the named definition (value and step = amount)
    // when there is room and the definition exists; else false.
    bool Improve(const std::string& name, SkillEntry* entry, float amount);
    // Improve on the first entry of the name.
    bool AddOrImproveByName(const std::string& name, float amount);
    // By the djb2 name hash a peer sends: false while no definitions are loaded (it never loads
    // them) and when no definition has the hash; otherwise Improve on the first entry of that
    // definition's name, and true whatever Improve answered.
    bool AddOrImproveByHash(int32_t hash, float amount);
    // By skill id: false for an id outside the property numbers and when no definition has its
    // flag; otherwise Improve's answer for the first such definition's name and the first entry
    // whose definition has the flag.
    bool AddOrImproveByFlag(int32_t id, float amount);
    // The first entry whose definition has the flag; null when none.
    SkillEntry* FindByFlag(int32_t id);
    const SkillEntry* FindByFlag(int32_t id) const;
    // The first non-zero keyed value id of the entries' definitions, in entry order; 0 when none.
    float GetParam(int32_t id) const;
    // Drops every entry (monks, heroes, a peer's skill message, an elixir of forgetting).
    void Clear() { m_entries.clear(); }

    int32_t GetMaximum() const { return m_maximum; }
    const std::vector<SkillEntry>& GetEntries() const { return m_entries; }
    std::vector<SkillEntry>& GetEntries() { return m_entries; }

private:
    int32_t m_maximum;
    std::vector<SkillEntry> m_entries;
};
