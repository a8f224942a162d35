// The sheep: a grazing animal that looks for grass, walks slowly over it and stops to graze, roams
// otherwise, and grows its wool in stages over time, each stage with its own skin, until the
// dwarves shear it. The stage follows the host over the network and is saved with the sheep.
#pragma once

#include "Source/Game/ai/PathSheepGoGrass.h"
#include "Source/Game/ai/PathSheepWalkOnGrass.h"
#include "Source/Game/creatures/Animal.h"

#include <array>

class PathMaker;

class Sheep : public Animal
{
public:
    static constexpr int32_t kTypeSheep = 0x4C05;
    // The movement state in which the sheep plans its next walk.
    static constexpr int32_t kStatePlanWalk = 40;
    // The name of the skin-change animation in the shared table (slot 40 when no other species
    // numbered a name first).
    static constexpr const char* kChangeSkinName = "change_skin";
    // The wool of a sheep killed before its last stage: at most this many per drop entry.
    static constexpr int32_t kUnripeWoolCap = 50;
    // The period of the grazing dice while walking on grass (one chance in ten each time).
    static constexpr float kGrazeCheckPeriod = 0.5f;
    // Seconds of roaming before the sheep looks for grass again.
    static constexpr float kRoamTime = 10.0f;
    // The slow walk over grass.
    static constexpr float kGrassWalkFactor = 0.3f;

    enum Mode : int32_t
    {
        kModeStart = 0,
        kModeSeekGrass = 1,
        kModeWalkOnGrass = 2,
        kModeRoam = 3,
        kModeGraze = 4,
        kModeChangeSkin = 5,
    };

    Sheep(World* world, const String& kindName);

    // The animal's keys, then "params/grazing" (2 s), "params/growing_time" (100 s, drawn between
    // 80% and 120% of it for each sheep), "params/growing_stage_max" (0) and the three stage skins
    // "skins/stage1" to "skins/stage3" ("default"); the current stage's skin goes on and the stage
    // clock starts. The definition's "change_skin" animation fills slot 40.
    TiXmlElement* LoadParams() override;
    // The network stage, the walks and grazing by mode, the animal's frame, the growth (shown
    // through the skin-change animation while on screen) and the stage's skin.
    void Update(float dt) override;
    // The base's factor, slowed to 30% while walking on grass.
    float GetSpeedFactor() const override;
    // A sheep killed before its last stage gives at most 50 wool per drop entry.
    void Die() override;
    // The frame of a peer's copy: the network stage and its skin.
    void PlayStepEffect(float dt) override;
    // Stops grazing and flees the attacker as an animal does.
    void ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind) override;
    // "NET_PARAM_GROWING_STAGE": an integer from 0 to the last stage becomes the stage; other
    // values are ignored.
    void OnNetParamReceived(uint32_t nameHash, const NetParamValue& value) override;

    // The stage (32-bit) and the stage clock (float), then the creature's record.
    void SaveState(IByteStream& stream) override;
    // The stage in files above 190, the stage clock above 196 (neither in this project's files
    // written before the sheep had its record); then the skin and the creature's record.
    bool LoadState(IByteStream& stream) override;

    // The wool grows one stage per growing time since the stage clock, up to the last stage; a
    // partial stage carries over. A growing time of 0 or less (or not a number) leaves the wool.
    void UpdateGrowth();
    // Puts the skin of the stage on every skeleton (the third for any stage above 2).
    void ApplyStageSkin();
    // Shearing sets 0 and restarts the stage clock.
    void SetGrowingStage(int32_t stage);
    // Starts the walk search of the mode; nothing while a search of its own is pending.
    void PlanWalk();

    int32_t GetGrowingStage() const { return m_stage; }
    int32_t GetMaxStage() const { return m_maxStage; }
    int32_t GetShownStage() const { return m_shownStage; }
    float GetGrowingTime() const { return m_growingTime; }
    float GetStageTime() const { return m_stageTime; }
    float GetGrazingDuration() const { return m_grazingDuration; }
    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetDirection() const { return m_direction; }
    void SetDirection(int32_t direction) { m_direction = direction; }
    bool GetLastPathResult() const { return m_lastPathResult; }
    int32_t GetChangeSkinAnimation() const { return m_animChangeSkin; }
    const std::array<String, 3>& GetStageSkins() const { return m_skins; }
    // The skin name of a stage.
    const String& StageSkin(int32_t stage) const;
    // The dwarves' orders set the chance (0 to 1) that the next roaming walk goes home.
    float GetHomeChance() const { return m_homeChance; }
    void SetHomeChance(float chance) { m_homeChance = chance; }
    // The kind may be cut and the wool is at its last stage.
    bool CanBeShorn() const { return CanBeCut() && m_stage == m_maxStage; }

    // The completions of the three walk searches.
    void OnGrassPathFound(bool found);
    void OnGrassWalkFound();
    void OnWalkFound();

private:
    void RequestWalk(PathMaker* maker, void (*done)(Sheep*, bool));
    // The sheep's search of the kind for its next walk, made the first time and renewed after: a
    // new one while the last is still held elsewhere (a request not let go yet).
    template <class Search, class... Settings>
    Search* NextSearch(Ref<Search>& kept, Settings... settings);
    // An empty path for the next walk that nothing else holds (the walk under way keeps its own).
    PathContainer* NextWalkPath();
    void UpdateModes(float dt);
    void UpdateChangeSkin();
    // Whether the path (if any) holds more than the given number of points.
    bool PathLongerThan(size_t points) const;

    int32_t m_stage = 1;
    int32_t m_maxStage = 1;
    int32_t m_shownStage = -1;
    std::array<String, 3> m_skins;
    float m_grazingTimer = 2.0f;
    float m_stageTime = 0.0f;
    float m_roamTimer = 0.0f;
    bool m_lastPathResult = false;
    int32_t m_mode = kModeStart;
    int32_t m_direction = 1;
    float m_grazeCheckTimer = 1.0f;
    float m_grazingDuration = 2.0f;
    float m_growingTime = 1.0f;
    int32_t m_animChangeSkin = -1;
    float m_homeChance = 0.0f;
    // The searches and the two paths the walks take turns with, kept from one walk to the next.
    Ref<PathSheepGoGrass> m_grassSearch;
    Ref<PathSheepWalkOnGrass> m_grassWalkSearch;
    Ref<PathSheepWalk> m_walkSearch;
    std::array<Ref<PathContainer>, 2> m_walkPaths;
};
