// Every class registered by name: each name creates its own class, whatever the letter case, is
// the name under which the class is known when class names are stored, and comes back from a save
// as the same class.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/ai/FlipTransformScaleToAiWay.h"
#include "Source/Game/ai/FlyPathBehaviour.h"
#include "Source/Game/ai/PathfindingBehaviour.h"
#include "Source/Game/ai/RigidBodySimplyfied.h"
#include "Source/Game/ai/TransformToParentAI.h"
#include "Source/Game/buildings/AncientDoor.h"
#include "Source/Game/buildings/BaseBuildingBehaviour.h"
#include "Source/Game/buildings/Biome1CrystalEntity.h"
#include "Source/Game/buildings/CannonEntity.h"
#include "Source/Game/buildings/ChestEntity.h"
#include "Source/Game/buildings/DeviceEntity.h"
#include "Source/Game/buildings/DigMachineEntity.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/buildings/ElfMineTableBehaviour.h"
#include "Source/Game/buildings/GodAltarEntity.h"
#include "Source/Game/buildings/GreatePortalEntity.h"
#include "Source/Game/buildings/IncubatorBehaviour.h"
#include "Source/Game/buildings/IncubatorEntity.h"
#include "Source/Game/buildings/LadderEntity.h"
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/buildings/LibraryBehaviour.h"
#include "Source/Game/buildings/MainWarehouseEntity.h"
#include "Source/Game/buildings/MsgControlledEntity.h"
#include "Source/Game/buildings/MsgStateEntity.h"
#include "Source/Game/buildings/NewYearTreeEntity.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/buildings/PirateLighthouseEntity.h"
#include "Source/Game/buildings/PortalShardEntity.h"
#include "Source/Game/buildings/PrisonDoor.h"
#include "Source/Game/buildings/ShopEntity.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/buildings/StaticPortalEntity.h"
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "Source/Game/buildings/TrainingDeviceEntity.h"
#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/buildings/TrolleySwitchEntity.h"
#include "Source/Game/buildings/WineBarrelEntity.h"
#include "Source/Game/combat/AddEffectBehaviour.h"
#include "Source/Game/combat/ArrowTowerEntity.h"
#include "Source/Game/combat/CannonBall.h"
#include "Source/Game/combat/CannonBehaviour.h"
#include "Source/Game/combat/CatapultTowerEntity.h"
#include "Source/Game/combat/ChainProjectileBehaviour.h"
#include "Source/Game/combat/DistanceBattleBehaviour.h"
#include "Source/Game/combat/DistanceBattleExBehaviour.h"
#include "Source/Game/combat/EnemySensorBehaviour.h"
#include "Source/Game/combat/ExplodeOnCollide.h"
#include "Source/Game/combat/HealingRangeBehaviour.h"
#include "Source/Game/combat/KillMobBehaviour.h"
#include "Source/Game/combat/MCollect.h"
#include "Source/Game/combat/MCompas.h"
#include "Source/Game/combat/MExplosion.h"
#include "Source/Game/combat/MFireball.h"
#include "Source/Game/combat/MForest.h"
#include "Source/Game/combat/MHorn.h"
#include "Source/Game/combat/MIceArrow.h"
#include "Source/Game/combat/MLight.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/combat/MPortalBiome.h"
#include "Source/Game/combat/MSpark.h"
#include "Source/Game/combat/MagicFindGuardianBehaviour.h"
#include "Source/Game/combat/ManaGeneratorEntity.h"
#include "Source/Game/combat/MeleBattleBehaviour.h"
#include "Source/Game/combat/MeleBattleExBehaviour.h"
#include "Source/Game/combat/MissileCatchBehaviour.h"
#include "Source/Game/combat/RandomBoneDamage.h"
#include "Source/Game/combat/RangeAttackBehaviour.h"
#include "Source/Game/combat/RangeAttackConstructBurner.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/combat/SpellForbidBehaviour.h"
#include "Source/Game/combat/StayTower.h"
#include "Source/Game/combat/StunBehaviour.h"
#include "Source/Game/combat/TeslaTowerEntity.h"
#include "Source/Game/combat/TrapEntity.h"
#include "Source/Game/creatures/AnimalTrapEntity.h"
#include "Source/Game/creatures/BaseMob.h"
#include "Source/Game/creatures/CreatureSpawnBehaviour.h"
#include "Source/Game/creatures/EnemyDifficultChanger.h"
#include "Source/Game/creatures/HeroWerewolfAttackModifier.h"
#include "Source/Game/creatures/HighlandMonstersWaveBehaviour.h"
#include "Source/Game/creatures/MobActionsBehaviour.h"
#include "Source/Game/creatures/MobControlAnimationSpeed.h"
#include "Source/Game/creatures/MobRenderBehaviour.h"
#include "Source/Game/creatures/MonsterLogicBehaviour.h"
#include "Source/Game/creatures/PirateShipDestroyer.h"
#include "Source/Game/creatures/PirateSpawner.h"
#include "Source/Game/creatures/PopulationBehaviour.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/creatures/RequestMonsterSpawnerBehaviour.h"
#include "Source/Game/creatures/ScorpioBaseEntity.h"
#include "Source/Game/creatures/ScorpioSphinxSpawner.h"
#include "Source/Game/creatures/ScorpioTempleBehaviour.h"
#include "Source/Game/creatures/TargetLogicBehaviour.h"
#include "Source/Game/dwarves/BloodMoonBehaviour.h"
#include "Source/Game/dwarves/DwarfGhost.h"
#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/dwarves/HeroBehaviour.h"
#include "Source/Game/dwarves/HeroBlowThrowerBehaviour.h"
#include "Source/Game/dwarves/HeroDragonMageBehaviour.h"
#include "Source/Game/dwarves/HeroFrogAdditional.h"
#include "Source/Game/dwarves/HeroGirlNatureBehaviour.h"
#include "Source/Game/dwarves/HeroLycanthropyBehaviour.h"
#include "Source/Game/dwarves/HeroPriestBehaviour.h"
#include "Source/Game/dwarves/HeroRestingDiggerBehaviour.h"
#include "Source/Game/dwarves/HeroScientistBehaviour.h"
#include "Source/Game/dwarves/HeroStatueBehaviour.h"
#include "Source/Game/dwarves/HeroStatuesShopBehaviour.h"
#include "Source/Game/dwarves/InvulnerableBehaviour.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/LycanthropyBehaviour.h"
#include "Source/Game/dwarves/SkillChanger.h"
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"
#include "Source/Game/dwarves/StartupEquipBehaviour.h"
#include "Source/Game/dwarves/TakeToTableBehaviour.h"
#include "Source/Game/environment/DestroyWaterEmptyBehaviour.h"
#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/environment/TreeMagnetBehaviour.h"
#include "Source/Game/environment/WaterController.h"
#include "Source/Game/environment/WaterFallOnCrashBehaviour.h"
#include "Source/Game/hud/EnergyUIBehaviour.h"
#include "Source/Game/hud/LayoutTitleHintBehaviour.h"
#include "Source/Game/hud/TargetUIBehaviour.h"
#include "Source/Game/hud/UIDrawBewareBehaviour.h"
#include "Source/Game/hud/UIDrawRadiusBehaviour.h"
#include "Source/Game/hud/UIDrawRectBehaviour.h"
#include "Source/Game/hud/UIDwarfActionBehaviour.h"
#include "Source/Game/hud/UISpeakerBehaviour.h"
#include "Source/Game/hud/UITimerBehaviour.h"
#include "Source/Game/items/BlinkEntityBehaviour.h"
#include "Source/Game/items/DropRecipeOnDieBehaviour.h"
#include "Source/Game/items/DynamicEntityNotify.h"
#include "Source/Game/items/DynamicItemEntity.h"
#include "Source/Game/items/FireworksEntity.h"
#include "Source/Game/items/ItemEntityInfoPanel.h"
#include "Source/Game/items/OpenTechnologiesOnStart.h"
#include "Source/Game/items/ParcelEntity.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/items/SpineSpliter.h"
#include "Source/Game/items/TreeBlockBehaviour.h"
#include "Source/Game/menus/SecretRecipesListener.h"
#include "Source/Game/menus/TechnologyScrollBehaviour.h"
#include "Source/Game/net/HLK_Warehouse.h"
#include "Source/Game/objects/BlockPositionTracker.h"
#include "Source/Game/objects/ClickCatcherBehaviour.h"
#include "Source/Game/objects/ClickListenerBehaviour.h"
#include "Source/Game/objects/DestroyDurationBehaviour.h"
#include "Source/Game/objects/DestroyOutFrustumBehaviour.h"
#include "Source/Game/objects/DisableDefaultBlockDrawBehaviour.h"
#include "Source/Game/objects/DisableDevicesBehaviour.h"
#include "Source/Game/objects/EventBehaviour.h"
#include "Source/Game/objects/ExecutionOrder.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameBehaviourNetworkTools.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/RandomInstantiateBehaviour.h"
#include "Source/Game/objects/SaveableGameObject.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/objects/TransformToParent.h"
#include "Source/Game/quests/AddBeastiaryBehaviour.h"
#include "Source/Game/races/BattleToad.h"
#include "Source/Game/races/BattleToadEnemyBehaviour.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleNest.h"
#include "Source/Game/races/CaveGoblinsHatchEntity.h"
#include "Source/Game/races/CaveGoblinsMainBuildingEntity.h"
#include "Source/Game/races/CaveGodEntity.h"
#include "Source/Game/races/CaveOrcLogic.h"
#include "Source/Game/races/ColonyBehaviour.h"
#include "Source/Game/races/DigWorm.h"
#include "Source/Game/races/DigWormSpawner.h"
#include "Source/Game/races/DragonEgg.h"
#include "Source/Game/races/Ent.h"
#include "Source/Game/races/EntSpawner.h"
#include "Source/Game/races/Flyes.h"
#include "Source/Game/races/FrostlingCampEntity.h"
#include "Source/Game/races/GetCanHealEnemyBehavoiur.h"
#include "Source/Game/races/GoblinsCampEntity.h"
#include "Source/Game/races/ImpPet.h"
#include "Source/Game/races/Kraken.h"
#include "Source/Game/races/KrakenPart.h"
#include "Source/Game/races/KrakenTentacles.h"
#include "Source/Game/races/KrakenTentaclesSpawner.h"
#include "Source/Game/races/LevelBossOrc.h"
#include "Source/Game/races/LurkerColonyAwakener.h"
#include "Source/Game/races/LurkerLogic.h"
#include "Source/Game/races/LurkerSpawner.h"
#include "Source/Game/races/OctopusNestBuildingEntity.h"
#include "Source/Game/races/PauseUnexploredCreature.h"
#include "Source/Game/races/Pirate.h"
#include "Source/Game/races/PirateBehaviour.h"
#include "Source/Game/races/PirateBoss.h"
#include "Source/Game/races/RaiderHostilityMarker.h"
#include "Source/Game/races/RatNestEntity.h"
#include "Source/Game/races/ScorpioSphinx.h"
#include "Source/Game/races/SpawnCubeEntity.h"
#include "Source/Game/races/StandartEnemyBuilding.h"
#include "Source/Game/races/Tentacles.h"
#include "Source/Game/races/TentaclesSpawner.h"
#include "Source/Game/races/TotemColonyActivatorBehaviour.h"
#include "Source/Game/races/TotemColonyBehaviour.h"
#include "Source/Game/races/Troll.h"
#include "Source/Game/races/VivernBoss.h"
#include "Source/Game/races/WeredwarfLogic.h"
#include "Source/Game/races/Werewolf.h"
#include "Source/Game/races/WolfAttackBehaviour.h"
#include "Source/Game/races/WolfSpawner.h"
#include "Source/Game/races/WormSlimeRenderer.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/DrawSimpleIconBehaviour.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/EarthQuakeBehaviour.h"
#include "Source/Game/render/EffectPlayBehaviour.h"
#include "Source/Game/render/EventInstantiateBehaviour.h"
#include "Source/Game/render/EventSoundBehaviour.h"
#include "Source/Game/render/FaderBehaviour.h"
#include "Source/Game/render/RandomStateBehaviour.h"
#include "Source/Game/render/SoundSourceBehaviour.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "Source/Game/render/SpineRenderBehaviour.h"
#include "Source/Game/render/SpineSkinGroupsBehaviour.h"
#include "Source/Game/render/SpineSlotsAttachmentsBehaviour.h"
#include "Source/Game/render/SpineSlotsVisibilityBehaviour.h"
#include "Source/Game/render/VisibleOnSpineAttach.h"
#include "Source/Game/tools/Debug_TestRigidbody.h"
#include "Source/Game/world/AnimatedItemEntity.h"
#include "Source/Game/world/AreaScanAsyncBehaviour.h"
#include "Source/Game/world/BackgroundBlocksRender.h"
#include "Source/Game/world/BlockCrashBehaviour.h"
#include "Source/Game/world/BlocksPrefabBehaviuor.h"
#include "Source/Game/world/DestroyOnCrashBehaviour.h"
#include "Source/Game/world/HellPortalEntity.h"
#include "Source/Game/world/SpawnBlockBehaviour.h"
#include "Source/Game/worldgen/SpawnMarkerBehaviour.h"
#include "tests/Game/objects/ObjectTestSupport.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

namespace
{
// One row of the tables below: the name a class is registered under and the exact class expected
// back. The two are kept apart because they need not match, as in the row that registers
// RaiderHostilityMarker under "PirateAggroMarker".
struct Registration
{
    // The exact registered spelling, letter case included. It is what the factory must report for
    // the type, the key for the execution order lookup, and the object name by which the save
    // tests find their objects again.
    const char* name;
    // A reference is enough because type_info objects live until the program ends. typeid applied
    // to a class name gives that very class, so comparing it with the typeid of a created object
    // shows a difference even when the object is of a derived class.
    const std::type_info& type;
};

// Every behaviour class the factory registers needs a row here, as the set of names is compared as
// a whole: a class registered without a row fails the first test. The same rows also drive the
// execution order test and the save round trip, so a class listed here must be creatable on its
// own, attachable to a SaveableGameObject and loadable from a scene save. Names must be unique,
// because the save test expects exactly one object for each.
const Registration kBehaviours[] = {
    {"AddBeastiaryBehaviour", typeid(AddBeastiaryBehaviour)},
    {"AddEffectBehaviour", typeid(AddEffectBehaviour)},
    {"AnimationBehaviour", typeid(AnimationBehaviour)},
    {"AreaScanAsyncBehaviour", typeid(AreaScanAsyncBehaviour)},
    {"BackgroundBlocksRender", typeid(BackgroundBlocksRender)},
    {"BaseBuildingBehaviour", typeid(BaseBuildingBehaviour)},
    {"BeetleNestBehaviour", typeid(BeetleNestBehaviour)},
    {"Blackboard", typeid(Blackboard)},
    {"BloodMoonBehaviour", typeid(BloodMoonBehaviour)},
    {"BlinkEntityBehaviour", typeid(BlinkEntityBehaviour)},
    {"BlockCrashBehaviour", typeid(BlockCrashBehaviour)},
    {"BlockPositionTracker", typeid(BlockPositionTracker)},
    {"BlocksPrefabBehaviuor", typeid(BlocksPrefabBehaviuor)},
    {"BattleToadEnemyBehaviour", typeid(BattleToadEnemyBehaviour)},
    {"BoneAttachBehaviour", typeid(BoneAttachBehaviour)},
    {"CannonBall", typeid(CannonBall)},
    {"CannonBehaviour", typeid(CannonBehaviour)},
    {"CaveOrcLogic", typeid(CaveOrcLogic)},
    {"ChainProjectileBehaviour", typeid(ChainProjectileBehaviour)},
    {"ClickCatcherBehaviour", typeid(ClickCatcherBehaviour)},
    {"ClickListenerBehaviour", typeid(ClickListenerBehaviour)},
    {"ColonyBehaviour", typeid(ColonyBehaviour)},
    {"CreatureSpawnBehaviour", typeid(CreatureSpawnBehaviour)},
    {"DestroyDurationBehaviour", typeid(DestroyDurationBehaviour)},
    {"DestroyOnCrashBehaviour", typeid(DestroyOnCrashBehaviour)},
    {"DestroyOutFrustumBehaviour", typeid(DestroyOutFrustumBehaviour)},
    {"DestroyWaterEmptyBehaviour", typeid(DestroyWaterEmptyBehaviour)},
    {"DisableDefaultBlockDrawBehaviour", typeid(DisableDefaultBlockDrawBehaviour)},
    {"DisableDevicesBehaviour", typeid(DisableDevicesBehaviour)},
    {"DistanceBattleBehaviour", typeid(DistanceBattleBehaviour)},
    {"DistanceBattleExBehaviour", typeid(DistanceBattleExBehaviour)},
    {"DrawSimpleIconBehaviour", typeid(DrawSimpleIconBehaviour)},
    {"DropRecipeOnDieBehaviour", typeid(DropRecipeOnDieBehaviour)},
    {"DwarfSpawner", typeid(DwarfSpawner)},
    {"DynamicEntityNotify", typeid(DynamicEntityNotify)},
    {"DynamicLightBehaviour", typeid(DynamicLightBehaviour)},
    {"DynamicWater", typeid(DynamicWater)},
    {"EarthQuakeBehaviour", typeid(EarthQuakeBehaviour)},
    {"ElfMineTableBehaviour", typeid(ElfMineTableBehaviour)},
    {"EffectPlayBehaviour", typeid(EffectPlayBehaviour)},
    {"EnemyDifficultChanger", typeid(EnemyDifficultChanger)},
    {"EnemySensorBehaviour", typeid(EnemySensorBehaviour)},
    {"EnergyUIBehaviour", typeid(EnergyUIBehaviour)},
    {"EventBehaviour", typeid(EventBehaviour)},
    {"EventInstantiateBehaviour", typeid(EventInstantiateBehaviour)},
    {"EventSoundBehaviour", typeid(EventSoundBehaviour)},
    {"ExplodeOnCollide", typeid(ExplodeOnCollide)},
    {"FaderBehaviour", typeid(FaderBehaviour)},
    {"FlipTransformScaleToAiWay", typeid(FlipTransformScaleToAiWay)},
    {"FlyPathBehaviour", typeid(FlyPathBehaviour)},
    {"GameBehaviourNetworkTools", typeid(GameBehaviourNetworkTools)},
    {"GetCanHealEnemyBehavoiur", typeid(GetCanHealEnemyBehavoiur)},
    {"HealingRangeBehaviour", typeid(HealingRangeBehaviour)},
    {"HeroBehaviour", typeid(HeroBehaviour)},
    {"HeroBlowThrowerBehaviour", typeid(HeroBlowThrowerBehaviour)},
    {"HeroDragonMageBehaviour", typeid(HeroDragonMageBehaviour)},
    {"HeroFrogAdditional", typeid(HeroFrogAdditional)},
    {"HeroGirlNatureBehaviour", typeid(HeroGirlNatureBehaviour)},
    {"HeroLycanthropyBehaviour", typeid(HeroLycanthropyBehaviour)},
    {"HeroPriestBehaviour", typeid(HeroPriestBehaviour)},
    {"HeroRestingDiggerBehaviour", typeid(HeroRestingDiggerBehaviour)},
    {"HeroScientistBehaviour", typeid(HeroScientistBehaviour)},
    {"HeroStatueBehaviour", typeid(HeroStatueBehaviour)},
    {"HeroStatuesShopBehaviour", typeid(HeroStatuesShopBehaviour)},
    {"HeroWerewolfAttackModifier", typeid(HeroWerewolfAttackModifier)},
    {"HighlandMonstersWaveBehaviour", typeid(HighlandMonstersWaveBehaviour)},
    {"IncubatorBehaviour", typeid(IncubatorBehaviour)},
    {"InvulnerableBehaviour", typeid(InvulnerableBehaviour)},
    {"ItemEntityInfoPanel", typeid(ItemEntityInfoPanel)},
    {"KillMobBehaviour", typeid(KillMobBehaviour)},
    {"LayoutHintBehaviour", typeid(LayoutHintBehaviour)},
    {"LayoutTitleHintBehaviour", typeid(LayoutTitleHintBehaviour)},
    {"LibraryBehaviour", typeid(LibraryBehaviour)},
    {"LimitationBehaviour", typeid(LimitationBehaviour)},
    {"LycanthropyBehaviour", typeid(LycanthropyBehaviour)},
    {"MagicFindGuardianBehaviour", typeid(MagicFindGuardianBehaviour)},
    {"MeleBattleBehaviour", typeid(MeleBattleBehaviour)},
    {"MeleBattleExBehaviour", typeid(MeleBattleExBehaviour)},
    {"MissileCatchBehaviour", typeid(MissileCatchBehaviour)},
    {"MobActionsBehaviour", typeid(MobActionsBehaviour)},
    {"MobControlAnimationSpeed", typeid(MobControlAnimationSpeed)},
    {"MobRenderBehaviour", typeid(MobRenderBehaviour)},
    {"MonsterLogicBehaviour", typeid(MonsterLogicBehaviour)},
    {"OpenTechnologiesOnStart", typeid(OpenTechnologiesOnStart)},
    {"PathfindingBehaviour", typeid(PathfindingBehaviour)},
    {"PauseUnexploredCreature", typeid(PauseUnexploredCreature)},
    {"PirateAggroMarker", typeid(RaiderHostilityMarker)},
    {"PirateBehaviour", typeid(PirateBehaviour)},
    {"PirateShipDestroyer", typeid(PirateShipDestroyer)},
    {"PirateSpawner", typeid(PirateSpawner)},
    {"PopulationBehaviour", typeid(PopulationBehaviour)},
    {"RandomBoneDamage", typeid(RandomBoneDamage)},
    {"RandomInstantiateBehaviour", typeid(RandomInstantiateBehaviour)},
    {"RandomStateBehaviour", typeid(RandomStateBehaviour)},
    {"RangeAttackBehaviour", typeid(RangeAttackBehaviour)},
    {"RangeAttackConstructBurner", typeid(RangeAttackConstructBurner)},
    {"RequestMonsterSpawnerBehaviour", typeid(RequestMonsterSpawnerBehaviour)},
    {"ResourceDropBehaviour", typeid(ResourceDropBehaviour)},
    {"RigidBodySimplyfied", typeid(RigidBodySimplyfied)},
    {"ScorpioSphinxSpawner", typeid(ScorpioSphinxSpawner)},
    {"ScorpioTempleBehaviour", typeid(ScorpioTempleBehaviour)},
    {"SecretRecipesListener", typeid(SecretRecipesListener)},
    {"ShipCannonBehaviour", typeid(ShipCannonBehaviour)},
    {"SkillChanger", typeid(SkillChanger)},
    {"SoundSourceBehaviour", typeid(SoundSourceBehaviour)},
    {"SpawnBlockBehaviour", typeid(SpawnBlockBehaviour)},
    {"SpawnMarkerBehaviour", typeid(SpawnMarkerBehaviour)},
    {"SpellForbidBehaviour", typeid(SpellForbidBehaviour)},
    {"SpineAttachesBehaviour", typeid(SpineAttachesBehaviour)},
    {"SpineBehaviour", typeid(SpineBehaviour)},
    {"SpineRenderBehaviour", typeid(SpineRenderBehaviour)},
    {"SpineSkinGroupsBehaviour", typeid(SpineSkinGroupsBehaviour)},
    {"SpineSlotsAttachmentsBehaviour", typeid(SpineSlotsAttachmentsBehaviour)},
    {"SpineSlotsVisibilityBehaviour", typeid(SpineSlotsVisibilityBehaviour)},
    {"SpineSpliter", typeid(SpineSpliter)},
    {"StartupEquipBehaviour", typeid(StartupEquipBehaviour)},
    {"StunBehaviour", typeid(StunBehaviour)},
    {"TakeToTableBehaviour", typeid(TakeToTableBehaviour)},
    {"TargetLogicBehaviour", typeid(TargetLogicBehaviour)},
    {"TargetUIBehaviour", typeid(TargetUIBehaviour)},
    {"TechnologyScrollBehaviour", typeid(TechnologyScrollBehaviour)},
    {"TimeStampBehaviour", typeid(TimeStampBehaviour)},
    {"TotemColonyActivatorBehaviour", typeid(TotemColonyActivatorBehaviour)},
    {"TotemColonyBehaviour", typeid(TotemColonyBehaviour)},
    {"TransformToParent", typeid(TransformToParent)},
    {"TransformToParentAI", typeid(TransformToParentAI)},
    {"TreeBlockBehaviour", typeid(TreeBlockBehaviour)},
    {"TreeMagnetBehaviour", typeid(TreeMagnetBehaviour)},
    {"UIDrawBewareBehaviour", typeid(UIDrawBewareBehaviour)},
    {"UIDrawRadiusBehaviour", typeid(UIDrawRadiusBehaviour)},
    {"UIDrawRectBehaviour", typeid(UIDrawRectBehaviour)},
    {"UIDwarfActionBehaviour", typeid(UIDwarfActionBehaviour)},
    {"UISpeakerBehaviour", typeid(UISpeakerBehaviour)},
    {"UITimerBehaviour", typeid(UITimerBehaviour)},
    {"VisibleOnSpineAttach", typeid(VisibleOnSpineAttach)},
    {"WaterController", typeid(WaterController)},
    {"WaterFallOnCrashBehaviour", typeid(WaterFallOnCrashBehaviour)},
    {"WormSlimeRenderer", typeid(WormSlimeRenderer)},
    {"DigWormSpawner", typeid(DigWormSpawner)},
    {"EntSpawner", typeid(EntSpawner)},
    // The kraken's eye and tentacles, its tentacle spawner and the general one.
    {"KrakenEye", typeid(KrakenEye)},
    {"KrakenTentacles", typeid(KrakenTentacles)},
    {"KrakenTentaclesSpawner", typeid(KrakenTentaclesSpawner)},
    {"TentaclesSpawner", typeid(TentaclesSpawner)},
    // The lurkers' colony spawner, colony awakener and logic.
    {"LurkerSpawner", typeid(LurkerSpawner)},
    {"LurkerColonyAwakener", typeid(LurkerColonyAwakener)},
    {"LurkerLogic", typeid(LurkerLogic)},
    // The blood-moon pack's spawner and the wolves' infecting bite.
    {"WolfSpawner", typeid(WolfSpawner)},
    {"WolfAttackBehaviour", typeid(WolfAttackBehaviour)},
    // The logic of a dwarf's werewolf.
    {"WeredwarfLogic", typeid(WeredwarfLogic)},
};

// Object classes that take part in the scene's save round trip as well as in the creation test. A
// newly registered object class goes either here or into kWorldEntities, depending on who saves
// it; left out of both, it makes the comparison of names fail.
const Registration kGameObjects[] = {
    {"GameObject", typeid(GameObject)},
    {"SaveableGameObject", typeid(SaveableGameObject)},
};

// Placed world entities: counted objects that the world's lists own and the world's stream saves,
// so they are left out of the scene's save round trip.
const Registration kWorldEntities[] = {
    {"AnimatedItemEntity", typeid(AnimatedItemEntity)},
    {"FireworksEntity", typeid(FireworksEntity)},
    {"ParcelEntity", typeid(ParcelEntity)},
    {"DynamicItemEntity", typeid(DynamicItemEntity)},
    {"HellPortalEntity", typeid(HellPortalEntity)},
    {"LadderEntity", typeid(LadderEntity)},
    {"TotemEntity", typeid(TotemEntity)},
    {"SignEntity", typeid(SignEntity)},
    {"MExplosion", typeid(MExplosion)},
    {"MHorn", typeid(MHorn)},
    {"MLight", typeid(MLight)},
    {"DwarfGhost", typeid(DwarfGhost)},
    {"MainWarehouseEntity", typeid(MainWarehouseEntity)},
    {"TempleEntity", typeid(TempleEntity)},
    {"ChestEntity", typeid(ChestEntity)},
    {"MsgStateEntity", typeid(MsgStateEntity)},
    {"MsgControlledEntity", typeid(MsgControlledEntity)},
    // The data-driven mob: the creature registry keeps and saves it.
    {"BaseMob", typeid(BaseMob)},
    // The beast of a dwarf with lycanthropy.
    {"Werewolf", typeid(Werewolf)},
    {"BattleToad", typeid(BattleToad)},
    // The tame imp of a pet house.
    {"ImpPet", typeid(ImpPet)},
    // The sky octopus's nest.
    {"OctopusNestBuildingEntity", typeid(OctopusNestBuildingEntity)},
    {"PirateBoss", typeid(PirateBoss)},
    {"Pirate", typeid(Pirate)},
    {"LevelBossOrc", typeid(LevelBossOrc)},
    {"Kraken", typeid(Kraken)},
    {"DeviceEntity", typeid(DeviceEntity)},
    {"DigMachineEntity", typeid(DigMachineEntity)},
    {"ElevatorFunicularEntity", typeid(ElevatorFunicularEntity)},
    {"TrolleyEntity", typeid(TrolleyEntity)},
    {"TrolleySwitchEntity", typeid(TrolleySwitchEntity)},
    {"PyramidSpawnerEntity", typeid(PyramidSpawnerEntity)},
    {"IncubatorEntity", typeid(IncubatorEntity)},
    {"ScorpioBaseEntity", typeid(ScorpioBaseEntity)},
    {"MFireball", typeid(MFireball)},
    {"MIceArrow", typeid(MIceArrow)},
    {"MSpark", typeid(MSpark)},
    // The sphinx boss: a behaviour-based mob that its altar carries.
    {"ScorpioSphinx", typeid(ScorpioSphinx)},
    {"PirateLighthouseEntity", typeid(PirateLighthouseEntity)},
    // The rigid-body test object of the debug tools: never saved.
    {"Debug_TestRigidbody", typeid(Debug_TestRigidbody)},
    {"WineBarrelEntity", typeid(WineBarrelEntity)},
    {"NewYearTreeEntity", typeid(NewYearTreeEntity)},
    {"ShopEntity", typeid(ShopEntity)},
    {"AncientDoor", typeid(AncientDoor)},
    {"PrisonDoor", typeid(PrisonDoor)},
    {"GodAltarEntity", typeid(GodAltarEntity)},
    {"CaveGodEntity", typeid(CaveGodEntity)},
    // The cave goblin village buildings.
    {"CaveGoblinsBuildingEntity", typeid(CaveGoblinsBuildingEntity)},
    {"CaveGoblinsMainBuildingEntity", typeid(CaveGoblinsMainBuildingEntity)},
    {"CaveGoblinsHatchEntity", typeid(CaveGoblinsHatchEntity)},
    {"AnimalTrapEntity", typeid(AnimalTrapEntity)},
    {"PetHouseEntity", typeid(PetHouseEntity)},
    {"TrainingDeviceEntity", typeid(TrainingDeviceEntity)},
    {"Biome1CrystalEntity", typeid(Biome1CrystalEntity)},
    {"BeetleEgg", typeid(BeetleEgg)},
    {"MPortal", typeid(MPortal)},
    {"MPortalBiome", typeid(MPortalBiome)},
    {"MCompas", typeid(MCompas)},
    {"MCollect", typeid(MCollect)},
    {"MForest", typeid(MForest)},
    {"GreatePortalEntity", typeid(GreatePortalEntity)},
    {"PortalShardEntity", typeid(PortalShardEntity)},
    {"LevelPortal", typeid(LevelPortal)},
    {"SpawnCubeEntity", typeid(SpawnCubeEntity)},
    {"StaticPortalEntity", typeid(StaticPortalEntity)},
    {"TornadoEntity", typeid(TornadoEntity)},
    // A player's warehouse in a hosted game.
    {"HLK_Warehouse", typeid(HLK_Warehouse)},
    {"ArrowTowerEntity", typeid(ArrowTowerEntity)},
    {"CannonEntity", typeid(CannonEntity)},
    {"ManaGeneratorEntity", typeid(ManaGeneratorEntity)},
    {"TrapEntity", typeid(TrapEntity)},
    // The digging worm and the ent: behaviour-based mobs the creature registry makes and saves.
    {"DigWorm", typeid(DigWorm)},
    {"Ent", typeid(Ent)},
    // The troll: a behaviour-based mob of the creature registry.
    {"Troll", typeid(Troll)},
    {"CatapultTowerEntity", typeid(CatapultTowerEntity)},
    {"TeslaTowerEntity", typeid(TeslaTowerEntity)},
    {"StayTower", typeid(StayTower)},
    // The frost folk's camp.
    {"FrostlingCampEntity", typeid(FrostlingCampEntity)},
    // The dragon egg and the flies.
    {"DragonEgg", typeid(DragonEgg)},
    {"Flyes", typeid(Flyes)},
    // The rats' nest.
    {"RatNestEntity", typeid(RatNestEntity)},
    // The goblins' camp.
    {"GoblinsCampEntity", typeid(GoblinsCampEntity)},
    // The tentacles that the tentacle spawner grows (never saved).
    {"Tentacles", typeid(Tentacles)},
    // The wyvern boss and the enemy building.
    {"VivernBoss", typeid(VivernBoss)},
    {"StandartEnemyBuilding", typeid(StandartEnemyBuilding)},
};

// Gives the all-lowercase spelling with which the factories are asked a second time. The text is
// taken by value, so the caller's string keeps its case. For example "BaseMob" becomes "basemob",
// while digits and underscores pass through, so "HLK_Warehouse" becomes "hlk_warehouse".
std::string Lower(std::string text)
{
    // The range test limits the change to the letters A to Z and does not depend on the locale,
    // unlike tolower. For 'M' the sum is 77 - 65 + 97 = 109, which is 'm'. The arithmetic is done
    // in int and narrowed to char again when the result is stored.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return text;
}

// The registered names, without those that tests register for themselves at run time.
template <class Factory>
std::set<std::string> RegisteredNames(const Factory& factory)
{
    // A set makes the comparison with the expected names independent of the order in which the
    // factory lists them.
    std::set<std::string> names;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: "Debug_TestRigidbody" has "Test" inside but stays in. It also means that a class of
    // the game must not be registered under a name starting with "Test": its row would be
    // expected, yet its name would be dropped here and the comparison would fail.
    for (const String& name : factory.GetNames())
        if (name.rfind("Test", 0) != 0)
            names.insert(name);
    // What is left are the names in their registered spelling, ready to be compared for equality
    // with the names of the tables.
    return names;
}

// Checks one factory against one or two tables in both directions: each row must create its class
// and be reported as its name, and the factory must hold no name beyond the rows. N and M are
// deduced from the arrays passed. A default argument takes no part in deduction, so M needs its
// own default of 1 to fit the one-row table used when the caller gives no second one. The function
// returns void because the ASSERT macros need that.
template <class Factory, size_t N, size_t M = 1>
void CheckRegistrations(const Factory& factory, const Registration (&table)[N],
                        const Registration (&more)[M] = {{"", typeid(void)}})
{
    // The rows of both tables are gathered by pointer, which avoids copying them. The pointers
    // stay valid for the whole call: the named tables are global, and a table made for the default
    // argument lives until the calling expression ends.
    std::vector<const Registration*> rows;
    // The first table is taken whole, without a test of the names, so each of its rows is asked of
    // the factory.
    for (const Registration& r : table)
        rows.push_back(&r);
    // A row whose name starts with the terminating zero is skipped. This lets the default table,
    // whose type is void and so can match no object, stand for "no second table" without being
    // asked of the factory.
    for (const Registration& r : more)
        if (*r.name)
            rows.push_back(&r);
    // Collects the names of both tables, so that the final comparison covers the factory as a
    // whole. Checking the object tables one at a time would report the names of the other table as
    // unexpected.
    std::set<std::string> expected;
    for (const Registration* row : rows)
    {
        const Registration& r = *row;
        // The name goes in before any creation is tried, in the spelling of the table. The
        // lowercase form is used only for asking and is not expected among the registered names.
        expected.insert(r.name);
        // Each name is asked twice, for example as "CannonBall" and as "cannonball", and both must
        // lead to the same class. This covers the lookup's indifference to case, while the stored
        // name keeps its capitals. The temporary strings in the braces live until the loop is
        // over, so binding a reference to them is fine.
        for (const std::string& asked : {std::string(r.name), Lower(r.name)})
        {
            // The smart pointer's type is worked out from what Create returns, so the same
            // template serves the behaviour factory and the object factory. The call inside
            // decltype is not evaluated and creates nothing; only the call in the parentheses
            // does. The object is deleted at the end of each turn, so no two products of this loop
            // exist at the same time.
            std::unique_ptr<std::remove_pointer_t<decltype(factory.Create(""))>> made(factory.Create(asked));
            // This must come before the next line, which dereferences the pointer. A failure here
            // is fatal and leaves the function at once, so the remaining rows and the final
            // comparison of names are not reached; the message gives the spelling that was asked.
            ASSERT_NE(made, nullptr) << asked;
            // Dereferencing gives typeid an object of a polymorphic class, so the class compared
            // is the one actually created, not the base class that Create returns. A mismatch does
            // not stop the loop, so several wrong rows show up in one run.
            EXPECT_EQ(typeid(*made), r.type) << asked;
        }
        // The way back, from class to name, which is needed when class names are stored. It must
        // give the registered spelling and not the name of the C++ class: for
        // RaiderHostilityMarker the answer has to be "PirateAggroMarker".
        EXPECT_EQ(factory.ClassNameOf(r.type), r.name);
    }
    // The loop above can notice only rows that the factory does not honour. This comparison adds
    // the other direction and fails for a class that was registered without getting a row in a
    // table. Rows given twice merge in the set and make no difference here.
    EXPECT_EQ(RegisteredNames(factory), expected);
}

// The scene saved into bytes and loaded back by a fresh manager.
void SaveAndLoadScene()
{
    // The bytes are kept in memory and are the one thing handed from the old manager to the new
    // one.
    testsupport::MemoryByteStream stream;
    // The manager is used without a null check, so one has to exist before this function is
    // called, and the objects to be saved must have been made by then.
    GameObjectManager::InstanceIfExists()->SaveState(stream);
    // The old manager goes before its successor is made, so that the two do not exist side by side
    // and the objects found after the load are those read from the stream. Pointers to objects
    // made before this call must not be used afterwards; the tests look their objects up again by
    // name.
    delete GameObjectManager::InstanceIfExists();
    // The result is not kept because the manager is reached through InstanceIfExists, which has to
    // return this new one from here on. It is left in place when the function ends, as the callers
    // search it.
    new GameObjectManager();
    // Writing has left the position behind the last byte, so it must go back to the start before
    // the same stream can be read.
    stream.Rewind();
    // A failed load is reported as fatal, but ASSERT_TRUE returns only from this function. The
    // calling test goes on to its own checks on the number of objects found.
    ASSERT_TRUE(GameObjectManager::InstanceIfExists()->LoadState(stream));
}

using RegistrationSaves = objtest::ObjectTest;
} // namespace

// Behaviours fill a single table, so the default second table is used. The test fails both for a
// row whose class is not created and for a registered behaviour that has no row.
TEST(Registrations, EveryBehaviourNameCreatesItsClass)
{
    CheckRegistrations(*GameBehaviourFactory::Instance(), kBehaviours);
}

TEST(Registrations, EveryGameObjectNameCreatesItsClass)
{
    // Both object tables go into one call because they share one factory, and the comparison of
    // names is valid only for their union. The split between them matters just for the save test,
    // which uses the first table alone.
    CheckRegistrations(*GameObjectFactory::Instance(), kGameObjects, kWorldEntities);
}

// Both classes come from the factory by name and are updated alike; what sets them apart is
// whether a save takes them along by default. The round trip of kGameObjects relies on this
// difference, since it has to force the plain object into the save.
TEST(Registrations, PlainObjectsDifferOnlyInSaveability)
{
    // The test owns both objects and deletes them at its end, so neither stays behind for tests
    // that run later.
    std::unique_ptr<GameObject> plain(GameObjectFactory::Instance()->Create("GameObject"));
    std::unique_ptr<GameObject> saveable(GameObjectFactory::Instance()->Create("SaveableGameObject"));
    EXPECT_TRUE(plain->IsUpdatable());
    // This is the default of an object on which SetForceSaveable has not been called.
    EXPECT_FALSE(plain->IsSaveable());
    EXPECT_TRUE(saveable->IsUpdatable());
    EXPECT_TRUE(saveable->IsSaveable());
}

// The order can be asked by class or by name, and both ways must agree for every registered
// behaviour. The fixed numbers then pin single places in the list, so inserting or moving an entry
// ahead of them means changing the numbers here too.
TEST(Registrations, ListedClassesTakeTheirPlaceInTheExecutionOrder)
{
    ExecutionOrder* order = ExecutionOrder::Instance();
    // A class outside the list gives -1, and the comparison also holds when both sides are -1. The
    // loop therefore demands agreement, not that every behaviour is listed. It does catch a class
    // registered under one name and listed under another, because the name used here is the
    // registered one.
    for (const Registration& r : kBehaviours)
        EXPECT_EQ(order->IndexOf(r.type), ExecutionOrder::IndexOfName(r.name)) << r.name;
    // TransformToParent and its AI variant hold neighbouring places, 7 and 8. An entry put between
    // them, or anywhere before them, breaks these lines.
    EXPECT_EQ(order->IndexOf(typeid(TransformToParent)), 7);
    EXPECT_EQ(order->IndexOf(typeid(TransformToParentAI)), 8);
    EXPECT_EQ(order->IndexOf(typeid(EffectPlayBehaviour)), 12);
    // The base class has no place of its own, and -1 is the answer for a type that is not listed.
    // Code that uses the index must treat this value apart from real places, which include small
    // numbers such as 7.
    EXPECT_EQ(order->IndexOf(typeid(GameBehaviour)), -1);
    EXPECT_EQ(ExecutionOrder::IndexOfName("StunBehaviour"), 20);
    // Unlike the factories, which accept any letter case, the order list is searched with the
    // exact spelling: "StunBehaviour" is at 20 while its lowercase form is not found.
    EXPECT_EQ(ExecutionOrder::IndexOfName("stunbehaviour"), -1);
}

// All behaviours go through one common save, each on an object of its own, so a record that is
// read too far or not far enough can also disturb those that follow it in the stream. The
// fixture's alias gives these tests a suite name of their own, which keeps them apart from the
// plain tests, as GoogleTest does not allow TEST and TEST_F to share one suite.
TEST_F(RegistrationSaves, EveryBehaviourNameComesBackFromASave)
{
    for (const Registration& r : kBehaviours)
    {
        // The holder is of the saveable class, so the scene's save takes it without being forced.
        // It is not handed to the manager explicitly: making it is enough for it to be found after
        // the load.
        auto* holder = new SaveableGameObject();
        // The behaviour's registered name doubles as the object's name, which ties the loaded
        // object to its row without relying on the order of loading.
        holder->SetName(r.name);
        GameBehaviour* behaviour = GameBehaviourFactory::Instance()->Create(r.name);
        // Set explicitly, so that the round trip covers every class whatever its own default for
        // saving is.
        behaviour->SetSaveable(true);
        // From here on the behaviour belongs with its holder, and the test does not delete it. It
        // is the only component the test adds, which is why one behaviour is expected after the
        // load.
        holder->AddComponent(behaviour);
    }
    // One save for all rows, after the last holder is complete. The pointers from the loop above
    // are out of scope by now, so nothing can reach the objects of the deleted manager.
    SaveAndLoadScene();
    for (const Registration& r : kBehaviours)
    {
        std::vector<GameObject*> found = GameObjectManager::InstanceIfExists()->FindByName(r.name);
        // Exactly one is demanded: none means that the object was lost, two that it was loaded
        // twice or that a name appears twice in the table. Both size checks are fatal because the
        // lines after them use the first element.
        ASSERT_EQ(found.size(), 1u) << r.name;
        ASSERT_EQ(found[0]->GetBehaviours().size(), 1u) << r.name;
        // The class is taken from the loaded behaviour itself, so a record restored as a base
        // class or as a neighbouring class is noticed even though the object and the count are
        // right.
        EXPECT_EQ(typeid(*found[0]->GetBehaviours()[0]), r.type) << r.name;
    }
}

// Here the class of the object itself is under test and no behaviours are added. Only kGameObjects
// is used, as the placed entities are not saved with the scene.
TEST_F(RegistrationSaves, EveryGameObjectNameComesBackFromASave)
{
    for (const Registration& r : kGameObjects)
    {
        GameObject* object = GameObjectFactory::Instance()->Create(r.name);
        object->SetName(r.name);
        // Needed for the plain GameObject, which is not saveable by default and would otherwise be
        // missing after the load. For SaveableGameObject the call changes nothing that this test
        // looks at.
        object->SetForceSaveable(true);
    }
    SaveAndLoadScene();
    for (const Registration& r : kGameObjects)
    {
        std::vector<GameObject*> found = GameObjectManager::InstanceIfExists()->FindByName(r.name);
        ASSERT_EQ(found.size(), 1u) << r.name;
        // Tells the two classes apart after the load: a plain object that came back as a
        // SaveableGameObject, or the reverse, would have the right name and still fail here.
        EXPECT_EQ(typeid(*found[0]), r.type) << r.name;
    }
}

// A class belongs in this list as long as it adds nothing to the saved record. Giving one of them
// a saved field changes the length of its record and fails the test, a reminder that records
// already written in the one-byte form no longer fit the new reader.
TEST(Registrations, StatelessBehavioursRecordOnlyTheEnabledByte)
{
    // Their timers, contacts, effects and lists start afresh after a load; the record is the
    // base's one byte.
    const char* names[] = {"DestroyDurationBehaviour",
                           "DestroyOnCrashBehaviour",
                           "DestroyOutFrustumBehaviour",
                           "DestroyWaterEmptyBehaviour",
                           "EarthQuakeBehaviour",
                           "EffectPlayBehaviour",
                           "EventBehaviour",
                           "EventInstantiateBehaviour",
                           "EventSoundBehaviour",
                           "FaderBehaviour",
                           "FlipTransformScaleToAiWay",
                           "RandomInstantiateBehaviour",
                           "RandomStateBehaviour",
                           "ResourceDropBehaviour",
                           "DynamicEntityNotify",
                           "RigidBodySimplyfied",
                           "BlockPositionTracker",
                           "BoneAttachBehaviour",
                           "ClickCatcherBehaviour",
                           "ClickListenerBehaviour",
                           "DisableDevicesBehaviour",
                           "GameBehaviourNetworkTools",
                           "HealingRangeBehaviour",
                           "InvulnerableBehaviour",
                           "ItemEntityInfoPanel",
                           "KillMobBehaviour",
                           "SpineAttachesBehaviour",
                           "SpineBehaviour",
                           "SpineRenderBehaviour",
                           "SpineSlotsAttachmentsBehaviour",
                           "SpineSlotsVisibilityBehaviour",
                           "SpineSpliter"};
    // Each behaviour is made on its own, without an object to hold it, so saving and loading the
    // record must work before the behaviour is attached to anything.
    for (const char* name : names)
    {
        // Adds the class name to every failure message in this turn of the loop, as the checks
        // below do not name the class themselves.
        SCOPED_TRACE(name);
        std::unique_ptr<GameBehaviour> behaviour(GameBehaviourFactory::Instance()->Create(name));
        ASSERT_NE(behaviour, nullptr);
        // Disabled first, for two reasons: the saved byte must then be 0, and the later load has
        // to change the flag visibly. With an enabled behaviour, a LoadState that ignored its
        // input would pass the check of IsEnabled.
        behaviour->SetEnabled(false);
        testsupport::MemoryByteStream saved;
        behaviour->SaveState(saved);
        // The whole content is compared, so an extra byte fails as much as a wrong one. The braces
        // matter: {0} makes a vector holding one zero, whereas (0) would make an empty one.
        EXPECT_EQ(saved.Bytes(), std::vector<uint8_t>{0});
        // A separate stream with the opposite value is used instead of reading back the saved one.
        // The 1 can come only from this record, so the flag turning true shows that the byte was
        // really read.
        testsupport::MemoryByteStream loaded(std::vector<uint8_t>{1});
        ASSERT_TRUE(behaviour->LoadState(loaded));
        EXPECT_TRUE(behaviour->IsEnabled());
        // The position after the load shows that exactly one byte was consumed. In a real save
        // other data follows the record, and reading less or more would shift everything behind
        // it.
        EXPECT_EQ(loaded.Tell(), 1);
    }
}
