// The common pirate a ship brings: a mob that fights dwarves only inside the aggro area the level
// marks, turns undead at night (its skin and animations swap, with a transformation effect), grows
// with the ship's level, never climbs ladders, jumps straight up where its path goes straight up,
// and is doomed when its captain dies. Its patrol and leaving are its PirateBehaviour's.
#pragma once

#include "Source/Game/creatures/BaseMob.h"
#include "core/BBox.h"
#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class TaskBehaviour;

class Pirate : public BaseMob
{
public:
    static constexpr int32_t kTypeCode = 0x8C0A;
    static constexpr const char* kAggroMarkerName = "service_pirate_aggro_marker";
    static constexpr const char* kShipLevel = "pirate_ship_level";
    static constexpr int32_t kNightPhase = 3;
    static constexpr float kMaxHealthCap = 1000.0f;
    // Squared cell distances below this count for a target.
    static constexpr int64_t kTargetReachSq = 10000;
    // The transformation effect: its name, life time and draw layer, and how long before the look
    // changes it starts.
    static constexpr const char* kTransformEffect = "transform_undead";
    static constexpr float kTransformEffectLife = 2.0f;
    static constexpr int32_t kTransformEffectLayer = 97;
    static constexpr int32_t kTransformLeadMs = 1000;
    // The moment of a look change after the day phase changed, and of a doomed pirate's death, ms.
    static constexpr int32_t kChangeMinMs = 1000;
    static constexpr int32_t kChangeMaxMs = 20000;
    static constexpr int32_t kDoomMinMs = 1000;
    static constexpr int32_t kDoomMaxMs = 10000;
    // The animation lists of the two looks.
    static constexpr const char* kDayAnimations = "animations";
    static constexpr const char* kNightAnimations = "night_animations";

    explicit Pirate(const String& kindName = String(), World* world = nullptr);
    ~Pirate() override;
    // Every pirate alive, in the order they were made.
    static const std::vector<Pirate*>& GetAll();

    // The mob's parameters, then the night skins and the level-up factors.
    TiXmlElement* LoadParams() override;
    // The aggro area, the skin of the moment, the ship level's scaling, the task behaviour, and a
    // pirate loaded doomed dies at once.
    void Start() override;
    // The mob's frame, then a look change scheduled at a day/night change.
    void Update(float dt) override;
    // The nearest living, reachable dwarf within the radius, only while inside the aggro area.
    IEnemyBase* FindTarget() override;
    // The ladder at the cell is forgotten, then the straight jump up or the mob's movement.
    void UpdateMovement() override;
    // A pirate never holds on at its cell.
    bool HasHold() const override { return false; }
    int32_t GetType() const override { return kTypeCode; }
    // A delayed death (1 to 10 s) credited as a kill; once.
    void Doom();
    // The mob's record, then the doomed byte.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The area spanned by the aggro markers' positions.
    static BBox CollectAggroArea();
    // The target search of the pirates and their captain: the nearest living, reachable dwarf
    // within the mob's radius while the mob stands inside the area.
    static IEnemyBase* FindDwarfInArea(const BaseMob& mob, const BBox& area);
    // The movement of the pirates and their captain: the ladder flag of the cell is cleared; a
    // walking mob on the ground whose next path point lies straight above its cell, whose path
    // does not go on sideways at that height and that does not stand on its goal jumps; true
    // when it did (the mob's own movement is then skipped).
    static bool StartStraightJump(BaseMob& mob);
    // Clears the mob's animations and loads the look's list; a night list leaves the entries it
    // does not name to the day list.
    static void LoadLookAnimations(BaseMob& mob, bool night);
    // Whether the world's day phase is night now.
    bool IsNightNow() const { return IsNightIn(GetWorld()); }
    static bool IsNightIn(World* world);
    // The skin of the index from the night or day list, for the pirates and their captain: empty
    // for an index outside the day list; a night list too short for the index keeps the day skin
    // and logs the data error once (reported remembers it).
    static String SkinOf(const std::vector<String>& daySkins, const std::vector<String>& nightSkins, int32_t index,
                         bool night, bool& reported, const char* kind);
    // The skin of the index from the night or day list; a night list too short for the index keeps
    // the day skin and logs the data error once.
    String SkinFor(bool night) const;
    // The level scaling: the max health by the level once for a new pirate (capped), the health
    // kept in proportion, the damage by the level.
    static void ScaleByLevel(float level, float healthFactor, float damageFactor, bool scaleMaxHealth, float& maxHealth,
                             float& health, float& damage);

    // ---- Fields ----
    const BBox& GetAggroArea() const { return m_aggroArea; }
    bool IsNightSkin() const { return m_nightSkin; }
    int32_t GetSkinIndex() const { return m_skinIndex; }
    void SetSkinIndex(int32_t index) { m_skinIndex = index; }
    const std::vector<String>& GetNightSkins() const { return m_nightSkins; }
    bool IsChangePending() const { return m_changePending; }
    // The slot of the running transformation effect, -1 when none.
    int32_t GetEffectIndex() const { return m_effect; }
    bool IsDoomed() const { return m_doomed; }
    float GetLevelupHealth() const { return m_levelupHealth; }
    float GetLevelupDamage() const { return m_levelupDamage; }
    TaskBehaviour* GetTasks() const { return m_tasks; }

protected:
    void ApplyLook(bool night);
    // The transformation effect at the pirate's position; its slot is kept so that it follows.
    void PlayTransformEffect();

private:
    BBox m_aggroArea;
    bool m_nightSkin = false;
    int32_t m_skinIndex = -1;
    std::vector<String> m_nightSkins;
    TaskBehaviour* m_tasks = nullptr;
    bool m_changePending = false;
    int32_t m_effect = -1;
    bool m_doomed = false;
    float m_levelupHealth = 0.5f;
    float m_levelupDamage = 0.5f;
    bool m_nightListReported = false;
};
