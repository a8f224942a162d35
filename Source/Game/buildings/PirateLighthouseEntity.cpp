// The pirate lighthouse: its pieces and their skins, its light, the activator, the night call of a
// pirate ship and its record.
#include "Source/Game/buildings/PirateLighthouseEntity.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/BoneAttachBehaviour.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "Tarnex/libs/skeleton/SkeletonData.h"
#include "Tarnex/libs/skeleton/Skin.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"

#include <algorithm>
#include <cmath>
#include <string>

// Rebuilds a ruined lighthouse part by part and lets it call a pirate ship at night. Crafting
// events arrive in OnItemCrafted: a part's book sets a flag in m_built and changes the combined
// skin, and the last part releases the activator's recipe. Crafting the activator enters "on",
// which arms the call; Update then waits for the delay, night, the camera's position and the
// absence of another ship. Awake has to resolve the books and the activator before crafting events
// can match, and Start prepares the light before it may enter "active".
REGISTER_GAME_OBJECT(PirateLighthouseEntity)

const HashString PirateLighthouseEntity::kInactive("inactive");
const HashString PirateLighthouseEntity::kActive("active");
const HashString PirateLighthouseEntity::kOn("on");
const HashString PirateLighthouseEntity::kOff("off");

namespace
{
// Half a block lifts bone positions from the transform's origin; without a configuration the
// offset is 0.
float HalfBlock()
{
    const Config* config = Config::InstanceIfExists();
    return config ? static_cast<float>(config->blocksize) * 0.5f : 0.0f;
}

void CloseDialogs() { SendGlobalEvent(EventName("CloseAllDialogs")); }
} // namespace

PirateLighthouseEntity::PirateLighthouseEntity() { AddTag(HashString("dig_obstacle")); }

PirateLighthouseEntity::~PirateLighthouseEntity() { RemoveGlobalEventListeners(this); }

// The crafting listener is dropped here as well as in the destructor, so a destroyed lighthouse
// that has not been deleted yet hears no more events.
void PirateLighthouseEntity::OnDestroy()
{
    ItemEntity::OnDestroy();
    RemoveGlobalEventListeners(this);
}

String PirateLighthouseEntity::Param(const char* key) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(HashString(key)) : String();
}

TaskBehaviour* PirateLighthouseEntity::GetTasks() const { return m_tasks.Get(); }

GameObject* PirateLighthouseEntity::GetLightObject() const { return m_light.Get(); }

void PirateLighthouseEntity::Awake()
{
    ItemEntity::Awake();
    if (const Item* item = GetItem())
    {
        AddStates(item->states);
        // A book's position in m_partBooks is the part index handed to BuildPart, so "parts_books"
        // has to follow the order of "parts".
        std::vector<String> names;
        Param("parts_books").Split(',', names);
        for (const String& name : names)
            if (VoduvResource* book = VoduvResource::FindByName(HashString(name)))
                m_partBooks.push_back(book);
    }
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // The planet type decides between the winter and forest skin prefixes. Without a level
    // configuration the forest prefix is used.
    m_winter = level && level->GetText("params/planetType") == kColdPlanet;
    AddGlobalEventListener(
        HashString("Inventory_Voduv"),
        GlobalEventListener{
            new Container<PirateLighthouseEntity, void(int)>(this, &PirateLighthouseEntity::OnItemCrafted), this});
    m_activator = VoduvResource::FindByName(HashString(Param("activator")));
}

std::vector<String> PirateLighthouseEntity::GetSkinNames()
{
    const String prefix = Param(m_winter ? "winter_prefix" : "forest_prefix");
    std::vector<String> skins{prefix + Param("common_part")};
    std::vector<String> parts;
    Param("parts").Split(',', parts);
    // The flags are sized on first use, with each part a ruin. Flags read from a save are not
    // empty and stay as they are.
    if (m_built.empty())
        m_built.assign(parts.size(), 0);
    const String ruins = Param("ruins_postfix");
    // With parts "a,b" and flags {1, 0} the list holds the common skin, prefix + "a", and prefix +
    // "b" + the ruins postfix. The size check shows a part beyond the saved flags as a ruin.
    for (size_t i = 0; i < parts.size(); ++i)
        skins.push_back(prefix + parts[i] + (i < m_built.size() && m_built[i] ? String() : ruins));
    return skins;
}

void PirateLighthouseEntity::UpdateAppearance()
{
    // Runs ahead of the early returns because it also sizes m_built. AreAllPartsBuilt answers true
    // for an empty list, so Start relies on this having happened.
    const std::vector<String> skins = GetSkinNames();
    PrecacheMedia();
    SpineAniWrapper* wrapper = GetSkeleton();
    SpineAnimationEntity* skeleton = wrapper ? wrapper->GetInstance() : nullptr;
    if (!skeleton || !skeleton->EnsureLoaded() || !skeleton->GetResource())
        return;
    const Skel::SkeletonData* data = skeleton->GetResource()->GetSkeletonData().get();
    if (!data)
        return;
    SpineSkin combined;
    for (const String& name : skins)
    {
        const auto found = std::find_if(data->skins.begin(), data->skins.end(),
                                        [&](const auto& skin) { return skin && skin->GetName() == name.c_str(); });
        // A name the skeleton data lacks is left out, and the skins found are still combined.
        if (found != data->skins.end())
            combined = skeleton->CombineSkin(combined, found->get(), kSkinName, false);
    }
    // The old skin is taken off first, so nothing of it remains when no skin was found to replace
    // it.
    skeleton->SetSkin(SpineSkin());
    if (combined)
        skeleton->SetSkin(combined);
    m_combinedSkin = static_cast<bool>(combined);
}

bool PirateLighthouseEntity::AreAllPartsBuilt() const
{
    return std::all_of(m_built.begin(), m_built.end(), [](uint8_t built) { return built != 0; });
}

void PirateLighthouseEntity::Start()
{
    ItemEntity::Start();
    // This must come before the AreAllPartsBuilt test below, since it brings the flags to the
    // number of parts.
    UpdateAppearance();
    if (SpineAniWrapper* skeleton = GetSkeleton())
        skeleton->SetWorldLit(true);

    auto* tasks = new TaskBehaviour();
    AddComponent(tasks);
    m_tasks.Set(tasks);

    auto* light = new GameObject(String("lighthouse_light"), true, false);
    light->GetTransform()->SetPosition(GetTransform()->GetPosition());
    // As a child of the lighthouse's transform the light moves along with it.
    light->GetTransform()->SetParent(GetTransform());
    auto* lamp = new DynamicLightBehaviour();
    lamp->GetParams().Get(HashString("radius")) = std::to_string(kLightRadius);
    lamp->GetParams().Get(HashString("intensity")) = "1.0";
    lamp->GetParams().Get(HashString("color")) = "1|1|1";
    light->AddComponent(lamp);
    SpineAnimationEntity* skeleton = GetSkeleton() ? GetSkeleton()->GetInstance() : nullptr;
    // The light follows the template's "light_bone", raised by the same half block that BuildPart
    // adds for its effects.
    light->AddComponent(new BoneAttachBehaviour(skeleton, Param("light_bone"), vec2f(0.0f, HalfBlock())));
    // The light starts dark and is switched by OnStateChanged on "active" or "inactive".
    light->SetActive(false);
    m_light.Set(light);

    // Comes last because entering "active" switches on the object held in m_light, which has to be
    // set by then.
    if (AreAllPartsBuilt())
        SetState(kActive);
}

void PirateLighthouseEntity::OnItemCrafted(int32_t resource)
{
    for (size_t i = 0; i < m_partBooks.size(); ++i)
    {
        VoduvResource* book = m_partBooks[i];
        // Books are matched by resource index, the number the crafting event carries.
        if (book->index != resource)
            continue;
        BuildPart(static_cast<int32_t>(i));
        // The book has done its work: it is no longer usable for crafting.
        book->enabled = 0;
        if (Recipe* recipe = book->GetRecipe())
            recipe->SetEnabled(false);
        CloseDialogs();
        if (IGameCamera* camera = IGameCamera::Get())
            camera->ScrollCameraTo(GetTransform()->GetPosition(), true);
        // One crafted item builds at most one part. The activator is still checked afterwards.
        break;
    }
    if (m_activator && m_activator->index == resource)
    {
        // The recipe is switched off while the activation lasts; DropRecipe offers it again on
        // "off".
        if (Recipe* recipe = m_activator->GetRecipe())
            recipe->SetEnabled(false);
        SetState(kOn);
        CloseDialogs();
        if (IGameCamera* camera = IGameCamera::Get())
            camera->ScrollCameraTo(GetTransform()->GetPosition(), true);
    }
}

void PirateLighthouseEntity::BuildPart(int32_t index)
{
    // A part that is already built stops here, so a repeated event neither replays the effects nor
    // reaches DropRecipe.
    if (index < 0 || static_cast<size_t>(index) >= m_built.size() || m_built[static_cast<size_t>(index)])
        return;
    std::vector<String> bones;
    Param("build_bones").Split(',', bones);
    const String effect = Param("build_effect");
    // Bone positions are relative to the skeleton, so each effect is placed at the transform's
    // position plus half a block plus the bone's offset.
    const vec2f base = GetTransform()->GetPosition() + vec2f(0.0f, HalfBlock());
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && !effect.empty())
        for (const String& bone : bones)
        {
            const vec2f at =
                base + (GetSkeleton() ? GetSkeleton()->GetBonePosition(bone.c_str(), 1, 1.0f) : vec2f(0.0f, 0.0f));
            effects->Play(effect.c_str(), &at, false, false, kBuildEffectSeconds, kBuildEffectLayer, 0.0f, true, false,
                          0.0f, 0.0f);
        }
    // The flag has to be set before UpdateAppearance, because GetSkinNames reads it to choose
    // between the finished and the ruined skin.
    m_built[static_cast<size_t>(index)] = 1;
    UpdateAppearance();
    if (AreAllPartsBuilt())
        DropRecipe();
}

void PirateLighthouseEntity::DropRecipe()
{
    Recipe* recipe = m_activator ? m_activator->GetRecipe() : nullptr;
    // Both the last built part and the state "off" lead here. A recipe that is already available
    // is not dropped a second time.
    if (!recipe || recipe->IsAvailable())
        return;
    // Book and recipe are enabled before the scroll is looked up, so the recipe is released even
    // when the world has no "recipe" resource.
    m_activator->enabled = 1;
    recipe->SetEnabled(true);
    World* world = GetWorld();
    const int32_t scroll = world ? world->FindResourceIndex(HashString("recipe")) : -1;
    if (scroll < 0)
        return;
    std::vector<DynamicEntity*> dropped;
    const vec2f at = GetTransform()->GetPosition();
    // The scroll is one "recipe" resource whose extra value is the index of the activator's
    // recipe.
    world->DropResourcesAt(dropped, scroll, recipe->index, 1, at.x, at.y, kRecipeDropMode);
    if (!dropped.empty())
        dropped[0]->SetMarked(true);
}

// Carries out what a state means for the lighthouse. "on" and "off" leave the light unchanged;
// just "active" and "inactive" switch it.
void PirateLighthouseEntity::OnStateChanged(const HashString& name)
{
    if (name.Hash() == kOff.Hash())
        DropRecipe();
    else if (name.Hash() == kOn.Hash())
    {
        m_activated = true;
        // Update measures the call delay from this moment.
        m_activationTime = WorldClock;
    }
    else if (name.Hash() == kActive.Hash() || name.Hash() == kInactive.Hash())
        if (GameObject* light = m_light.Get())
            light->SetActive(name.Hash() == kActive.Hash());
}

void PirateLighthouseEntity::TurnOff() { SetState(kOff); }

void PirateLighthouseEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    SyncAnimationState();
    Behaviour::Debugger::Clear();
    // The call stays armed through the returns below, so a condition that fails now is tested
    // again next frame.
    if (!m_activated || WorldClock - m_activationTime <= kCallDelay)
        return;
    const World* world = GetWorld();
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    if (!world || !level || world->GetDayPhase() != kNightPhase)
        return;
    const float coast = level->GetVec2f("params/coastline").y + static_cast<float>(kCoastMargin);
    // The coastline is in cells and the camera offset is negated before the comparison. With coast
    // at 12 and cells of 64, the negated offset must exceed 768.
    if (!(-world->GetCameraOffset().x > coast * static_cast<float>(world->GetCellSize())))
        return;
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    // The tag that SpawnPirateShip puts on its ship holds back another call while such a ship
    // exists.
    if (objects && objects->FindWithTag(HashString(kShipTag)))
        return;
    // Disarmed before the attempt, so one activation leads to one attempt, even if no ship can be
    // placed.
    m_activated = false;
    SpawnPirateShip();
}

void PirateLighthouseEntity::SpawnPirateShip()
{
    const HashString level(kShipLevelName);
    // The ship level rises before the checks below, so an attempt that places no ship counts too.
    // A missing value is read as 0 and becomes 1.
    Blackboard::SetValue(level, SimpleVariant(Blackboard::GetValue(level).AsInt(0) + 1));
    World* world = GetWorld();
    const LevelConfig* config = LevelConfig::InstanceIfExists();
    if (!world || !config || !GetServices().placePrefab)
        return;
    // Adding 0.5 before the floor rounds to the nearest cell: 12.4 becomes 12 and 12.5 becomes 13.
    const vec2i cell(static_cast<int32_t>(std::floor(config->GetVec2f("params/coastline").y + 0.5f)),
                     static_cast<int32_t>(std::floor(static_cast<float>(world->GetHorizonRow()) + 0.5f)));
    GameObject* ship = GetServices().placePrefab(Param("ship"), nullptr, world, cell);
    if (!ship)
        return;
    // Update searches for this tag; without it a later activation could bring a second ship.
    ship->AddTag(HashString(kShipTag));
    if (IGameCamera* camera = IGameCamera::Get())
        camera->GetCameraAnimation().AddAnimation(new AniShake(kShakeFrequency, kShakeAmplitude, kShakeSeconds, 0));
    if (const String sound = Param("spawn_sound"); !sound.empty())
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sounds->Play(sound, vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    TaskBehaviour* tasks = GetTasks();
    if (!tasks)
        return;
    // The position is copied into the delayed task, which therefore does not depend on the ship
    // still existing.
    const vec2f shipAt = ship->GetTransform()->GetPosition();
    tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kScrollDelay); },
                                   [shipAt](tsc::TaskContext) {
                                       if (IGameCamera* camera = IGameCamera::Get())
                                           camera->ScrollCameraTo(shipAt, false);
                                   });
    // The tutorial name is captured as a string of its own, because the temporary returned by
    // Param is gone when the task runs.
    tasks->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kTutorialDelay); },
                                   [tutorial = std::string(Param("tutorial").c_str())](tsc::TaskContext) {
                                       if (!tutorial.empty())
                                           IHouseHost::Tutorial(tutorial.c_str());
                                   });
}

PirateLighthouseEntity* PirateLighthouseEntity::Find()
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return nullptr;
    // Walks the object list and takes the first lighthouse not marked as destroyed, so the cost
    // grows with the number of objects.
    for (GameObject* object : objects->GetObjects())
    {
        if (auto* self = dynamic_cast<PirateLighthouseEntity*>(object); self && !self->IsDestroyed())
            return self;
    }
    return nullptr;
}

void PirateLighthouseEntity::SaveState(IByteStream& stream)
{
    // The order is fixed by LoadState: entity record, state record, number of parts, one byte per
    // part, then the armed flag. Three parts give a count of 3, three flag bytes and one last
    // byte.
    ItemEntity::SaveState(stream);
    StateEntity::SaveState(stream);
    if (stream.IsOpen())
    {
        FileUtils::WriteInt(stream, static_cast<int32_t>(m_built.size()));
        for (const uint8_t built : m_built)
            FileUtils::WriteRaw8(stream, built ? 1 : 0);
    }
    FileUtils::WriteRaw8(stream, m_activated ? 1 : 0);
}

bool PirateLighthouseEntity::LoadState(IByteStream& stream)
{
    if (!ItemEntity::LoadState(stream) || !StateEntity::LoadState(stream))
        return false;
    if (!stream.IsOpen())
        return false;
    int32_t count = 0;
    // The count is checked before it sizes the list: a negative one would turn into a huge size_t,
    // and one byte per part must still fit in the stream.
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, 1))
        return false;
    m_built.assign(static_cast<size_t>(count), 0);
    for (uint8_t& built : m_built)
    {
        uint8_t value = 0;
        if (!FileUtils::ReadRaw8(stream, value))
            return false;
        // Any non-zero byte becomes 1, so the list holds just 0 and 1.
        built = value != 0 ? 1 : 0;
    }
    uint8_t activated = 0;
    if (!FileUtils::ReadRaw8(stream, activated))
        return false;
    // Reached only after the reads before it succeeded. A failure further up leaves m_activated
    // unchanged.
    m_activated = activated != 0;
    return true;
}

IAnimation* PirateLighthouseEntity::GetStateAnimation()
{
    // The skeleton is preferred; without one the state plays on the frame animation.
    if (SpineAniWrapper* skeleton = GetSkeleton())
        return skeleton;
    return GetFrameAnimation();
}

String PirateLighthouseEntity::GetStateAnimationName(const HashString& state) const
{
    // The template may rename a state's animation through a parameter of the state's name;
    // otherwise that name is used directly.
    const String named = Param(state.Text().c_str());
    return named.empty() ? state.Text() : named;
}

bool PirateLighthouseEntity::IsStateOwnerReady()
{
    // The state drives the lighthouse's logic, so it changes whether or not the media are there.
    PrecacheMedia();
    return true;
}

uint64_t PirateLighthouseEntity::GetStateOwnerNetworkId() const { return GetIdentifier(); }
