// The save versions that gate fields of the species' records and spawn states, in ascending
// order. They extend the program's list of save versions (core/SaveVersion.h) and belong beside
// it.
#pragma once

#include "core/SaveVersion.h"

namespace SaveVersion
{
// Goblin camp records carry the battle entity's state (files above 68).
constexpr int kGoblinsCampBattleState = 69;
// Goblin records carry their text and colour (files above 90).
constexpr int kGoblinTextAndColour = 91;
// Goblin camp records carry their saved value (files above 91).
constexpr int kGoblinsCampSavedValue = 92;
// The goblins' loot list names its resources by the hash of the name (before: their indices).
constexpr int kGoblinLootHashes = 146;
// The creature block carries the beetles' spawn state (older files have none).
constexpr int kBeetleSpawnStateBegin = 85;
// Beetle nest records carry the destroyed flag (files above 93).
constexpr int kBeetleNestDestroyed = 94;
// Beetle nest records carry the count of beetles the nest produced (before: the living count).
constexpr int kBeetleNestTotal = 147;
// The creature block carries the beetle hive list after the waves' record (files above 284).
constexpr int kBeetleHiveListBegin = 285;
// The creature block carries the multiplayer waves' record before the hive list (files above 297).
constexpr int kMultiplayerWavesRecord = 298;
// The creature block carries the frost folk's state (files above 134).
constexpr int kFrostlingSpawnStateBegin = 135;
// The frost folk's state carries the hostility timer (files above 135).
constexpr int kFrostlingHostilityTimer = 136;
// The frost folk's state carries the dwarf-killed flag.
constexpr int kFrostlingDwarfKilled = 137;
// Imp records carry the carried resource and the catches left.
constexpr int kImpCarried = 109;
// Imp records carry the owner and the cargo list.
constexpr int kImpCargo = 296;
// Rat records carry their nest cell as two fields (before: its column alone).
constexpr int kRatNestCellPair = 414;
// Pet records carry their house id in eight bytes (before: four, the high half 0).
constexpr int kPetHouseId64 = 414;
// Elf records carry the guard point (files above 415).
constexpr int kElfGuardPoint = 416;
// Elf records carry the guard radius.
constexpr int kElfGuardRadius = 418;
// Frostling loot and the frost folk's camp stock name their resources (before: their indices).
constexpr int kSpeciesResourceNames = 531;
// The skeletons' spawn state carries the rebirth count (files above 27).
constexpr int kSkeletonRebornCountAbove = 27;
// Skeleton records carry the move animation (files above 96).
constexpr int kSkeletonMoveAnimationAbove = 96;
// Skeleton records carry the bone-bridge blocks built (files above 163).
constexpr int kSkeletonBonesBuiltAbove = 163;
// Skeleton records of files up to this version hold the dig component's state.
constexpr int kSkeletonDigStateLast = 188;
// Pirate captain records carry the scaled byte before the mob's record.
constexpr int kPirateBossScaled = 517;
// Larva records of files 158 to 189 hold the dig tracker's state.
constexpr int kLarvaDigStateFirst = 158;
constexpr int kLarvaDigStateLast = 189;
// The creature block carries the larvae's first-spawn flag (files above 151).
constexpr int kLarvaSpawnStateAbove = 151;
// The creature block carries the little dragon population (files from 95).
constexpr int kDragonPopulationFrom = 95;
// Little dragon records carry the age (files from 96).
constexpr int kLittleDragonAge = 96;
// Golem records carry the home cell (files from 413).
constexpr int kGolemHomeCell = 413;
// Gargoyle records carry the guard cell and the wild flag, little dragon records the guard cell
// (files from 416).
constexpr int kGuardianPost = 416;
// Gargoyle records carry the guard radius (files from 418).
constexpr int kGargoyleGuardRadius = 418;
// Whether a file of the version is one of this project's own written before the temple guardians
// and the little dragons had their records (see kGuardianRecordsMissing).
constexpr bool IsGuardianRecordMissing(int version)
{
    return version >= kGuardianRecordsMissing && version < kGuardianRecords;
}
// Vampire guard records carry their loot as a list of object ids and the raise timer, raise cell
// and dormant flag (files from 168; before: one discarded id).
constexpr int kVampireGuardIds = 168;
// Vampire guard records carry their recipe names and shard numbers as two lists (files from 425).
constexpr int kVampireGuardLists = 425;
// The creature block carries the vampire guards' placement flag (files above 166).
constexpr int kVampireGuardSpawnStateAbove = 166;
// Zombie records carry their two colours (files from 88 on).
constexpr int kZombieColoursFrom = 88;
// Zombie records of files below this version first hold the dig component's state.
constexpr int kZombieDigStateBelow = 189;
// Zombie colours are single words from this version on (before: four values each) ...
constexpr int kZombieColourWordsFrom = 198;
// ... except in the files of these versions, which hold four values again.
constexpr int kZombieColourValuesAgainFrom = 230;
constexpr int kZombieColourValuesAgainLast = 259;
// Spider records carry the level (files above 275) and the skin level (files above 277).
constexpr int kSpiderLevelAbove = 275;
constexpr int kSpiderSkinLevelAbove = 277;
// Sheep records carry the stage (files above 190) and the stage clock (files above 196).
constexpr int kSheepStageAbove = 190;
constexpr int kSheepStageTimeAbove = 196;
// The creature block carries the octopuses' spawn timer (files above 255).
constexpr int kOctopusSpawnStateFrom = 256;
// This project's own files from the version above write a beetle child's record without its owner
// (the child takes its hive's owner again); the files below it hold the owner after the hive id.
constexpr int kBeetleChildOwnerMissing = kBeetleHivesMissing;
} // namespace SaveVersion
