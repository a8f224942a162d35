// The dwarf's light vocabulary: its constants (activities, movement modes and states, type codes,
// message sizes), the small records it hands out (equipment skeletons, appearance groups, heals,
// training devices, the creature services of its routines) and the hooks the running game
// registers. Files that only name these include this header instead of Worker.h; `Worker` derives
// from `WorkerTypes`, so each name also reads as Worker::kName.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class AI;
class BlockWaterPond;
class IEnemyBase;
class Item;
class SpineAnimationEntity;
class VoduvResource;
class Worker;

class WorkerTypes
{
public:
    static constexpr size_t kEquipSlots = 8;
    // The layer bits of a dwarf: every object (1), every classic creature (8) and dwarves (32).
    static constexpr int32_t kLayerMask = 41;
    // The dwarf thinks more often than other creatures.
    static constexpr float kThinkInterval = 0.06f;
    // The number of the dwarf's animation slots, and the first slot of its own names.
    static constexpr int32_t kAnimationSlots = 136;
    static constexpr int32_t kFirstDwarfAnimation = 40;
    // Monk kinds; -1 an ordinary dwarf.
    static constexpr int32_t kMonkNone = -1;
    static constexpr int32_t kMonkKinds = 4;
    // The dwarf's parameters of the skeletal drawing.
    static constexpr const char* kHeartImage = "gfx/characters/extra/heart";
    static constexpr const char* kRemoteHeartImage = "gfx/characters/extra/heart_green";
    // One variant of an equipment skeleton, for one skeleton of the dwarf.
    struct AttachSpine
    {
        // The dwarf skeleton resource the variant belongs to.
        std::string attach;
        // The equipment's skeletal animation, and its animations while standing and moving (no
        // "move": "idle" throughout).
        std::string value;
        std::string idle;
        std::string move;
        // The dwarf's moving flag when the animation last changed.
        bool moving = false;
        // Drawn in this frame.
        bool drawn = false;
        // Made on the first draw.
        Ref<SpineAnimationEntity> instance;
    };
    // Equipment drawn at a slot of the dwarf's skeleton while its resource is equipped.
    struct AttachSlot
    {
        // -1: a resource the world does not know.
        int32_t resource = -1;
        std::string slot;
        std::vector<AttachSpine> spines;
        // The resource's name as the definition gives it.
        std::string resourceName;
    };
    // A group of interchangeable skins of which one is chosen per dwarf.
    struct AppearanceGroup
    {
        std::string name;
        std::vector<std::string> skins;
        // -1 when the group has no skins.
        int32_t chosen = -1;
    };
    // A skin the definition declares for the dwarf's skeletons: named "name", copied from the
    // skin of the equipment-skin row "type" (its male or female skin by the dwarf's gender), its
    // pictures from "file" with "%mod%" expanded.
    struct CustomSkin
    {
        std::string name;
        std::string mod;
        std::string type;
        std::string file;
        // The row's skin for the dwarf's gender; empty when no row is called "type".
        std::string baseSkin;
    };
    // An effect that follows the dwarf (an aura): its offset, the playing effect, the time left
    // and whether it runs out.
    struct TimedEffectRecord
    {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        int32_t effectIndex = -1;
        float remaining = 0.0f;
        uint8_t active = 1;
    };

    // ---- Player colours ----
    static constexpr int32_t kPlayerColours = 11;

    // ---- Orders of the key commands (recorded) ----
    static constexpr float kDebugCrossHalfSize = 10.0f;
    struct HealRecord
    {
        float amount = 0.0f;
        float duration = 0.0f;
        String effect;
    };
    // The window the damage log keeps and the window a hit is judged by, in seconds.
    static constexpr float kDamageKeepWindow = 30.0f;
    static constexpr float kDamageWindow = 5.0f;

    // ---- Equipment: eight slots, each with its item and the slot's extra (resource indices) ----
    static constexpr int32_t kSlotCount = 8;
    // The tag of the dance's and the cheer's timer in the dwarf's timer list.
    static constexpr int32_t kCheerTimerTag = 1;

    // ---- What the job system asks while it weighs jobs ----
    // The seconds of world clock between two requests.
    static constexpr float kStoragePathInterval = 3.0f;

    // The activities and movement states the dwarf's routines run under are the creatures' table
    // (ai/Activities.h), which the dwarf has through its creature base.
    // Path goal kinds: reach the goal, stand next to it, stand on it.
    static constexpr int32_t kGoalReach = 1;
    static constexpr int32_t kGoalBeside = 2;
    static constexpr int32_t kGoalOn = 3;
    // Seconds a path to a click target, a horn or a shelter is given.
    static constexpr float kPathTime = 5.0f;

    // ---- Job start, building and walk orders (WorkerJobStart.cpp) ----
    // What catching asks of the creatures, installed by the running game: marks the creature
    // caught. Without it no creature is caught.
    using CatchHook = void (*)(AI& creature);

    // ---- Movement, path neighbours, passability and transport ----
    // Movement modes: the special movement the dwarf is in.
    static constexpr int32_t kMoveNone = 0;
    static constexpr int32_t kMoveGatherDrops = 1;
    static constexpr int32_t kMoveFishing = 2;
    static constexpr int32_t kMoveElevatorWait = 3;
    static constexpr int32_t kMoveElevatorRide = 5;
    static constexpr int32_t kMoveRailBoard = 6;
    static constexpr int32_t kMoveRailAssigned = 7;
    static constexpr int32_t kMoveRailWait = 8;
    static constexpr int32_t kMoveRailRide = 9;
    static constexpr int32_t kMovePortal = 11;
    static constexpr int32_t kMoveWall = 13;
    static constexpr int32_t kMoveSideEdge = 14;
    static constexpr int32_t kMoveTopEdge = 15;
    // The message a second-layer client sends when the movement mode changes, and its size.
    static constexpr uint8_t kMoveModeMessage = 82;
    static constexpr size_t kMoveModeMessageSize = 13;
    static constexpr uint8_t kPortalArrivalMessage = 28;
    static constexpr size_t kPortalArrivalMessageSize = 21;

    // ---- The saved record, death and the ghost ----
    // The body's fade-out starts this long after the death.
    static constexpr float kBodyFadeDelay = 60.0f;
    static constexpr float kHeroBodyFadeDelay = 180.0f;
    // The profile keeps at most this many fallen-dwarf records.
    static constexpr size_t kFallenRecords = 30;

    // ---- Carrying, hauling and crafting ----
    static constexpr const char* kCollectSound = "dwarf_collect";
    // The satiety below which a collector eats the food it picks up.
    static constexpr float kCollectHungerSatiety = 8.0f;
    // Items of other players taken before the thief achievement.
    static constexpr int32_t kThiefCount = 100;
    // Where each drawn unit goes for a slot at the point with the rotation (degrees): its
    // resource, its centre, its tilt (degrees) and whether it is mirrored (facing left).
    struct CarriedUnitPlace
    {
        int32_t resource = -1;
        vec2f position;
        float tilt = 0.0f;
        bool mirrored = false;
    };

    // ---- Fighting, danger and fleeing ----
    static constexpr int32_t kTypeDwarf = 1;
    static constexpr int32_t kTypeAlliedDwarf = 41;
    static constexpr int32_t kTypeOpposingDwarf = 35874;
    static constexpr int32_t kTypeTrainingDevice = 4153;
    static constexpr int32_t kTypeWorm = 35853;
    static constexpr int32_t kTypeVampireGuard = 35866;
    static constexpr int32_t kTypeGhost = 35848;
    static constexpr int32_t kTypeYak = 19462;
    static constexpr int32_t kTypePirate = 35850;
    static constexpr int32_t kTypeGolem = 35898;
    static constexpr int32_t kTypeSlugOrToad = 3081;
    static constexpr int32_t kTypeMite = 35851;
    static constexpr int32_t kTypeBanshee = 35892;
    static constexpr int32_t kTypeBattleEntity = 6160;
    // The attacker types against which "undead_armor" protects.
    static constexpr std::array<int32_t, 7> kUndeadTypes{35843, 35850, 35866, 35883, 35892, 35893, 35894};
    // The damage kinds of a close blow and of poison.
    static constexpr int32_t kDamageClose = 0;
    static constexpr int32_t kDamagePoison = 328;
    // The weapon slot.
    static constexpr int32_t kWeaponSlot = 5;
    // The seconds the under-attack timer runs after a blow, and the window of the burst cap.
    static constexpr float kUnderAttackTime = 5.0f;
    // A missile's full-accuracy range in cells.
    static constexpr int32_t kFullAccuracyCells = 10;
    // The attachment slots of the hand-held item skeletons.
    static constexpr const char* kPistolSlot = "gun_pistole";
    static constexpr const char* kRifleSlot = "gun_rifle";
    // The network parameter of the elevator ride's direction.
    static constexpr const char* kParamElevatorWay = "NET_PARAM_ELEVATOR_WAY";

    // ---- Elixirs, healing, notifications, staff spells and the remote copy ----
    // The eating animation's slot.
    static constexpr int32_t kAnimationEat = 15;
    // The colony's mana; the running game registers the function that adds to it.
    using AddManaFn = void (*)(int32_t amount);
    static constexpr size_t kHealMessageSize = 37;
    static constexpr size_t kHealNameBytes = 20;
    struct HealMessage
    {
        uint64_t id = 0;
        float amount = 0.0f;
        float duration = 0.0f;
        std::string effect;
    };
    static constexpr int32_t kEventBattle = 0;
    static constexpr int32_t kEventHungry = 3;
    static constexpr int32_t kEventInWater = 4;
    static constexpr int32_t kEventLowHealth = 5;
    struct HealingLogEntry
    {
        VoduvResource* resource = nullptr;
        float time = 0.0f;
    };
    static constexpr size_t kAppearanceRecordSize = 120;
    static constexpr size_t kAppearanceMessageSize = 129;
    // The event log's maker of the trouble events; the running game registers it.
    using TroubleEventFn = void (*)(Worker& dwarf, int32_t kind);

    // ---- Pastimes, training, pests, furniture, chat and planting ----
    // A placed training device as the building layer lists it.
    struct TrainingDevice
    {
        IEnemyBase* device = nullptr;
        CellPos cell{0, 0};
        bool active = true;
        bool broken = false;
        // The first entry of its "skill" list; 0 without one.
        int32_t skill = 0;
        float efficiency = 0.0f;
    };
    // The building layer registers the lister of its placed devices (in the order of the world's
    // index of "training_device"); none registered: the world has no device.
    using TrainingDeviceLister = void (*)(std::vector<TrainingDevice>& out);
    static constexpr int32_t kChatRadius = 7;
    static constexpr int32_t kTypeSpider = 35855;

    // ---- Fishing, freeing, shearing, held states and direct orders ----
    // What these routines ask of the creatures (fish, woolly animals, the catch table) and of the
    // views and areas of the running game, which live beside or above the dwarves: the running
    // game registers the answers. A question without an answer has its "none" answer (no fish,
    // not ready to be shorn, no drops, in no view, no pyramid area).
    struct CreatureDrop
    {
        int32_t resource = -1;
        int32_t minCount = 1;
        int32_t maxCount = 1;
        // Percent.
        int32_t chance = 100;
    };
    struct TaskServices
    {
        // A living fish (creature category 0x2000) in the pond; null when none.
        AI* (*findFishInPond)(const BlockWaterPond& pond) = nullptr;
        // Calls the pond's fish nearest to the cell there.
        void (*callNearestFish)(const BlockWaterPond& pond, const CellPos& cell) = nullptr;
        // A living fish at the cell; null when none.
        AI* (*findFishAtCell)(const CellPos& cell) = nullptr;
        // Hooks the creature at the point when it is a fish (it enters its hooked state and
        // stops); false for any other creature.
        bool (*hookFish)(AI& fish, const vec2f& point) = nullptr;
        // Moves a hooked or landed fish to the point over the seconds (0: at once).
        void (*moveFish)(AI& fish, const vec2f& point, float seconds) = nullptr;
        // The drop resources of a caught fish, in order.
        void (*collectFishDrops)(AI& fish, std::vector<int32_t>& out) = nullptr;
        // The kind names of the fishing catch table whose deep-water flag is the one given.
        void (*collectCatchKinds)(bool deepWater, std::vector<String>& out) = nullptr;
        // Makes a creature of the kind at the cell, appearing with a fade of 1 s; null when refused.
        AI* (*createCreature)(const String& kind, const CellPos& cell) = nullptr;
        // Whether the animal is a woolly animal ready to be shorn (its wool at its last stage).
        bool (*isReadyToShear)(AI& animal) = nullptr;
        // The animal's shearing drops, in order.
        void (*collectShearDrops)(AI& animal, std::vector<CreatureDrop>& out) = nullptr;
        // Takes the wool of a woolly animal (its growing stage back to 0); false for another creature.
        bool (*takeWool)(AI& animal) = nullptr;
        // Whether the creature lies within the share of any player's view.
        bool (*isInAnyView)(const AI& creature, float share) = nullptr;
        // Whether the cell lies inside a pyramid area grown by the margin in cells.
        bool (*isInPyramidArea)(const CellPos& cell, int32_t margin) = nullptr;
        // A dwarf works a dig task on the cell, before its block breaks (the scorpions of sand).
        void (*onSandDug)(const CellPos& cell) = nullptr;
        // Casts the transforming spell of the item at the point with the strength; false when the
        // spell was not cast.
        bool (*castMagicTransform)(const vec2f& point, const Item* spell, float strength) = nullptr;
    };
    // The fishing animations: the cast and wait, and the reel-in.
    static constexpr int32_t kAnimationFishing = 26;
    static constexpr int32_t kAnimationReelIn = 27;
    static constexpr float kReleaseTime = 10.0f;
    static constexpr int32_t kTypePrisoner = 1062;
    // The side code of a held captive.
    static constexpr int32_t kSideCaptive = 3;
    static constexpr float kShearTime = 20.0f;
    static constexpr const char* kParamCatchByRider = "NET_PARAM_CATCH_BY_RIDER";
    static constexpr const char* kParamCatchByZombie = "NET_PARAM_CATCH_BY_ZOMBIE";
    static constexpr int32_t kPyramidMargin = 3;
    static constexpr int32_t kDigOrderMask = 16535;

    // ---- Heroes, hero powers and lycanthropy ----
    // Hears each blow of the dwarf's fight (a hero power that acts on every blow). The dwarf
    // keeps plain pointers: a listener that can end before the dwarf removes itself.
    class IBlowListener
    {
    public:
        virtual void OnBlow(Worker& dwarf) = 0;

    protected:
        ~IBlowListener() = default;
    };

    // A shelter the dwarf ranked: its cell, its distance and its penalty.
    struct ShelterCandidate
    {
        CellPos cell{0, 0};
        float distance = 0.0f;
        float penalty = 0.0f;
    };

protected:
    WorkerTypes() = default;
    ~WorkerTypes() = default;
};
