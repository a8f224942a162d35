// The altar shaman ("altar_shaman"): the creature that comes beside a god altar when it wakes and
// tells how long the god will take.
// Stand-in: a creature of its kind that reads the altar's "time_left" and keeps its dialog lines
// with the order and pauses of its talk; its walks, ritual, portal, magic, speech bubbles and own
// animations come with the creature species.
#pragma once

#include "Source/Game/creatures/Creature.h"

#include <string>
#include <string_view>
#include <vector>

class AltarShaman : public Creature
{
public:
    AltarShaman(const String& kindName, int32_t flag) : Creature(kindName) { (void)flag; }

    // The seconds until the god's visit, as the world's first god altar answers them; -1 without
    // an altar.
    float GetTimeLeft() const;

    // ---- Talk ----
    static constexpr const char* kDialogFile = "data/shaman_dialogs.txt";
    // Lines said in a row before a pause, the pause, the silence after the last line and the
    // silence after a hit or the ritual (seconds).
    static constexpr int32_t kLinesInARow = 5;
    static constexpr float kTalkPause = 20.0f;
    static constexpr float kAllSaid = 3600.0f;
    static constexpr float kQuiet = 300.0f;
    // One key per line, each trimmed of spaces (not of other white space) at both ends; blank
    // lines are kept as empty keys; carriage returns are dropped.
    static std::vector<std::string> ParseDialogKeys(std::string_view text);
    // The creature's parameters, then the dialog keys read again from kDialogFile; a missing
    // file leaves no keys.
    TiXmlElement* LoadParams() override;
    // The talk timer runs down.
    void Update(float dt) override;
    // A talk step once the cool-down is over: after five lines in a row a 20 s pause (false), else
    // the next line is said (true).
    bool Talk();
    // Says the line at the index and moves on; after the last line 3600 s of silence and the
    // index back to 0. False when the index is outside the keys.
    bool SayNextLine();
    const std::vector<std::string>& GetDialogKeys() const { return m_dialogKeys; }
    void SetDialogKeys(std::vector<std::string> keys) { m_dialogKeys = std::move(keys); }
    int32_t GetDialogIndex() const { return m_dialogIndex; }
    float GetTalkCooldown() const { return m_talkCooldown; }
    void SetTalkCooldown(float seconds) { m_talkCooldown = seconds; }
    // The key said last; empty before the first line.
    const std::string& GetLastLine() const { return m_lastLine; }

private:
    std::vector<std::string> m_dialogKeys;
    int32_t m_dialogIndex = 0;
    float m_talkCooldown = 5.0f;
    int32_t m_linesInARow = 0;
    std::string m_lastLine;
};
