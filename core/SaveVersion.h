// Save versions that add a field to a record or change the form of a value in the save stream, in
// ascending order. A reader reads a field only from the version that introduced it on.
#pragma once

namespace SaveVersion
{
// Creature combat records carry the given-up and flee lists and the target's network id.
constexpr int kCombatLists = 61;
// Creature combat records carry the attackable record after their end value.
constexpr int kCombatEnemyRecord = 62;
// Placed-entity records carry a second network-identity record (files 67 to 153).
constexpr int kItemEntityIdentityBegin = 67;
// The world state block carries the world object id.
constexpr int kWorldObjectId = 68;
// Path points carry their visit count (files above 72).
constexpr int kPathPointVisits = 73;
// Path points carry one byte in the place of their chain count (files 74 to 112, read and dropped).
constexpr int kPathPointChainByte = 74;
// World streams carry the stamp points (files above 74).
constexpr int kStampPoints = 75;
// A creature kind whose definition has a "disabled" child is made from files of this version on
// no more.
constexpr int kCreatureDisabledKinds = 79;
// Dwarf records below kWorkerNoColourBlocks carry two discarded strings after the colour blocks.
constexpr int kWorkerLegacyStrings = 83;
// The job list's record carries the crafting queue (files above 86).
constexpr int kJobCraftQueue = 87;
// The oldest slot header read; an older one is refused.
constexpr int kOldestSlotHeader = 100;
// Resource records carry their second state byte.
constexpr int kResourceSecondByte = 100;
// Dwarf records no longer carry the fishing hook, line and fish (files below 101 do).
constexpr int kWorkerNoFishingLine = 101;
// World files carry the list of saved number pairs after the fast panel's slots.
constexpr int kWorldSavedList = 111;
// The job list's record carries the respawn countdown (files above 111).
constexpr int kJobRespawnCountdown = 112;
// Path points carry their 32-bit chain count.
constexpr int kPathPointChainCount = 113;
// Job entries carry their object id (files above 114).
constexpr int kJobObjectId = 115;
// The world state block carries the timed block removals (files above 113).
constexpr int kTimedRemovals = 114;
// World files carry the quests section.
constexpr int kWorldQuests = 118;
// The recipe book's record carries the recipe drop counter (files above 119).
constexpr int kRecipeDropCounter = 120;
// Recipe records carry their sixth, seventh and eighth saved fields (files above 120, 124, 132).
constexpr int kRecipeField6 = 121;
constexpr int kRecipeField7 = 125;
// Dwarf records carry the hit countdown.
constexpr int kWorkerHitCountdown = 123;
// Dwarf records carry the edge cell of a climbing manoeuvre.
constexpr int kWorkerEdgeCell = 126;
// Level states carry the difficulty name (files above 127).
constexpr int kLevelDifficulty = 128;
// Slot headers carry the play time.
constexpr int kHeaderPlayTime = 130;
// Monster dig trackers carry their saved byte (files above 130).
constexpr int kDigTrackerByte = 131;
// Recipe records carry their eighth saved field.
constexpr int kRecipeField8 = 133;
// World files carry the mana timer.
constexpr int kWorldManaTimer = 138;
// Crafting-queue entries name their product by a 64-bit value resolved through the resource
// definitions (before: the resource index).
constexpr int kCraftQueueProductKey = 139;
// World streams carry the pending cell marks (files above 139).
constexpr int kPendingCellMarks = 140;
// Monster dig trackers carry their target cell (files above 140).
constexpr int kDigTrackerCell = 141;
// World files carry the siege mode.
constexpr int kWorldSiegeMode = 142;
// Dwarf records carry the two shelter flags.
constexpr int kWorkerShelterFlags = 142;
// World files carry the world clock.
constexpr int kWorldClock = 143;
// Dwarf records carry the horn flag.
constexpr int kWorkerHornFlag = 144;
// Creature records carry the life time (files above 144).
constexpr int kCreatureLifeTime = 145;
// The recipe book's record carries the technology block (files above 149).
constexpr int kTechStateBlock = 150;
// Recipe records carry their last int (files above 150).
constexpr int kRecipeField9 = 151;
// Technology records carry the node's colony level (files above 160).
constexpr int kTechRequiredLevel = 161;
// Level states end with the slot header's part.
constexpr int kLevelSlotHeader = 153;
// Placed-entity records no longer carry the second network-identity record.
constexpr int kItemEntityIdentityEnd = 154;
// Attackable records begin with the network-identity record.
constexpr int kEnemyIdentity = 155;
// Dwarf records end with the combat record (before: a discarded int and the creature record).
constexpr int kWorkerCombatRecord = 165;
// Job entries carry the workplace of a crafting job.
constexpr int kJobWorkplace = 169;
// Path points carry their move flags (files above 169).
constexpr int kPathPointMoveFlags = 170;
// Slot headers carry the slot's name.
constexpr int kHeaderName = 177;
// Dwarf records carry the creature value passed to the appearance.
constexpr int kWorkerAppearanceValue = 178;
// Profiles carry the bestiary.
constexpr int kProfileBestiary = 181;
// World files carry the tutorials section.
constexpr int kWorldTutorials = 182;
// Profiles carry the total play time.
constexpr int kProfilePlayTime = 183;
// World files carry the achievement statistics.
constexpr int kWorldAchievements = 183;
// Dwarf records carry the first of the two walking floats.
constexpr int kWorkerWalkFloat = 183;
// Dwarf records carry the distance walked.
constexpr int kWorkerDistanceWalked = 184;
// Profiles carry the shop total.
constexpr int kProfileShopTotal = 186;
// The prize record carries the pumpkins placed (files above 187).
constexpr int kPrizePumpkins = 188;
// Creature records begin with the dig object (files above 188).
constexpr int kCreatureDigObject = 189;
// Dwarf records carry the shorn animal or captive.
constexpr int kWorkerShearTarget = 192;
// Creature records carry the caught-by-farm byte (files above 191).
constexpr int kCreatureCaughtByFarm = 192;
// Dwarf records carry the carried creature.
constexpr int kWorkerCarriedCreature = 195;
// Colours are one 32-bit word from here on (before: four words).
constexpr int kColorWord = 198;
// Wide strings hold 32-bit units from here on (before: 16-bit units).
constexpr int kWideUnits32 = 199;
// From here to kLegacyFormsEnd (exclusive) colours and wide strings use the old forms again.
constexpr int kLegacyFormsBegin = 230;
// Level states carry the sea and underground flags.
constexpr int kLevelFlags = 250;
// World streams carry background records, areas and parallax regions (files above 250).
constexpr int kBackgroundCells = 251;
// Boxes are stored by their corners (before: position, size and an unused word).
constexpr int kBoxCorners = 252;
// Cave goblin village records carry the village skin.
constexpr int kCaveGoblinVillageSkin = 253;
// Cave goblin village records carry the ids of their goblins.
constexpr int kCaveGoblinVillageGoblins = 254;
// Cave goblin village records carry the village store.
constexpr int kCaveGoblinVillageStore = 255;
// Creature records carry the portal target cell (files above 256).
constexpr int kCreaturePortalTarget = 257;
// Background records carry their open flag and colour (files above 257).
constexpr int kBackgroundColour = 258;
// Achievement statistics carry a third byte per entry (six bytes, before: five).
constexpr int kAchievementThirdByte = 259;
// Colours and wide strings take their new forms again.
constexpr int kLegacyFormsEnd = 260;
// Fly records carry their home centre before the creature record.
constexpr int kFlyHomeCentre = 261;
// Recipe ingredients name their resource by its old key (before: its index).
constexpr int kIngredientKeys = 263;
// The cave god's record carries its count of angry visits (files above 264).
constexpr int kCaveGodAngryCount = 265;
// Totem records carry the attackable side's health and maximum health (files above 265).
constexpr int kTotemHealth = 266;
// Creature records carry one byte, read and dropped, before the skin (files 266 to 292).
constexpr int kCreatureSpareByteBegin = 266;
// Dwarf records carry the soul state and the two ints of the death.
constexpr int kWorkerSoul = 267;
// The job list's record carries the dwarf number and death counters (files above 266).
constexpr int kJobDwarfCounters = 267;
// Profiles carry the list of fallen dwarves.
constexpr int kProfileFallenDwarves = 268;
// Profiles carry the game modes.
constexpr int kProfileModes = 270;
// Profiles carry the two choice bytes.
constexpr int kProfileChoices = 271;
// Profile mode entries carry the enabled byte (five bytes, before: four).
constexpr int kProfileModeEnabled = 272;
// Profiles carry the tutorials-off byte.
constexpr int kProfileTutorialsOff = 273;
// Parcel records hold a count of content ids (before: one id).
constexpr int kParcelContentList = 274;
// Dwarf records carry the statistics.
constexpr int kWorkerStatistics = 275;
// Cell records carry the visit time (files above 276).
constexpr int kCellVisitTime = 277;
// Dwarf records carry the chosen appearance groups.
constexpr int kWorkerAppearanceGroups = 279;
// Creature records carry the skin (files above 281).
constexpr int kCreatureSkin = 282;
// Slot headers carry the network mode.
constexpr int kHeaderNetworkMode = 283;
// Level states begin with the level id.
constexpr int kLevelId = 284;
// The world state block carries the zombie points (files above 285).
constexpr int kZombiePoints = 286;
// The prize record carries the zombie meter: kills, rewarded nights, threshold, stage, meter full
// (files above 286).
constexpr int kPrizeZombieMeter = 287;
// The prize record ends with the zombie-night flag.
constexpr int kPrizeZombieNight = 288;
// Cell records carry the owner byte (files above 291).
constexpr int kCellOwner = 292;
// Creature records no longer carry the byte of kCreatureSpareByteBegin.
constexpr int kCreatureSpareByteEnd = 293;
// Dropped-entity records carry their contents list.
constexpr int kDroppedContents = 295;
// Dwarf equipment slots carry their slot extra beside the item.
constexpr int kWorkerSlotExtras = 297;
// Profiles carry the set-up slot.
constexpr int kProfileSetupSlot = 299;
// Network identities carry their flag byte from here on.
constexpr int kIdentityFlag = 300;
// Placed-entity records carry the owner colour.
constexpr int kItemEntityOwnerColour = 300;
// Resource records carry their first counter (files above 299).
constexpr int kResourceFirstCounter = 300;
// Attackable records carry the owner player and the removed byte.
constexpr int kEnemyOwnerRemoved = 300;
// Cell records carry the two block-instance values (files above 300).
constexpr int kCellInstanceState = 301;
// World files carry the tutorials' done flags (before: the tutorial section holds nothing to read).
constexpr int kTutorialDoneFlags = 304;
// Dropped-entity records carry the hatch switch.
constexpr int kDroppedHatch = 307;
// Profiles carry the server list.
constexpr int kProfileServerList = 309;
// Portal spell records carry their links' object ids (before: one skipped word per link).
constexpr int kPortalLinkIds = 310;
// Profiles carry the recent games.
constexpr int kProfileRecentGames = 311;
// Profiles carry the skipped groups.
constexpr int kProfileSkippedGroups = 315;
// Dwarf records no longer carry the two colour blocks and strings after the affecters.
constexpr int kWorkerNoColourBlocks = 318;
// Achievement statistics end with two flag bytes.
constexpr int kAchievementFlags = 319;
// Elevator records are the placed entity's record alone (before: an older lift record first).
constexpr int kElevatorPlainRecord = 320;
// Dropped-entity records carry the amount.
constexpr int kDroppedAmount = 400;
// Dwarf records begin with the time of saving.
constexpr int kWorkerSaveTime = 401;
// Dwarf records carry the saved int after the damage routines' ints.
constexpr int kWorkerDamageSavedInt = 402;
// Dwarf records carry the saved int after the hit countdown.
constexpr int kWorkerHitSavedInt = 406;
// Crafting-queue entries carry their progress.
constexpr int kCraftQueueProgress = 404;
// The job list's record ends with the time of saving.
constexpr int kJobSaveTime = 405;
// Crafting-queue entries carry the started flag and the word behind it.
constexpr int kCraftQueueStarted = 407;
// Working devices carry their health and maximum health.
constexpr int kDeviceHealth = 411;
// Object ids are 8 bytes from here on (before: 4 bytes).
constexpr int kObjectId64 = 414;
// Level states carry the five mountain pairs (files above 414).
constexpr int kLevelMountains = 415;
// Timed dwarf tasks carry whether the dwarf comes from a temple.
constexpr int kTimerWorkerAtTemple = 416;
// Dwarf records carry the monk kind and the temple link.
constexpr int kWorkerMonk = 416;
// Profiles keep the area history as two string lists (before: pairs of words).
constexpr int kProfileAreaLists = 421;
// The job list's record begins with the manager's saved int (files above 418).
constexpr int kJobSavedInt = 419;
// The task-priority preset file carries the current preset's name.
constexpr int kPresetName = 422;
// Slot headers carry the mods the slot was played with.
constexpr int kHeaderMods = 423;
// Slot-header mod entries carry the mod's 64-bit id.
constexpr int kHeaderModIds = 424;
// Block types, items, resources, areas, variables and the profile's bestiary are stored by name
// (before: by the case-insensitive sdbm hash of the name).
constexpr int kNamesNotHashes = 425;
// Dwarf records name the headgear (before: its resource index).
constexpr int kWorkerHeadgearName = 426;
// Item entity records in world streams carry their end offset.
constexpr int kItemRecordEnd = 428;
// Level states carry the tech tree template (files above 428).
constexpr int kLevelTechTree = 429;
// Slot headers carry the first two flag bytes (files 430 to 499, and again from 506).
constexpr int kHeaderFirstFlags = 430;
// World streams carry the start cell (before: the middle of the used bounds).
constexpr int kAreaStartCell = 500;
// Slot headers leave the first two flag bytes out (files 500 to 505).
constexpr int kHeaderFirstFlagsGap = 500;
// Worlds no longer keep sea water blocks above the land (older ones have them taken out on load).
constexpr int kSeaWaterRemoved = 500;
// Boxes carry their pivot.
constexpr int kBoxPivot = 501;
// Entity records hold their two flags and the game-object part (before: position, size, the
// flags and an unused word).
constexpr int kEntityObjectPart = 501;
// World files carry the game objects' state.
constexpr int kWorldGameObjects = 503;
// Technology records carry the node's row and level (files above 503).
constexpr int kTechNodePlace = 504;
// Transform records carry their own id and their parent's id.
constexpr int kTransformIds = 505;
// Slot headers carry the first two flag bytes again.
constexpr int kHeaderFirstFlagsAgain = 506;
// Object records carry the active-self and active-in-hierarchy bytes.
constexpr int kObjectActive = 508;
// Slot headers carry the last two flag bytes.
constexpr int kHeaderLastFlags = 511;
// Object records carry the force-saveable byte and the layer mask.
constexpr int kObjectForceSaveable = 512;
// Job entries carry the device-service value (files above 509).
constexpr int kJobServiceValue = 510;
// Planet entries of the world variables are named by planet name (before: by planet number).
constexpr int kPlanetNames = 513;
// Behaviour records carry the saveable byte and the inline configuration text.
constexpr int kBehaviourConfigText = 514;
// Creature game object records carry the health after the object's record (files above 514).
constexpr int kCreatureObjectHealth = 515;
// Behaviour records carry the enabled byte.
constexpr int kBehaviourEnabled = 516;
// Profiles keep the area history as one list of string pairs.
constexpr int kProfileAreaPairs = 518;
// Behaviour records carry the behaviour's 64-bit value.
constexpr int kBehaviourValue = 520;
// Object records end with the framed network identity.
constexpr int kObjectIdentityFrame = 520;
// Block-name tables carry each name's hash beside the name.
constexpr int kBlockNameHash = 521;
// Block-name tables carry each entry's saved index.
constexpr int kBlockSavedIndex = 522;
// Cell records carry the third block layer (files above 522).
constexpr int kCellThirdLayer = 523;
// Transform records carry the relative flag.
constexpr int kTransformRelative = 525;
// Highland wave records carry the state, the countdown left and its length.
constexpr int kHighlandWaveState = 526;
// Highland wave records carry the growth and the last wave's size; monster portal records carry
// the opened byte.
constexpr int kHighlandWaveGrowth = 527;
constexpr int kMonsterPortalOpened = 527;
// Placed-entity records name their block type (before: its index).
constexpr int kItemEntityBlockName = 528;
// Placed-entity records keep their block index as saved (before: checked against the template).
constexpr int kItemEntityBlockChecked = 529;
// Resource records carry their second counter (files above 529).
constexpr int kResourceSecondCounter = 530;
// Mob records carry the maximum health after the health (files above 531).
constexpr int kMobMaxHealth = 532;
// This project's own files of the version above write the affecter record in a least form: per
// affecter its name hash, the time left and the amount.
constexpr int kAffecterLeastForm = 532;
// This project's own files from the version above to the one before kCombatRecord carry no
// combat record: the creature record follows the dwarf's own fields or the creature's directly.
constexpr int kCombatRecordMissing = 532;
// Affecter records name each affecter and carry its amount, elapsed time and duration again.
constexpr int kAffecterRecord = 533;
// Creature and dwarf records carry the combat record (the given-up and flee lists, the target's
// id, the candidate count) and the attackable record before the creature record.
constexpr int kCombatRecord = 534;
// This project's own files from the version above to the one before kWorldTrees carry no trees
// block after the world stream; the files below it do.
constexpr int kTreesBlockMissing = 532;
// The world state block ends with the trees block again (after the world stream).
constexpr int kWorldTrees = 535;
// This project's own files from the version above to the one before kBeetleSpawnState carry no
// beetle spawn state in the creature block: the species was not built yet when they were written.
constexpr int kBeetleSpawnStateMissing = 532;
// The creature block carries the beetles' spawn state again.
constexpr int kBeetleSpawnState = 536;
// This project's own files from the version above to the one before kBeetleHives carry no beetle
// hive list after the waves' record: the beetle biome was not built yet when they were written.
constexpr int kBeetleHivesMissing = 532;
// The creature block carries the beetle hive list after the waves' record again.
constexpr int kBeetleHives = 538;
// This project's own files from the version above to the one before kCaveGoblinSpawnState carry
// no cave goblin village state in the creature block and no cave goblin or cave god record of the
// species' own: they were not built yet when those files were written.
constexpr int kCaveGoblinStateMissing = 532;
// The creature block carries the cave goblin villages again; cave goblins and the cave god carry
// their own records before the framework's.
constexpr int kCaveGoblinSpawnState = 539;
// This project's own files from the version above to the one before kNightSpawnStates carry no
// black fluffy spawner state and no beholder placeholder in the creature block: the species were
// not built yet when those files were written.
constexpr int kNightSpawnStatesMissing = 532;
// The creature block carries the black fluffies' spawner state and the beholders' placeholder.
constexpr int kNightSpawnStates = 541;
// This project's own files from the version above to the one before kFrostlingSpawnState carry no
// frost folk state in the creature block: the species was not built yet when they were written.
constexpr int kFrostlingSpawnStateMissing = 532;
// The creature block carries the frost folk's state again.
constexpr int kFrostlingSpawnState = 542;
// This project's own files from the version above to the one before kSmallCreatureRecords carry no
// record of the flies' home centre or of the dragon egg's hatching: neither was built yet when they
// were written.
constexpr int kSmallCreatureRecordsMissing = 532;
// Fly records carry their home centre again and dragon eggs their hatch countdown and flag.
constexpr int kSmallCreatureRecords = 543;
// This project's own files from the version above to the one before kColonyTowers carry the
// catapult, tesla and stay towers as plain placed entities: they were not built yet when those
// files were written.
constexpr int kColonyTowersMissing = 532;
// Catapult, tesla and stay towers carry their own records again.
constexpr int kColonyTowers = 544;
// This project's own files from the version above to the one before kGoblinSpawnState carry no
// goblin raid state in the creature block: the raids were not built yet when they were written.
constexpr int kGoblinSpawnStateMissing = 532;
// The creature block carries the goblin raids' state again.
constexpr int kGoblinSpawnState = 545;
// This project's own files from the version above to the one before kSkeletonRecords carry the
// skeletons as plain monsters (the framework's record only), the scorpion sphinx as a plain mob and
// no skeleton spawn state in the creature block: the species were not built yet when those files
// were written.
constexpr int kSkeletonRecordsMissing = 532;
// Skeletons and the scorpion sphinx carry their own records, and the creature block carries the
// skeletons' spawn state again.
constexpr int kSkeletonRecords = 546;
// This project's own profiles from the version above to the one before kProfileModeEntries carry
// an empty list of game modes: the player's mode order and switches were not kept yet when they
// were written.
constexpr int kProfileModesMissing = 532;
// Profiles carry the player's game-mode order and switches again.
constexpr int kProfileModeEntries = 548;
// This project's own files from the version above to the one before kPirateBossScaledAgain carry
// no scaled byte before the pirate captain's record: the captain saved the mob's record alone when
// they were written.
constexpr int kPirateBossScaledMissing = 532;
// Pirate captain records carry the scaled byte again.
constexpr int kPirateBossScaledAgain = 555;
// This project's own files from the version above to the one before kLarvaSpawnState carry no
// larva first-spawn flag in the creature block: the larvae were not built yet when they were
// written.
constexpr int kLarvaSpawnStateMissing = 532;
// The creature block carries the larvae's first-spawn flag again.
constexpr int kLarvaSpawnState = 556;
// This project's own files from the version above to the one before kGuardianRecords carry the
// temples' gargoyles, golems and fire dragons as plain mobs (a home cell, then the framework's
// record), the little dragons as flies and no little dragon population in the creature block: the
// species were not built yet when they were written.
constexpr int kGuardianRecordsMissing = 532;
// Gargoyles, golems and little dragons carry their own records, and the creature block carries the
// little dragon population again.
constexpr int kGuardianRecords = 559;
// This project's own files from the version above to the one before kGhostSpawnState carry no
// ghost spawner state in the creature block: the ghosts were not built yet when they were written.
constexpr int kGhostSpawnStateMissing = 532;
// The creature block carries the ghost spawner's state again.
constexpr int kGhostSpawnState = 561;
// This project's own files from the version above to the one before kPetHouseId save pets with the
// creature's record alone: the pet's own record was not built yet when they were written.
constexpr int kPetHouseIdMissing = 532;
// Pet records carry their house id again.
constexpr int kPetHouseId = 562;
// This project's own files from the version above to the one before kZombieRecords carry the
// zombies as plain monsters (the framework's record only) and no zombie spawner state in the
// creature block: the species was not built yet when those files were written.
constexpr int kZombieRecordsMissing = 532;
// Zombies carry their own records, and the creature block carries the zombie spawner's state.
constexpr int kZombieRecords = 563;
// This project's own files from the version above to the one before kCaveCrawlerSpawnStates carry
// no slug or spider spawn state in the creature block: the species were not built yet when they
// were written.
constexpr int kCaveCrawlerSpawnStatesMissing = 532;
// The creature block carries the slugs' and the spiders' spawn states again.
constexpr int kCaveCrawlerSpawnStates = 557;
// This project's own files from the version above to the one before kSheepRecords save sheep with
// the animal's record alone: the sheep's stage and stage clock were not written yet.
constexpr int kSheepRecordsMissing = 532;
// Sheep records carry their stage and stage clock again.
constexpr int kSheepRecords = 572;
// This project's own files from the version above to the one before kSpawnCubeRecord save spawn
// cubes as plain placed entities: the cube's own record was not built yet when they were written.
constexpr int kSpawnCubeRecordMissing = 532;
// Spawn cubes carry their spawn timer and state before the placed entity's record.
constexpr int kSpawnCubeRecord = 570;
// This project's own files from the version above to the one before kTentaclesSpawnerCooldown
// save the tentacle spawner with the behaviour's record alone: its cool-down was not kept yet.
constexpr int kTentaclesSpawnerCooldownMissing = 532;
// Tentacle spawner records carry their cool-down.
constexpr int kTentaclesSpawnerCooldown = 581;
// This project's own files from the version above to the one before kYetiRecord save yetis with
// the creature's record alone: the yeti's own fields were not built yet.
constexpr int kYetiRecordMissing = 532;
// Yeti records carry the cargo, the freed state and the roaming cell before the creature's record.
constexpr int kYetiRecord = 582;
// This project's own files from the version above to the one before kWormSpawnState carry no
// giant worm spawner state in the creature block: the worms were not built yet when they were
// written.
constexpr int kWormSpawnStateMissing = 532;
// The creature block carries the giant worm spawner's state again.
constexpr int kWormSpawnState = 575;
// This project's own files from the version above to the one before kVampireGuardRecords save
// vampire guards as plain mobs (a home cell, then the monster's record) and carry no guard
// placement flag in the creature block: the guards were not built yet when they were written.
constexpr int kVampireGuardRecordsMissing = 532;
// Vampire guards carry their own records, and the creature block carries the placement flag.
constexpr int kVampireGuardRecords = 576;
// This project's own files from the version above to the one before kEnemyBuildingRecord save enemy
// buildings as plain placed entities: the building's own record was not built yet when they were
// written.
constexpr int kEnemyBuildingRecordMissing = 532;
// Enemy buildings carry their state name and health before the placed entity's record.
constexpr int kEnemyBuildingRecord = 577;
// This project's own files from the version above to the one before kOctopusSpawnState hold no
// octopus spawn timer in the creature block: the octopuses were not built yet when they were written.
constexpr int kOctopusSpawnStateMissing = 532;
// The creature block carries the octopuses' spawn timer.
constexpr int kOctopusSpawnState = 615;
// The version every writer writes: from here on the creature block carries the hosted game's
// wave record (kHlkWavesRecord in Source/Game/net/HlkRecordVersions.h) and the octopuses' spawn
// timer.
constexpr int kCurrent = 615;
} // namespace SaveVersion
