// The colony's experience level and experience. Game events reported by name become experience
// through the rules of "data/exp.xml", counted goals of the same file pay a bonus once, and the
// experience total moves the colony up through the levels of "data/char_levels.txt". Each level
// gained opens technologies and recipes, raises the mana, unlocks achievements and opens the
// level-up window; the HUD's level view and experience bar follow every change.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class IByteStream;
class engXml;

// What the colony's levels ask of the folders above the dwarves: the running game installs a host;
// without one those requests are dropped.
class ICharLevelsHost
{
public:
    // An on-screen message line.
    virtual void AddMessage(const std::string& text) = 0;
    virtual void ShowTutorial(const char* entry) = 0;
    // The running game after one or more levels were gained: the player's maximum mana for the
    // level, the monster waves when the level has reached the description's wave level (not on a
    // client of the second network layer), and the mana topped up.
    virtual void OnLevelsGained(int32_t level) = 0;
    // True while another window holds the game's dialog slot.
    virtual bool IsDialogShown() const = 0;
    // Opens the level-up window for the colony's new level.
    virtual void OpenLevelUpWindow(int32_t level) = 0;

    static void Set(ICharLevelsHost* host) { s_host = host; }
    static ICharLevelsHost* Get() { return s_host; }

protected:
    ~ICharLevelsHost() = default;

private:
    static inline ICharLevelsHost* s_host = nullptr;
};

class CharLevels : public IInstance<CharLevels>
{
public:
    static constexpr const char* kLevelsFile = "data/char_levels.txt";
    static constexpr const char* kRulesFile = "data/exp.xml";
    // The network message that carries the level and the experience to the server.
    static constexpr uint8_t kNetMessage = 85;
    static constexpr size_t kNetMessageBytes = 9;
    static constexpr int32_t kHardcoreLevel = 12;
    static constexpr int32_t kHeadOfClanLevel = 14;

    // One line of the levels file: row i belongs to level i.
    struct LevelRow
    {
        int32_t first = 0;
        // The experience total at which level i ends.
        int32_t threshold = 0;
        // The experience multiplier while the colony is at level i + 1.
        int32_t multiplier = 0;
    };
    struct ExperienceRule
    {
        std::string command;
        // Experience the first time the command occurs, and every later time.
        int32_t first = 0;
        int32_t value = 0;
        bool firstTime = true;
    };
    // A counted goal: pays bonus once, when counter reaches count.
    struct AchievementRule
    {
        std::string command;
        int32_t bonus = 0;
        int32_t count = 0;
        int32_t counter = 0;
        bool done = false;
    };

    // Level 1, no experience; reads both files and listens to "FiveSecondsTicker".
    CharLevels();
    ~CharLevels() override;

    // Empties the tables and reads both files again. A missing file leaves its table empty.
    void Load();
    // The rows of the levels file's text: each line split at spaces, the leading decimal digits
    // of its first three parts; a number missing from a line keeps the previous line's (0 on the
    // first line). Every line gives a row, an empty one too. The lines whose parts are not whole
    // numbers are told once under the file's name, and a text without any number is an error.
    static std::vector<LevelRow> ParseLevelRows(std::string_view text, std::string_view file = kLevelsFile);
    // The rules of a parsed rules document: "experience/exp" and its siblings, then
    // "achievements/achi" and its siblings.
    static void ParseRules(engXml& document, std::vector<ExperienceRule>& rules,
                           std::vector<AchievementRule>& achievements);

    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }
    int32_t GetExperience() const { return m_experience; }
    void SetExperience(int32_t experience) { m_experience = experience; }
    bool IsDirty() const { return m_dirty; }

    // Experience for a reported event: the command's rule (first time or later) times the
    // current level's multiplier and factor, plus the bonus of every counted goal that the event
    // completes; value -1 counts for every goal, another value only when it reaches the goal's
    // count. A client of the second network layer gets nothing for kills.
    void AddExperience(const std::string& command, int32_t value, float factor);
    // Adds experience points (none on a biome level; halved, at least 1, on a client of the second
    // network layer), raises the level over every threshold reached with each level's steps, and
    // refreshes the HUD.
    void AddPoints(int32_t points);
    // Level 1, no experience, every first-time flag set and every goal counter at 0; the HUD.
    void Reset();
    // Shows the level on the HUD and sets the experience bar.
    void RefreshHud();
    // The experience bar: (experience, the experience at which the level ends, the width of the
    // level); see the .cpp for the ends of the table.
    struct Bar
    {
        int32_t experience = 0;
        int32_t end = 0;
        int32_t span = 0;
    };
    Bar GetBar() const;

    // Once every five seconds: a change is sent to the server by a client of the second network
    // layer (message 85).
    void OnFiveSecondsTick();
    // Message 85: the byte 85, level and experience as little-endian int32.
    std::vector<uint8_t> MakeNetMessage() const;
    // A received message 85: the level and experience are taken when the message has its length,
    // the level lies between 1 and the number of rows + 1 (any level while no rows are loaded) and
    // the experience is not negative. False when refused.
    bool ApplyNetMessage(const uint8_t* bytes, size_t size);
    // Message 86: another machine's colony reached the level; the level-up reaction runs for it
    // here (the technologies the level explores, the tutorial of level 2, the achievements, the
    // HUD's level and the level-up window). False, nothing done, for a level outside 2 to the
    // number of rows + 1 (any level above 1 while no rows are loaded).
    bool OnLevelUp(int32_t level);

    // The saved record: level, experience, the experience rules' first-time flags (count first),
    // the achievement rules' done flags and counters (count first), the end marker 0x7FFFFFFF.
    // False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads the record. The counts stored in the save are used: entries that match loaded rules
    // are applied, the rest skipped; a count that does not fit in what remains refuses the record
    // and nothing is changed. Then the HUD.
    bool LoadState(IByteStream& stream);

    const std::vector<LevelRow>& GetRows() const { return m_rows; }
    std::vector<LevelRow>& GetRows() { return m_rows; }
    std::vector<ExperienceRule>& GetRules() { return m_rules; }
    std::vector<AchievementRule>& GetAchievements() { return m_achievements; }
    // The window the level-up timer is waiting to open: 0 none.
    int32_t GetPendingLevelUpWindow() const { return m_pendingWindow; }
    // The tick of the level-up timer ("levelUp_d", every second): opens the level-up window when
    // no other window holds the dialog slot and the level is no biome level, and stops; otherwise
    // it waits for the next tick.
    void OnLevelUpTimer();

private:
    void LevelGained(int32_t level);
    // The level-up window waits for its timer's tick.
    void QueueLevelUpWindow(int32_t level);

    int32_t m_level = 1;
    int32_t m_experience = 0;
    std::vector<LevelRow> m_rows;
    std::vector<ExperienceRule> m_rules;
    std::vector<AchievementRule> m_achievements;
    bool m_dirty = false;
    // Set while a change received from a peer is applied (the local-action flag is clear).
    bool m_applyingPeer = false;
    int32_t m_pendingWindow = 0;
};
