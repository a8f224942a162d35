// The altar shaman ("altar_shaman"): a harmless visitor that lives beside the god altar that
// called it. Its task queue plans its day every half second: walks about the altar and back to
// it, talk in speech bubbles from the dialog file, the ritual beside the altar when the god is
// about to come, the portal home when it strays; hit, it runs off at double speed or answers with
// magic (a rain of fireballs or summoned monsters).
#pragma once

#include "Source/Game/ai/AI_TaskManagerV2.h"
#include "Source/Game/creatures/Monster.h"

#include <string>
#include <string_view>
#include <vector>

class AltarShaman : public Monster, public AI_TaskManagerV2
{
public:
    static constexpr int32_t kTypeShaman = 3105;
    static constexpr const char* kAi = "altar_shaman";
    // Activities and movement states of its script.
    static constexpr int32_t kActivityWalk = 39;
    static constexpr int32_t kStateTalking = 27;
    // The effect of its portal, its casts and its summons.
    static constexpr const char* kPortalEffect = "portal_small";
    // The visual events the peers are told: the shaman going into its portal, and the shaman or a
    // summoned creature coming out of one.
    static constexpr int32_t kNetEventPortalIn = 1;
    static constexpr int32_t kNetEventPortalOut = 2;
    // The template of its fireballs.
    static constexpr const char* kFireTemplate = "shaman_fire";

    AltarShaman(const String& kindName, World* world = nullptr);

    int32_t GetType() const override { return kTypeShaman; }
    int32_t GetHostility() const override { return kNeutral; }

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
    // How long a line stays on screen.
    static constexpr float kLineSeconds = 6.0f;
    // One key per line, each trimmed of spaces (not of other white space) at both ends; blank
    // lines are kept as empty keys; carriage returns are dropped.
    static std::vector<std::string> ParseDialogKeys(std::string_view text);
    // The creature's parameters, then the dialog keys read again from kDialogFile; a missing
    // file leaves no keys.
    TiXmlElement* LoadParams() override;
    // The monster's step, the task queue, the timers, the altar found once and the bubble kept
    // over the shaman.
    void Update(float dt) override;
    // The talk step of its script once the cool-down is over: after five lines in a row a 20 s
    // pause (false); else the talking state and, queued, the next line, 6 s and the idle state.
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
    // A peer said a line: the shaman says its own next one without telling the peers again.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override;

    // ---- Its script ----
    // The plan of the day, run by the queue while it is empty.
    void Think() override;
    // "destroy" (a cell), "b_portal", "e_portal", "magic" and "dialog"; other names do nothing.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // The hit; then the ritual ends, and the shaman runs off or casts (below).
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // Double speed while running off or escaping a cell.
    float GetSpeedFactor() const override;
    // Walking or climbing on the ground, a cell ahead that must go is blasted instead of the step:
    // the second path cell first when both steps ahead climb straight up, then the next one.
    void UpdateMovement() override;
    // A block it may blast: one that paths pass ("path_permeable"), or a colony-built block in its
    // way (the world blocks the step or its pass rules refuse it) that is no staging.
    bool MustBlastCell(const vec2i& cell) const;
    // The blast: the shaman casts (activity and state 25), and after 1.3 s the cell is destroyed
    // and flooded and the shaman goes on with what it did.
    void BlastBlock(const vec2i& cell);
    // With the flag, a block that paths pass counts as open, and so does a colony-built block not
    // yet explored (the shaman blasts them on the way).
    bool IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const override;
    // The creature's record; afterwards it stands idle and finds its altar again.
    bool LoadState(IByteStream& stream) override;

    // The magic attack: fireballs with a chance of 0.4, summons otherwise, both stronger the more
    // hurt it is (1 at full health, up to 4).
    void CastMagic();
    int32_t MagicStrength() const;
    // The rain: count fireballs from up to 35 rows above onto the ground near the shaman; the
    // number launched. Summons: count monsters on the standable cells nearest to it; the number
    // made.
    int32_t RainFireballs(int32_t count);
    int32_t Summon(int32_t count);

    const vec2i& GetAltarCell() const { return m_altarCell; }
    uint64_t GetAltarId() const { return m_altarId; }
    bool IsInRitual() const { return m_ritual; }
    float GetMagicCountdown() const { return m_magicCountdown; }
    void SetMagicCountdown(float seconds) { m_magicCountdown = seconds; }
    float GetVisitTimer() const { return m_visitTimer; }
    void SetVisitTimer(float seconds) { m_visitTimer = seconds; }

private:
    void GoHome();
    void PlayPortal(const vec2f& at) const;

    uint64_t m_altarId = 0;
    vec2i m_altarCell{0, 0};
    float m_magicCountdown = 0.0f;
    float m_visitTimer = 0.0f;
    std::vector<std::string> m_dialogKeys;
    int32_t m_dialogIndex = 0;
    float m_talkCooldown = 5.0f;
    int32_t m_linesInARow = 0;
    int32_t m_hintId = -1;
    bool m_ritual = false;
    // Set while a peer's line is replayed, so that it is not sent back.
    bool m_replaying = false;
    std::string m_lastLine;
};
