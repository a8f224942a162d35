// The dwarf's own fields in the order of its record: what WorkerRecord.cpp writes and reads
// (with the dwarf's skills, affecters and combat record), beside the fields of the dwarf's
// routines that the record's order keeps in their place. Worker holds one as m_record.
#pragma once

#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/Wish.h"
#include "Source/Game/buildings/HouseItem.h"
#include "Source/Game/dwarves/ExPair.h"
#include "Source/Game/dwarves/WishEntity.h"
#include "Source/Game/dwarves/WorkerTypes.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/IContainer.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"
#include "core/XmlParam.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameObject;
class PathContainer;
class SpineAnimationEntity;
// Worker holds this record by value through WorkerRecordAccess, so its header cannot be included
// here; talkPartner needs only the name.
class Worker;

// The byte order in a save is set by RecordFields::Transfer, not by the declarations: task stands
// first here but is written after workTime. A field that Transfer does not name is neither written
// nor read by it. A newly saved field needs its place there and a version to read it from, or
// older files are read out of step. The unique_ptr members keep the record from being copied.
struct WorkerRecord
{
    // Saved as its position in AIManager's task list, -1 when it is not there. A position that
    // finds no job on loading leaves this reference as it was.
    Ref<CharTask> task;
    Ref<CharTask> interruptedTask;
    Ref<CharTask> releasedTask;
    float paramValue = 0.0f;
    std::string paramResourcesName;
    std::vector<int32_t> paramResources;
    // Resource indices, saved as names. A name unknown on loading stays in the list as -1, so the
    // number of entries survives but an entry may name no resource.
    std::vector<int32_t> carried;
    std::vector<int32_t> resourcesToFetch;
    std::vector<int32_t> chosenAmmunition;
    // The eight initialisers must match kSlotCount: a further slot would start at 0, which does
    // not read as empty.
    std::array<int32_t, WorkerTypes::kSlotCount> slotItems{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int32_t, WorkerTypes::kSlotCount> slotDefaults{-1, -1, -1, -1, -1, -1, -1, -1};
    // Only the bed's cell is saved. Loading fills pendingBedCell and leaves this reference alone.
    Ref<HouseItem> bed;
    std::array<int32_t, 2> savedCombat{0, 0};
    std::array<float, 3> healthThresholds{0.0f, 0.0f, 0.0f};
    float escapeMostHealth = 0.0f;
    float callHelpRadius = 0.0f;
    float baseAttack = 0.0f;
    float specialAttack = 1.0f;
    // Only the first three are saved; index 2 is the eating cool-down.
    std::array<float, 6> cooldowns{};
    float sleepHitCountdown = 0.0f;
    int32_t savedIntA = 0;
    std::array<int32_t, 2> damageInts{0, 0};
    int32_t savedIntB = 0;
    float restHealth = 0.0f;
    // Index 1 marks a beware column, 2 allows taking jobs and so starts at 1, and 3 widens the
    // autoladder search. Only 1 and 2 are saved.
    std::array<uint8_t, 4> workFlags{0, 0, 1, 0};
    std::vector<int32_t> gathered;
    // Written back when bed holds no ItemEntity, so a dwarf saved again before its bed is found
    // keeps the loaded cell.
    CellPos pendingBedCell{0, 0};
    std::vector<int32_t> activityHistory;
    // Modes 3, 7 and 17 become 0 on loading; others are kept as stored.
    int32_t moveMode = 0;
    std::vector<std::unique_ptr<SafeRef<GameObject>>> digDrops;
    Ref<ReferenceCount> pond;
    Ref<PathMan> pathPlanner;
    Ref<ExPair> assignment;
    std::array<uint8_t, 4> shelterFlags{};
    CellPos clickTarget{0, 0};
    std::array<uint8_t, 3> clickFlags{};
    std::vector<WorkerTypes::TimedEffectRecord> timedEffects;
    std::vector<Ref<PathContainer>> storagePaths;
    std::vector<WorkerTypes::ShelterCandidate> shelterList;
    uint64_t appearanceSeed = 0;
    int32_t appearanceVariant = 0;
    int32_t soulState = 0;
    int32_t deathNumber = 0;
    int32_t savedIntC = 0;
    XmlIntQuad enemyGlow{255, 0, 0, 255};
    XmlIntQuad friendGlow{0, 255, 0, 255};
    std::vector<std::string> glowSlots;
    std::vector<std::string> colourSlots;
    std::array<int32_t, 2> deathValues{0, 0};
    uint8_t orderFlag = 0;
    uint8_t furtherFlag = 0;
    // A stored list of nine fills these seven and drops the last two; a list of five leaves the
    // last two unchanged.
    std::array<int32_t, 7> statistics{};
    int32_t gender = 0;
    // Loading matches stored groups by name and sets only their choice, so the definition must
    // have filled this list first.
    std::vector<WorkerTypes::AppearanceGroup> appearanceGroups;
    std::vector<std::unique_ptr<ReferenceCount>> ownedObjects;
    int32_t heldWeapon = -1;
    int32_t headgear = -1;
    uint8_t breathFull = 0;
    int32_t monkKind = WorkerTypes::kMonkNone;
    uint64_t templeLink = 0;
    int32_t monkEffect = -1;
    std::array<std::string, WorkerTypes::kMonkKinds> monkSkins;
    std::array<float, WorkerTypes::kMonkKinds> monkArmor{1.0f, 1.0f, 1.0f, 1.0f};
    std::string monkEffectBone;
    std::string monkEffectName;
    std::vector<Ref<SpineAnimationEntity>> weaponAttachments;
    // Loading appends here without emptying first, as it does for gathered: two entries present
    // and three stored give five.
    std::vector<int32_t> mealHistory;
    float workTime = 0.0f;
    float workTimeTotal = 0.0f;
    float age = 0.0f;
    std::array<float, 3> restCountdowns{};
    std::vector<Ref<WishEntity>> wishes;
    std::vector<Ref<Wish>> dayWishes;
    std::vector<Ref<Wish>> nightWishes;
    SafeRef<GameObject> foodItem;
    std::array<uint8_t, 2> eventFlags{};
    float carriedFoodCooldown = 0.0f;
    int32_t bubblesEffect = -1;
    int32_t retreatCount = 3;
    // In the order "scared", "nobed", "hangry", "want_sleep", "inwater", "dialog", "thinking",
    // "need_home", "waiting", "low_energy".
    std::array<Ref<Wish>, 10> needWishes;
    // Held safely: the partner may be destroyed in the middle of the talk.
    SafeRef<Worker> talkPartner;
    // When this is null in the fishing state, SaveState moves the dwarf back to its arrival before
    // writing.
    Ref<ReferenceCount> hookedFish;
    vec2f hookPoint{0.0f, 0.0f};
    float lineLength = 0.0f;
    CellPos reachedCell{0, 0};
    // Its position among the item entities is written, but the reader discards it, so a load does
    // not restore the lift; the same holds for vehicle.
    SafeRef<GameObject> lift;
    int8_t rideDirection = 0;
    uint8_t rideByte = 0;
    std::vector<CellPos> rideList;
    int32_t rideValue = 0;
    CellPos boardingCell{0, 0};
    SafeRef<GameObject> vehicle;
    std::vector<CellPos> fearList;
    std::vector<CellPos> avoidedJobs;
    int32_t speechBubble = -1;
    int32_t groundEffect = -1;
    int32_t snoreSound = 0;
    int32_t sleepEffect = -1;
    std::array<int32_t, 3> animationValues{};
    SafeRef<GameObject> healingItem;
    std::vector<int32_t> healingLog;
    float healTimer = 0.0f;
    uint8_t castReady = 0;
    std::vector<int32_t> rangedList;
    int32_t workEffect = -1;
    float swimTimeBase = 0.0f;
    std::array<int32_t, 2> breathCounters{0, 0};
    int32_t breathSound = 0;
    std::array<std::string, 3> boneNames;
    float savedFloat = 1.0f;
    int32_t attachedWeapon = -1;
    uint8_t animationFlag = 0;
    std::array<int32_t, 2> climbValues{0, 0};
    float helpCallCooldown = 0.0f;
    uint8_t aborting = 0;
    uint8_t climbFacing = 0;
    std::array<int32_t, 2> climbFacingValues{0, 0};
    float buildWithCarriedCooldown = 0.0f;
    int32_t workSound = 0;
    uint8_t secondShield = 0;
    Ref<ReferenceCount> jobReferenceA;
    Ref<ReferenceCount> jobReferenceB;
    std::vector<int32_t> jobList;
    SafeRef<GameObject> huntTarget;
    std::array<int32_t, 3> huntValues{0, 0, 0};
    Ref<ReferenceCount> pendingPathRequest;
    uint64_t shornOrCaptive = 0;
    uint64_t carriedCreature = 0;
    std::unique_ptr<IContainer> arrivalCallback;
    std::array<uint8_t, 3> fallFlags{};
    float rangedCountdown = 0.0f;
    std::array<float, 2> savedFloats{0.0f, 0.0f};
    std::array<uint8_t, 4> stanceFlags{};
    uint32_t stanceWord = 0;
    std::vector<CellPos> visitedShelters;
    CellPos shelterCell{0, 0};
    CellPos reachedShelterCell{0, 0};
    std::array<Ref<SpineAnimationEntity>, 2> animalBag;
    std::array<std::string, 2> animalBagAnimations;
    Ref<SpineAnimationEntity> extraSkeleton;
    float chatCooldown = 20.0f;
    int32_t syncedCarried = 0;
    std::array<int32_t, 3> soulValues{0, 0, 0};
    float soulCountdown = 0.0f;
    // Index 1 is the open shield, 5 a pack load, 6 continued training, 7 held by a rider and 8
    // held by a zombie.
    std::array<uint8_t, 9> poseFlags{0, 0, 0, 0, 1, 0, 0, 0, 0};
    float secondTimer = 0.0f;
    uint8_t weakAnimation = 0;
    float superAttackChance = 0.0f;
    std::vector<int32_t> superAttackList;
    std::array<uint8_t, 2> flying{};
    float flightValue = 0.0f;
    float flySpeed = 0.0f;
    std::vector<uint32_t> excludedCategories;
    int32_t skillGainValue = 0;
    int32_t catchCount = 0;
    // The accessors mask the index with 1, so index 2 reaches the first entry.
    std::array<float, 2> plantingCooldowns{-1.0f, -1.0f};
    int32_t plantingChoice = -1;
    float breathReserve = 0.0f;
    std::array<CellPos, 4> flightCells{};
    float pathTimer = 0.0f;
    vec2f flightDirection{0.0f, 0.0f};
    // Set by the path callback when a requested path came back without points.
    uint8_t noPathFlag = 0;
    // The edge cell and anchor point (world units) of a side or top edge manoeuvre.
    CellPos edgeCell{0, 0};
    // Read from files of every version, while edgeCell is read only from kWorkerEdgeCell on, so an
    // older file can set the anchor without the cell.
    vec2f edgeAnchor{0.0f, 0.0f};
    // The creature value copied with the identity and passed to the appearance.
    int32_t appearanceValue = 0;
};
