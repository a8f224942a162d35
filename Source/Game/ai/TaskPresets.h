// The job-priority presets: the shipped presets of "data/task_presets.csv", the player's copies
// kept in "saves/presets.bin" in the user folder, and the current preset whose weights steer
// which kind of job a free dwarf is offered.
#pragma once

#include "Source/Game/ai/TaskPreset.h"

#include <cstdint>
#include <string>
#include <vector>

class IByteStream;

class TaskPresets
{
public:
    static constexpr const char* kDefaultsFile = "data/task_presets.csv";
    // Under the user folder.
    static constexpr const char* kUserFile = "saves/presets.bin";
    // The categories by index; the ninth entry is the reach weight, no category.
    static constexpr const char* kCategoryNames[TaskPreset::kWeightCount] = {
        "dig", "cut", "collect", "produce_weapon", "produce_other", "build", "cook", "other", "distance_to_target"};
    enum Category : int32_t
    {
        kDig = 0,
        kCut = 1,
        kCollectCategory = 2,
        kProduceWeapon = 3,
        kProduceOther = 4,
        kBuildCategory = 5,
        kCook = 6,
        kOther = 7,
        kDistanceToTarget = 8,
    };

    // Reads the shipped presets; the current preset starts as the first of them, or, when the
    // file defines none, as a preset without a name whose weights are all the default weight.
    TaskPresets();

    // Reads "data/task_presets.csv" into the shipped presets (empty when it is missing) and makes
    // the player's presets a copy of them. Lines are fields separated by ';'; the first line is a
    // header and empty lines are skipped. A line with a name in its first field starts a preset
    // (enabled when its second field is exactly "true"); any line of four or more fields whose
    // third field is exactly a category name sets that weight of the last preset started from its
    // fourth field (its leading number; 0 when it has none). The lines read other than written
    // are told once (DataFileReport), and a file that starts no preset is an error.
    void LoadDefaults();
    // Reads the player's file. True when it is missing (nothing changes); false at the first read
    // that fails, keeping what was read before it.
    bool Load();
    // The file's contents from a stream: the writer's version, the current preset's name (from
    // version 422 on), its weights, its unsaved byte and the weights of each player preset by
    // position. At most nine weights of a list are taken; player presets beyond the list read
    // nothing.
    bool Read(IByteStream& stream);
    // Writes the player's file (through its ".tmp", the old file kept as ".bak"), making the
    // saves folder when it is missing; false when it was not put in place or there is no user
    // folder.
    bool Save() const;
    bool Write(IByteStream& stream) const;
    // Empty when the engine knows no user folder.
    static std::string GetUserFilePath();

    // Stores the current preset into the player's preset of its name (clearing the unsaved flag).
    void StoreCurrent();
    // Brings back the shipped preset of the current name into the current preset and the player's
    // copy at its position.
    void ResetCurrent();
    // The current weight at a category index (0 to 8); 0 for any other index.
    float Weight(int32_t index) const;
    // True when a current category weight (not the reach weight) is exactly 0.
    bool HasZeroWeight() const;
    // The index of a category name (exact match); -1 for none.
    static int32_t CategoryIndex(const std::string& name);
    // The category of a job of the type with the resource to place and the block to remove, as
    // the current world defines them.
    static int32_t CategoryOf(uint32_t type, int32_t placeResource, int32_t removeBlock);
    // A category drawn from the list in proportion to the current weights (PickWeightedIndex);
    // -1 when none can be drawn.
    int32_t PickCategory(const std::vector<int32_t>& categories) const;

    const std::vector<TaskPreset>& GetDefaults() const { return m_defaults; }
    const std::vector<TaskPreset>& GetUser() const { return m_user; }
    // The priority panel edits the current preset's weights and flags.
    TaskPreset& GetCurrent() { return m_current; }
    const TaskPreset& GetCurrent() const { return m_current; }

    // A preset of the nine category names with every weight the default weight.
    static TaskPreset MakePreset(const std::string& name);

private:
    std::vector<TaskPreset> m_defaults;
    std::vector<TaskPreset> m_user;
    TaskPreset m_current;
};
